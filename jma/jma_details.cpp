/*
 * Turns a JMA detail document into record fields, and a record into what the details page shows.
 * FetchDetails gets the document and hands it to GetDetailsFromText, which stores the observed
 * prefectures in the record as JSON text. JsonToTreeview parses that text later into a four-level
 * tree, and CountTree and ShindoListFromTree walk the tree rather than the JSON. The grid, memo
 * and overlay functions read just the record, so they need its comments and names filled in first.
 * Apart from the error log, the functions keep no state between calls.
 */
#include "jma/jma_details.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "common/geodesy.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/number_format.h"
#include "jma/jma_json.h"
#include "jma/jma_list.h"

namespace tavrio {

namespace {

const QString kGetDetailsLocation = QStringLiteral("TJmaDetailsForm.GetDetails");

QString OneDecimal(double value)
{
    return FormatFixed(value, 7, 1);
}

// An empty string is a valid argument: JsonToTreeview passes one to get the no-intensity image.
int ImageOf(const QString &intensity)
{
    return ShindoToIndex(ShindoStrToSingle(intensity));
}

// A missing value and an empty one look the same here; callers that must tell them apart use
// JsonPath or JsonText directly.
QString Text(const QJsonValue &value, QStringView key)
{
    return JsonText(value, key).value_or(QString());
}

// A path without text leaves the field as it was, so a value the record already had outlives a
// document that lacks it.
void SetIfPresent(QString &field, const QJsonValue &root, QStringView path)
{
    if (const std::optional<QString> text = JsonText(root, path))
        field = *text;
}

// Anything but an array counts as empty, so the loops of JsonToTreeview simply run zero times and
// the parent item stays without children.
QJsonArray ArrayAt(const QJsonValue &value, QStringView key)
{
    const std::optional<QJsonValue> found = JsonPath(value, key);
    return found && found->isArray() ? found->toArray() : QJsonArray();
}

} // namespace

bool GetDetailsFromText(TJmaRec &rec, const QByteArray &body, QString *error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Both refusals come before the first write to the record, which is why a failed read leaves
    // it unchanged. The text "[]" parses without an error but is still refused, because its top
    // level is an array.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                ? QStringLiteral("detail document is not JSON (%1 at byte %2)")
                      .arg(parseError.errorString())
                      .arg(parseError.offset)
                : QStringLiteral("detail document is not a JSON object");
        return false;
    }
    const QJsonValue root(document.object());
    // This type fills the same four comment slots from other paths. Slot 3 holds the headline in
    // both branches, which lets JoinComments use one order for them all.
    if (rec.ReportType == rtOthers) {
        SetIfPresent(rec.Comments[0], root, u"Body.EarthquakeInfo.InfoKind");
        SetIfPresent(rec.Comments[1], root, u"Body.EarthquakeInfo.Text");
        SetIfPresent(rec.Comments[2], root, u"Body.EarthquakeInfo.Appendix");
        SetIfPresent(rec.Comments[3], root, u"Head.Headline.Text");
        // There are no observations to show for this type, so text left from an earlier read must
        // not remain. DetailedName is not touched on this path.
        rec.Intensity.clear();
        return true;
    }
    SetIfPresent(rec.Comments[0], root, u"Body.Comments.ForecastComment.Text");
    SetIfPresent(rec.Comments[1], root, u"Body.Comments.VarComment.Text");
    SetIfPresent(rec.Comments[2], root, u"Body.Comments.FreeFormComment");
    SetIfPresent(rec.Comments[3], root, u"Head.Headline.Text");
    // Three outcomes: an absent Pref keeps the old Intensity, an array replaces it, and any other
    // kind of value clears it.
    if (const std::optional<QJsonValue> pref = JsonPath(root, u"Body.Intensity.Observation.Pref")) {
        rec.Intensity = pref->isArray()
            ? QString::fromUtf8(QJsonDocument(pref->toArray()).toJson(QJsonDocument::Compact))
            : QString();
    }
    SetIfPresent(rec.DetailedName, root, u"Body.Earthquake.Hypocenter.Area.DetailedName");
    return true;
}

