/*
 * Turns JMA's earthquake list into records. GetEqList fetches the body through JmaHttpGet and
 * passes it to ScanEqList, which walks the array from the newest entry and lets
 * JmaRecFromListEntry fill a record for an entry not seen before. Numbers that do not fit their
 * field are noted in a problem list, which becomes the scan's Warnings and ends up in one log
 * line. The stop marks and the cut-off come from the caller, and nothing is remembered between
 * calls.
 */
#include "jma/jma_list.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "common/globals.h"
#include "common/helpers.h"
#include "common/http_client.h"
#include "common/log.h"
#include "common/number_format.h"
#include "jma/jma_json.h"

namespace tavrio {

namespace {

const QString kGetEqListLocation = QStringLiteral("TJmaEqInfoForm.GetEqList");

struct TTitleType {
    const char16_t *Title;
    TReportType Type;
};

constexpr std::array<TTitleType, 5> kTitleTypes{{
    {u"震源・震度情報", rtNormal},
    {u"震源速報", rtEpicenterOnly},
    {u"震度速報", rtIntensityOnly},
    {u"遠地地震に関する情報", rtTeleseism},
    {u"顕著な地震の震源要素更新のお知らせ", rtEpicenterChanged},
}};

// JIS X 0401 order.
constexpr std::array<const char16_t *, 47> kPrefectures{
    {u"北海道", u"青森県", u"岩手県", u"宮城県", u"秋田県", u"山形県", u"福島県", u"茨城県",
        u"栃木県", u"群馬県", u"埼玉県", u"千葉県", u"東京都", u"神奈川県", u"新潟県", u"富山県",
        u"石川県", u"福井県", u"山梨県", u"長野県", u"岐阜県", u"静岡県", u"愛知県", u"三重県",
        u"滋賀県", u"京都府", u"大阪府", u"兵庫県", u"奈良県", u"和歌山県", u"鳥取県", u"島根県",
        u"岡山県", u"広島県", u"山口県", u"徳島県", u"香川県", u"愛媛県", u"高知県", u"福岡県",
        u"佐賀県", u"長崎県", u"熊本県", u"大分県", u"宮崎県", u"鹿児島県", u"沖縄県"}};

// Text that is no number and a result that is not finite both become 0, so DegMinToDegrees can add
// up its parts without further tests.
double DecimalOrZero(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Values from outside go into log lines; a long one is cut.
QString Shown(const QString &value)
{
    constexpr qsizetype kMax = 40;
    return value.size() > kMax ? value.left(kMax) + QStringLiteral("...") : value;
}

// A null list means the caller does not want the lines; the field is still left empty.
void Note(QStringList *problems, const QString &key, const QString &value)
{
    if (problems)
        problems->append(key + u' ' + Shown(value) + QStringLiteral(" is out of range"));
}

// A position piece in degrees; written as degrees and minutes it runs past 180 ("+3729.7" is
// 37°29.7'). Not a number gives 0; nullopt when it is a number no float holds.
std::optional<double> CoordinateValue(const QString &piece)
{
    // The full range of double is let through, because a value in degrees and minutes is much
    // larger than the degrees it stands for. The float limit is applied after the conversion.
    const TReadDouble read = ReadDecimal(
        piece, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    if (read.State == TNumberRead::OutOfRange)
        return std::nullopt;
    // Missing and NotANumber leave Value at 0, so such a piece counts as 0 degrees and not as a
    // failure.
    double value = read.Value;
    if (std::fabs(value) > 180.0)
        value = DegMinToDegrees(piece);
    // ParseCod casts the result to float, so a value beyond float's range must end here.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return value;
}

// A body without the mark passes through unchanged, so ScanEqList can call this on a body that
// JmaHttpGet has already stripped.
QByteArray WithoutBom(QByteArray body)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    return body;
}

} // namespace

TReportType ReportTypeOfTitle(const QString &title)
{
    for (const TTitleType &entry : kTitleTypes) {
        if (title.compare(QString::fromUtf16(entry.Title), Qt::CaseInsensitive) == 0)
            return entry.Type;
    }
    return rtOthers;
}

QString NormaliseJmaTitle(const QString &title)
{
    if (title == u"震源に関する情報")
        return QStringLiteral("震源速報");
    return title;
}

QString PrefectureName(int code)
{
    if (code < 1 || code > static_cast<int>(kPrefectures.size()))
        return {};
    // Codes start at 1 and the array at 0: code 13 reads index 12, 東京都. The array must therefore
    // stay in code order.
    return QString::fromUtf16(kPrefectures[static_cast<size_t>(code - 1)]);
}

// The last two digits before the point, together with the fraction, are the minutes, and what
// stands before them is the degrees. "+3729.7" splits into 37 and 29.7 and gives 37 + 29.7 / 60 =
// 37.495. Fewer than two digits before the point give 0.
double DegMinToDegrees(const QString &text)
{
    QString rest = text;
    // The sign is set aside and applied at the end. In "-0030" the degrees are 0 and could not
    // carry it; this way the result is -0.5.
    bool negative = false;
    if (rest.startsWith(u'+')) {
        rest.remove(0, 1);
    } else if (rest.startsWith(u'-')) {
        negative = true;
        rest.remove(0, 1);
    }
    const qsizetype point = rest.indexOf(u'.');
    const QString whole = point < 0 ? rest : rest.left(point);
    const QString fraction = point < 0 ? QString() : rest.mid(point + 1);
    if (whole.size() < 2)
        return 0.0;
    const double degrees = whole.size() > 2 ? DecimalOrZero(whole.left(whole.size() - 2)) : 0.0;
    QString minutesText = whole.right(2);
    if (!fraction.isEmpty())
        minutesText += u'.' + fraction;
    const double value = degrees + DecimalOrZero(minutesText) / 60.0;
    return negative ? -value : value;
}

// Only the signs separate the parts, so a comma is put before each sign and the text is split at
// the commas. "+35.7+140.6-10000/" becomes ",+35.7,+140.6,-10000". Piece 0 is the empty text
// before the first sign, which puts latitude at 1, longitude at 2 and height at 3.
TCodPoint ParseCod(const QString &cod, QStringList *problems)
{
    QString text;
    text.reserve(cod.size() + 4);
    for (const QChar c : cod) {
        if (c == u'/')
            continue;
        if (c == u'+' || c == u'-')
            text += u',';
        text += c;
    }
    const QStringList pieces = text.split(u',');
    TCodPoint point;
    point.Depth = QStringLiteral("-");
    if (pieces.size() > 2) {
        const std::optional<double> lat = CoordinateValue(pieces[1]);
        const std::optional<double> lon = CoordinateValue(pieces[2]);
        // The two coordinates are taken together or not at all, so one that does not fit cannot
        // leave half a position behind.
        if (lat && lon) {
            point.Epicenter.Y = static_cast<float>(*lat);
            point.Epicenter.X = static_cast<float>(*lon);
        } else {
            Note(problems, QStringLiteral("cod"), cod);
        }
    }
    if (pieces.size() > 3) {
        // Height in metres, negative below sea level; not a number reads as 0.
        const TReadInt height = ReadInteger(pieces[3]);
        if (height.State == TNumberRead::OutOfRange) {
            point.Depth.clear();
            Note(problems, QStringLiteral("cod height"), pieces[3]);
        } else if (-static_cast<qint64>(height.Value) <= 0) {
            // Reached for a height of 0 or more, and for a piece that is no number, since its
            // Value is 0. The test widens to qint64 before negating, because the negated smallest
            // int does not fit in an int.
            point.Depth = QStringLiteral("ごく浅い");
        } else {
            // A height of -16000 gives 16000 / 1000, shown as "16km".
            point.Depth = QString::number(RoundToInt(-static_cast<double>(height.Value) / 1000.0))
                + QStringLiteral("km");
        }
    }
    return point;
}

std::unique_ptr<TJmaRec> JmaRecFromListEntry(const QJsonObject &entry, QStringList *problems)
{
    auto rec = std::make_unique<TJmaRec>();
    const QJsonValue root(entry);
    // A missing or null key reads as an empty string, so the fields below need no test for
    // presence.
    const auto text = [&root](const char16_t *key) {
        return JsonText(root, QStringView(key)).value_or(QString());
    };
    const auto time = [&root](const char16_t *key) -> TDateTime {
        const std::optional<QString> value = JsonText(root, QStringView(key));
        if (!value)
            return 0.0;
        return ISO8601ToJst(*value).value_or(0.0);
    };
    // An integer field: not one reads as 0, one that no int holds as 0 with a word.
    const auto integer = [problems](const QString &key, const QString &value) {
        const TReadInt read = ReadInteger(value);
        if (read.State == TNumberRead::OutOfRange)
            Note(problems, key, value);
        return read.Value;
    };
    rec->HasDetails = false;
    rec->Json = text(u"json");
    rec->OriginTime = time(u"at");
    rec->ID = text(u"eid");
    rec->IsTraining = text(u"ift").contains(QStringLiteral("_K"), Qt::CaseInsensitive);
    rec->EpicenterCode = integer(QStringLiteral("acd"), text(u"acd"));
    rec->EpicenterName = text(u"anm");
    if (rec->EpicenterName.isEmpty())
        rec->EpicenterCode = 0;
    rec->Title = NormaliseJmaTitle(text(u"ttl"));
    // The type must come from the normalised title: 震源に関する情報 is not in the title table and would
    // give rtOthers, while its replacement 震源速報 gives rtEpicenterOnly.
    rec->ReportType = ReportTypeOfTitle(rec->Title);
    if (rec->ReportType == rtIntensityOnly) {
        // 震度速報 names no epicentre; the first prefecture with intensities stands in.
        if (const std::optional<QString> code = JsonText(root, u"int[0].code")) {
            // A code outside 1 to 47, including one that was read as 0, has no name and leaves
            // EpicenterName as it was.
            const QString name = PrefectureName(integer(QStringLiteral("int[0].code"), *code));
            if (!name.isEmpty())
                rec->EpicenterName = name;
        }
    }
    rec->ReportTime = time(u"rdt");
    if (const std::optional<QString> cod = JsonText(root, u"cod")) {
        const TCodPoint point = ParseCod(*cod, problems);
        rec->Epicenter = point.Epicenter;
        rec->Depth = point.Depth;
    }
    const QString mag = text(u"mag");
    const TReadDouble magnitude = ReadFloat(mag);
    if (magnitude.State == TNumberRead::OutOfRange)
        Note(problems, QStringLiteral("mag"), mag);
    // Value is 0 unless the read was Ok, and then it lies within float's range, so the cast is
    // well defined.
    rec->Magnitude = static_cast<float>(magnitude.Value);
    // Shown through the intensity scale, which reads numbers too ("5-" is no number).
    const QString maxi = text(u"maxi");
    // Only a numeric value outside float's range is refused. "5-" reads as NotANumber and is kept
    // as text.
    if (ReadFloat(maxi).State == TNumberRead::OutOfRange)
        Note(problems, QStringLiteral("maxi"), maxi);
    else
        rec->MaxIntesity = maxi;
    return rec;
}

TDateTime JmaListCutoffFor(int getCount, TDateTime now)
{
    int hours = 72;
    if (getCount == 1)
        hours = 168;
    else if (getCount == 2)
        hours = 744;
    // A TDateTime counts days, so floor drops the time of day. At 45000.75, choice 0 gives 45000 -
    // 72 / 24 = 44997.
    return std::floor(now) - hours / 24.0;
}

TJmaScanResult ScanEqList(const QByteArray &body, const QSet<QString> &seen, TDateTime cutoff,
    const std::atomic<bool> *closing)
{
    TJmaScanResult result;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(WithoutBom(body), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.Error = QStringLiteral("list is not JSON (%1 at byte %2)")
                           .arg(parseError.errorString())
                           .arg(parseError.offset);
        return result;
    }
    if (!document.isArray()) {
        result.Error = QStringLiteral("list is not a JSON array");
        return result;
    }
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (AppClosing.load() || (closing && closing->load()))
            break;
        const QJsonValue element = array.at(i);
        // One unreadable element must not hold back the reports around it, fetch after fetch.
        if (!element.isObject()) {
            result.Warnings.append(QStringLiteral("element %1 is not an object").arg(i));
            continue;
        }
        const QJsonObject entry = element.toObject();
        const QString json = JsonText(QJsonValue(entry), u"json").value_or(QString());
        // The list is newest first: from the first report already taken in, all are.
        if (json.isEmpty() || seen.contains(json))
            break;
        QStringList problems;
        // The origin time is known only once the record is built, so the cut-off test comes after
        // the cheaper look-up in the seen set.
        std::unique_ptr<TJmaRec> rec = JmaRecFromListEntry(entry, &problems);
        if (cutoff > rec->OriginTime)
            break;
        // Warnings are added after the cut-off test, so an entry that ends the walk there leaves
        // none.
        if (!problems.isEmpty())
            result.Warnings.append(QStringLiteral("element %1 (%2): ").arg(i).arg(Shown(json))
                + problems.join(QStringLiteral(", ")));
        // Only the first report taken in sets this mark; it stays empty when nothing is taken.
        if (result.Reports.empty())
            result.NewestJson = json;
        result.Reports.push_back(std::move(rec));
    }
    // Ok says that the body was a JSON array. It is set however the walk ended, also when it took
    // no reports or was stopped by a closing flag.
    result.Ok = true;
    return result;
}

TJmaScanResult ScanEqList(const QByteArray &body, const QString &lastJson, TDateTime cutoff,
    const std::atomic<bool> *closing)
{
    QSet<QString> seen;
    if (!lastJson.isEmpty())
        seen.insert(lastJson);
    return ScanEqList(body, seen, cutoff, closing);
}

QString JoinUrl(const QString &base, const QString &name)
{
    // Two slashes would meet here, so the name gives up its own: "a/" and "/b" make "a/b". An
    // empty base returns the name unchanged.
    if (base.endsWith(u'/') && name.startsWith(u'/'))
        return base + name.mid(1);
    if (base.endsWith(u'/') || name.startsWith(u'/') || base.isEmpty())
        return base + name;
    return base + u'/' + name;
}

QByteArray JmaHttpGet(const QString &url, const std::atomic<bool> *abort)
{
    try {
        std::unique_ptr<THttpClient> client = CreateHTTPClient();
        // The flag is handed over before Get, so that it applies to this request.
        client->SetAbortFlag(abort);
        const THttpResponse response = client->Get(url);
        if (!response.Completed || response.StatusCode != 200)
            return {};
        return WithoutBom(response.Body);
    } catch (...) {
        // An exception, an incomplete answer and a status other than 200 all reach the caller as
        // the same empty body.
        return {};
    }
}

TJmaScanResult GetEqList(const QString &baseUrl, const QSet<QString> &seen, TDateTime cutoff,
    const std::atomic<bool> *abort)
{
    TJmaScanResult result;
    try {
        const QByteArray body = JmaHttpGet(JoinUrl(baseUrl, QStringLiteral("list.json")), abort);
        // The reason for an empty body is not known here, so nothing is logged. Ok is still false,
        // which tells the caller to take nothing from the result.
        if (body.isEmpty())
            return result;
        result = ScanEqList(body, seen, cutoff, abort);
        if (!result.Ok)
            AddErrorLog(kGetEqListLocation, result.Error);
        else if (!result.Warnings.isEmpty())
            AddErrorLog(kGetEqListLocation,
                QStringLiteral("malformed list entries: ") + JoinProblems(result.Warnings));
    } catch (const std::exception &e) {
        // The exception may come after the scan has filled the result, for example while the
        // warnings are joined. Resetting it makes sure that a failure returns Ok as false and no
        // reports.
        result = TJmaScanResult{};
        AddErrorLog(kGetEqListLocation, QString::fromUtf8(e.what()));
    }
    return result;
}

} // namespace tavrio