bool FetchDetails(TJmaRec &rec, const QString &baseUrl, const std::atomic<bool> *abort)
{
    try {
        const QString url = JoinUrl(baseUrl, rec.Json);
        const QByteArray body = JmaHttpGet(url, abort);
        // Checked ahead of the parser so that the log names the address that gave nothing instead
        // of a JSON error at byte 0.
        if (body.isEmpty()) {
            AddErrorLog(kGetDetailsLocation, QStringLiteral("no answer from ") + url);
            return false;
        }
        QString error;
        if (!GetDetailsFromText(rec, body, &error)) {
            AddErrorLog(kGetDetailsLocation, error + QStringLiteral(": ") + rec.Json);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        AddErrorLog(kGetDetailsLocation, QString::fromUtf8(e.what()));
        return false;
    }
}

std::vector<TJmaTreeItem> JsonToTreeview(const QString &intensity)
{
    std::vector<TJmaTreeItem> tree;
    if (intensity.isEmpty())
        return tree;
    // Numbers that fit nowhere are left out (no code, the no-intensity image), named once.
    QStringList problems;
    // Collects one phrase for each bad number, such as "<name> MaxInt is out of range"; they are
    // joined into a single log entry after the loops.
    const auto outOfRange = [&problems](const QJsonValue &item, QStringView key) {
        problems.append(
            Text(item, u"Name") + u' ' + key.toString() + QStringLiteral(" is out of range"));
    };
    const auto image = [&outOfRange](const QJsonValue &item, QStringView key) {
        const QString value = Text(item, key);
        // Only the out-of-range state is turned away. Text that ReadFloat rejects for another
        // reason still goes to ImageOf, since an intensity need not be a plain number.
        if (ReadFloat(value).State == TNumberRead::OutOfRange) {
            outOfRange(item, key);
            return ImageOf(QString());
        }
        return ImageOf(value);
    };
    const auto code = [&outOfRange](const QJsonValue &item) {
        const TReadInt read = ReadInteger(Text(item, u"Code"));
        if (read.State == TNumberRead::OutOfRange)
            outOfRange(item, u"Code");
        return read.Value;
    };
    // An item is moved into its parent only after its own children are complete. An exception in
    // the third prefecture therefore keeps the first two and drops the whole third one, including
    // the areas already read from it.
    try {
        const QJsonDocument document = QJsonDocument::fromJson(intensity.toUtf8());
        if (!document.isArray())
            return tree;
        for (const QJsonValue pref : document.array()) {
            // Tests for presence only: a Name that exists but gives no text still makes an item,
            // with an empty label.
            if (!JsonPath(pref, u"Name"))
                continue;
            // Image -1 means no icon; prefectures get no intensity mark of their own.
            TJmaTreeItem prefItem{1, Text(pref, u"Name"), -1, 0, {}, {}};
            for (const QJsonValue area : ArrayAt(pref, u"Area")) {
                if (!JsonPath(area, u"Name"))
                    continue;
                // Areas are the only level whose Code is read; ShindoListFromTree later takes it
                // from Tag to place the mark on the map.
                TJmaTreeItem areaItem{
                    2, Text(area, u"Name"), image(area, u"MaxInt"), code(area), {}, {}};
                for (const QJsonValue city : ArrayAt(area, u"City")) {
                    if (!JsonPath(city, u"Name"))
                        continue;
                    TJmaTreeItem cityItem{
                        3, Text(city, u"Name"), image(city, u"MaxInt"), 0, {}, {}};
                    for (const QJsonValue station : ArrayAt(city, u"IntensityStation")) {
                        if (!JsonPath(station, u"Name"))
                            continue;
                        TJmaTreeItem stationItem{
                            4, Text(station, u"Name"), image(station, u"Int"), 0, {}, {}};
                        const std::optional<QString> lat = JsonText(station, u"latlon.lat");
                        const std::optional<QString> lon = JsonText(station, u"latlon.lon");
                        // Half a position is useless, so both parts are required. "35.7" and
                        // "139.7" become "35.7,139.7"; with either one missing TagString stays
                        // empty.
                        if (lat && lon)
                            stationItem.TagString = *lat + u',' + *lon;
                        cityItem.Children.push_back(std::move(stationItem));
                    }
                    areaItem.Children.push_back(std::move(cityItem));
                }
                prefItem.Children.push_back(std::move(areaItem));
            }
            tree.push_back(std::move(prefItem));
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TJmaDetailsForm.JsonToTreeview"), QString::fromUtf8(e.what()));
    }
    // Stands after the catch, so problems found before an exception are logged as well.
    if (!problems.isEmpty())
        AddErrorLog(QStringLiteral("TJmaDetailsForm.JsonToTreeview"),
            QStringLiteral("malformed values: ") + JoinProblems(problems));
    return tree;
}

// Counts by nesting depth and does not look at Level. One prefecture with two areas, each with one
// city of three stations, gives 1, 2, 2 and 6.
TJmaTreeCounts CountTree(const std::vector<TJmaTreeItem> &tree)
{
    TJmaTreeCounts counts;
    for (const TJmaTreeItem &pref : tree) {
        ++counts.Prefectures;
        for (const TJmaTreeItem &area : pref.Children) {
            ++counts.Areas;
            for (const TJmaTreeItem &city : area.Children) {
                ++counts.Cities;
                counts.Stations += static_cast<int>(city.Children.size());
            }
        }
    }
    return counts;
}

// Gives one mark for each area, even one without a usable code or intensity; nothing is filtered
// or merged here.
std::vector<TShindListRec> ShindoListFromTree(const std::vector<TJmaTreeItem> &tree)
{
    std::vector<TShindListRec> list;
    for (const TJmaTreeItem &pref : tree) {
        for (const TJmaTreeItem &area : pref.Children) {
            TShindListRec mark;
            mark.ImageIndex = area.ImageIndex;
            mark.AreaCode = area.Tag;
            mark.Caption = area.Text;
            list.push_back(std::move(mark));
        }
    }
    return list;
}

std::array<QString, 4> DetailsGridCaptions()
{
    return {QStringLiteral("発生日時"), QStringLiteral("震央名"),
        QStringLiteral("震央（経緯度／深さ）"), QStringLiteral("マグニチュード／震度")};
}

// The row order must match DetailsGridCaptions, because the page pairs the two arrays by index.
std::array<QString, 4> DetailsGridValues(const TJmaRec &rec)
{
    std::array<QString, 4> rows;
    // Only the report time applies to this type; the other three rows stay empty.
    if (rec.ReportType == rtOthers) {
        rows[0] = FormatDateTime(u"yyyy/mm/dd hh:nn", rec.ReportTime);
        return rows;
    }
    rows[0] = FormatDateTime(u"yyyy-mm-dd hh:nn", rec.OriginTime);
    // The detailed name wins over the code in the brackets. A code below 1 counts as none, so code
    // 0 shows the bare name, while code 289 without a detailed name adds " (289)".
    if (!rec.EpicenterName.isEmpty()) {
        if (!rec.DetailedName.isEmpty())
            rows[1] = rec.EpicenterName + QStringLiteral(" (") + rec.DetailedName + u')';
        else if (rec.EpicenterCode < 1)
            rows[1] = rec.EpicenterName;
        else
            rows[1] = rec.EpicenterName + QStringLiteral(" (") + QString::number(rec.EpicenterCode)
                + u')';
    }
    // The sign becomes a letter: latitude -6.2 is written as 6.2 with S. A coordinate of exactly 0
    // counts as not given and is left out, so a record with both at 0 shows the depth alone.
    QString place;
    const float lat = rec.Epicenter.Y;
    const float lon = rec.Epicenter.X;
    if (lat > 0)
        place += OneDecimal(lat) + QStringLiteral("N ");
    else if (lat < 0)
        place += OneDecimal(-lat) + QStringLiteral("S ");
    if (lon > 0)
        place += OneDecimal(lon) + QStringLiteral("E ");
    else if (lon < 0)
        place += OneDecimal(-lon) + QStringLiteral("W ");
    rows[2] = place + rec.Depth;
    // Magnitude 0 stands for unknown and shows as a dash; the maximum intensity is still appended
    // after it.
    rows[3] = rec.Magnitude != 0.0f ? u'M' + OneDecimal(rec.Magnitude) + QStringLiteral("  ")
                                    : QStringLiteral("-  ");
    if (!rec.MaxIntesity.isEmpty())
        rows[3] += QStringLiteral(" 最大 ") + rec.MaxIntesity;
    return rows;
}

QString JoinComments(const TJmaRec &rec)
{
    QString text;
    // The headline in slot 3 leads. Slot 0 is not part of the text, as BuildDetailsContent uses it
    // for the caption.
    for (const int index : {3, 1, 2}) {
        const QString &comment = rec.Comments[static_cast<size_t>(index)];
        if (comment.isEmpty())
            continue;
        // The separator goes in only once there is text before it, so an empty slot leaves no gap:
        // with slot 3 empty, "A" and "B" in slots 1 and 2 give "A", an empty line and "B".
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += comment;
    }
    return text;
}

QString DetailsMemoText(const TJmaRec &rec)
{
    switch (rec.ReportType) {
    case rtOthers:
    case rtEpicenterChanged:
        return JoinComments(rec);
    // Headline and free-form comment only; slot 1 is left out for this type.
    case rtTeleseism: {
        QString text;
        if (!rec.Comments[3].isEmpty())
            text = rec.Comments[3] + QStringLiteral("\n\n");
        return text + rec.Comments[2];
    }
    case rtEpicenterOnly:
    case rtNormal:
    case rtIntensityOnly:
        break;
    }
    return {};
}

TJmaOverlayText DetailsOverlayText(const TJmaRec &rec)
{
    TJmaOverlayText overlay;
    // Written as a negated comparison so that a NaN time hides the box too, not just zero or a
    // negative one.
    if (rec.ReportType == rtOthers || !(rec.OriginTime > 0.0) || rec.EpicenterName.isEmpty())
        return overlay;
    overlay.Visible = true;
    overlay.Time = FormatDateTime(u"yyyy/mm/dd hh:nn", rec.OriginTime);
    overlay.Place = rec.DetailedName.isEmpty()
        ? rec.EpicenterName
        : rec.EpicenterName + QStringLiteral("（") + rec.DetailedName + QStringLiteral("）");
    return overlay;
}

} // namespace tavrio
