/*
 * Reads camera lists and picture addresses out of page text and JSON by looking for fixed markers,
 * without an HTML parser. The camera list has two readers, one for page lines and one for GeoJSON,
 * and both build their records with the same helper, so the links have one form. A camera page
 * goes through a chain: a statement is parsed, its path resolved against the page address, the
 * result tested by the address policy, and the accepted pictures are sorted and numbered at the
 * end. Nothing is downloaded here.
 */
#include "volcano/volcano_page_scanner.h"

#include <algorithm>
#include <array>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/helpers.h"

namespace tavrio {

namespace {

int DefaultPort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1StringView("https") ? 443 : 80);
}

bool IsWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https");
}

// The quoted text starting at `pos` (a ' or " and its partner); `end` is set past the
// closing quote. False when there is no quote at `pos` or it is not closed.
bool ReadQuoted(QStringView line, qsizetype pos, QString &text, qsizetype &end)
{
    if (pos >= line.size())
        return false;
    const QChar quote = line.at(pos);
    if (quote != u'\'' && quote != u'"')
        return false;
    // The next quote of the same kind closes the text; the other kind may stand inside it.
    // Backslash escapes are not recognised.
    const qsizetype close = line.indexOf(quote, pos + 1);
    if (close < 0)
        return false;
    text = line.mid(pos + 1, close - pos - 1).toString();
    end = close + 1;
    return true;
}

// May return line.size(), so callers test the position before they read a character there.
qsizetype SkipBlanks(QStringView line, qsizetype pos)
{
    while (pos < line.size() && line.at(pos).isSpace())
        ++pos;
    return pos;
}

// `file_array[n]="path";` or `file_array.push('path');` at `pos` (which points at
// "file_array"). Gives the path and the position after the statement.
bool ReadPictureStatement(QStringView line, qsizetype pos, QString &path, qsizetype &next)
{
    static const QString kName = QStringLiteral("file_array");
    qsizetype p = SkipBlanks(line, pos + kName.size());
    if (p >= line.size())
        return false;
    bool push = false;
    if (line.at(p) == u'[') {
        p = SkipBlanks(line, p + 1);
        const qsizetype digits = p;
        // isDigit() also accepts digits of other scripts; the second test keeps to ASCII. The
        // number itself is not used, because the order of the pictures comes from their times.
        while (p < line.size() && line.at(p).isDigit() && line.at(p).unicode() < 128)
            ++p;
        if (p == digits)
            return false;
        p = SkipBlanks(line, p);
        if (p >= line.size() || line.at(p) != u']')
            return false;
        p = SkipBlanks(line, p + 1);
        if (p >= line.size() || line.at(p) != u'=')
            return false;
        p = SkipBlanks(line, p + 1);
    } else if (line.mid(p).startsWith(u".push(")) {
        push = true;
        // 6 is the length of ".push(", which must be written without blanks inside.
        p = SkipBlanks(line, p + 6);
    } else {
        return false;
    }
    qsizetype end = 0;
    if (!ReadQuoted(line, p, path, end))
        return false;
    p = SkipBlanks(line, end);
    if (push) {
        if (p >= line.size() || line.at(p) != u')')
            return false;
        p = SkipBlanks(line, p + 1);
    }
    // Insisting on the semicolon refuses expressions such as "a" + b. `path` may already be filled
    // when this fails, but `next` is written only on success.
    if (p >= line.size() || line.at(p) != u';')
        return false;
    next = p + 1;
    return true;
}

bool EndsWithJpg(const QString &path)
{
    return path.endsWith(QLatin1StringView(".jpg"), Qt::CaseInsensitive);
}

TVolCam NewCamera(const QString &mainUrl, const QString &name, int regionNo, int volNo)
{
    TVolCam cam;
    cam.URL = mainUrl + QStringLiteral("?VC=") + QString::number(volNo);
    cam.Name = name;
    cam.RegionNo = regionNo;
    cam.VolNo = volNo;
    return cam;
}

} // namespace

TPictureUrlPolicy::TPictureUrlPolicy(const QStringList &configuredUrls)
{
    for (const QString &text : configuredUrls) {
        const QUrl url(text.trimmed());
        // An unusable entry is skipped without a report. With no usable entry the policy accepts
        // no address at all.
        if (!url.isValid() || !IsWebScheme(url) || url.host().isEmpty())
            continue;
        m_hosts.push_back({url.host().toLower(), DefaultPort(url)});
    }
}

bool TPictureUrlPolicy::Accepts(const QUrl &url) const
{
    if (!url.isValid() || !IsWebScheme(url) || url.host().isEmpty())
        return false;
    const QString host = url.host().toLower();
    const int port = DefaultPort(url);
    return std::any_of(m_hosts.begin(), m_hosts.end(),
        [&](const THost &h) { return h.Name == host && h.Port == port; });
}

std::vector<TVolCam> ScanMainPage(const QStringList &lines, const QString &mainUrl)
{
    std::vector<TVolCam> cameras;
    // Without the marker this is the end iterator, the loop does not run and the list is empty.
    // The marker line itself is scanned too.
    const auto first = std::find_if(lines.begin(), lines.end(),
        [](const QString &line) { return line.contains(QStringLiteral("北海道")); });
    // The first region line raises this to 0; a camera listed before it would carry -1.
    int region = -1;
    for (auto it = first; it != lines.end(); ++it) {
        const QString line = it->trimmed();
        if (line.startsWith(QLatin1StringView("<li><a href="))) {
            const qsizetype vc = line.indexOf(QLatin1StringView("?VC="));
            if (vc < 0)
                continue;
            const qsizetype from = vc + 4;
            qsizetype close = line.indexOf(QLatin1StringView("'>"), from);
            const qsizetype closeDouble = line.indexOf(QLatin1StringView("\">"), from);
            // The link may use either quote, and the nearer closing one ends the number. In
            // "?VC=105'>A</a>" the number is 105 and the name, two characters after the quote, is
            // A.
            if (close < 0 || (closeDouble >= 0 && closeDouble < close))
                close = closeDouble;
            if (close < 0)
                continue;
            const int number = StrToIntZero(QStringView(line).mid(from, close - from));
            const qsizetype nameFrom = close + 2;
            const qsizetype nameEnd = line.indexOf(QLatin1StringView("</a>"), nameFrom);
            const QString name
                = nameEnd < 0 ? line.mid(nameFrom) : line.mid(nameFrom, nameEnd - nameFrom);
            cameras.push_back(NewCamera(mainUrl, name.trimmed(), region, number));
        } else if (line.contains(QLatin1StringView("for='REGION"))) {
            // The camera test comes first, so a camera line that happens to contain "hidden" does
            // not end the list.
            ++region;
        } else if (line.contains(QLatin1StringView("hidden"))) {
            break;
        }
    }
    return cameras;
}

QString CameraGeoJsonUrl(const QString &mainUrl)
{
    const QUrl main(mainUrl.trimmed());
    if (!main.isValid() || main.isRelative())
        return {};
    // Resolving replaces the last part of the path: "/a/b.html" becomes
    // "/a/param/geojson/camicon.geojson". A relative main address has no host to build on and is
    // refused above.
    return main.resolved(QUrl(QStringLiteral("param/geojson/camicon.geojson"))).toString();
}

int RegionOfCameraNumber(int volNo)
{
    if (volNo < 10000 || volNo > 59999)
        return -1;
    // For 31705 the volcano is 317: its hundreds digit 3 picks the case and the remaining 17 gives
    // region 3. 31601 has 16 there and gives region 2.
    const int volcano = volNo / 100;
    switch (volcano / 100) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        // The Izu and Ogasawara islands follow the mainland volcanoes from Izu-Oshima on.
        return volcano % 100 >= 17 ? 3 : 2;
    case 4: // western Honshu has no button of its own: with Kyushu
    case 5:
        return 4;
    default:
        return -1;
    }
}

std::vector<TVolCam> ScanCameraGeoJson(const QByteArray &json, const QString &mainUrl)
{
    // One list per region gives the region order without a sort and keeps the file order inside
    // each.
    std::array<std::vector<TVolCam>, kVolCamRegionCount> byRegion;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // Qt answers a missing key or a wrong type with an empty object or array, so broken JSON
    // simply gives no features.
    const QJsonArray features = doc.object().value(QLatin1StringView("features")).toArray();
    for (const QJsonValue &feature : features) {
        const QJsonObject props
            = feature.toObject().value(QLatin1StringView("properties")).toObject();
        const QJsonValue code = props.value(QLatin1StringView("code"));
        int number = 0;
        if (code.isString())
            number = StrToIntZero(code.toString());
        else if (code.isDouble() && code.toDouble() >= 0 && code.toDouble() < 1e9)
            number = code.toInt();
        const int region = RegionOfCameraNumber(number);
        if (region < 0)
            continue;
        const QString name = props.value(QLatin1StringView("name")).toString().trimmed();
        byRegion[static_cast<size_t>(region)].push_back(NewCamera(mainUrl, name, region, number));
    }
    std::vector<TVolCam> cameras;
    for (auto &region : byRegion)
        for (TVolCam &cam : region)
            cameras.push_back(std::move(cam));
    return cameras;
}

TCameraPageScan ScanCameraPage(
    const QStringList &lines, const QString &pageUrl, const TPictureUrlPolicy &policy)
{
    static const QString kArray = QStringLiteral("file_array");
    static const QString kInfo = QStringLiteral("火山登山者向けの情報提供ページ");
    static const QString kInfoFolder = QStringLiteral("/activity_info/");
    TCameraPageScan scan;
    const QUrl base(pageUrl.trimmed());
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(kInfo)) {
            const qsizetype at = line.indexOf(kInfoFolder);
            if (at >= 0) {
                const qsizetype from = at + kInfoFolder.size();
                qsizetype end = line.size();
                // The nearer of the two quotes ends the tail; with neither, it runs to the end of
                // the line.
                for (const QChar quote : {QChar(u'\''), QChar(u'"')}) {
                    const qsizetype q = line.indexOf(quote, from);
                    if (q >= 0 && q < end)
                        end = q;
                }
                scan.VolInfoURL = line.mid(from, end - from);
            }
            // Ends the scan even when the line holds no link, so pictures after it are not read.
            break;
        }
        qsizetype pos = line.indexOf(kArray);
        while (pos >= 0) {
            QString path;
            // After a failed parse the search resumes one character further on, so the loop moves
            // forward each time. After a successful one it resumes behind the statement, which
            // allows several on a line.
            qsizetype next = pos + 1;
            if (ReadPictureStatement(line, pos, path, next) && EndsWithJpg(path)) {
                const QUrl url = base.resolved(QUrl(path.trimmed()));
                // The ending is tested again on the resolved path, because "x?n=.jpg" ends in
                // ".jpg" as text while its path is only "x". Failing either test counts as
                // refused.
                if (policy.Accepts(url) && EndsWithJpg(url.path())) {
                    TImageRec rec;
                    rec.URL = url.toString();
                    rec.DateTime = CompactToDateTime(QFileInfo(url.path()).completeBaseName());
                    scan.Pictures.push_back(std::move(rec));
                } else {
                    ++scan.Refused;
                }
            }
            pos = line.indexOf(kArray, next);
        }
    }
    // Newest first; a picture without a time sorts after the timed ones, in page order.
    std::stable_sort(scan.Pictures.begin(), scan.Pictures.end(),
        [](const TImageRec &a, const TImageRec &b) { return a.DateTime > b.DateTime; });
    // Numbered after the sort, so Index equals the position in the list.
    for (size_t i = 0; i < scan.Pictures.size(); ++i)
        scan.Pictures[i].Index = static_cast<int>(i);
    return scan;
}

QUrl VolInfoAddress(const QString &infoRoot, const QString &tail)
{
    // An empty tail would otherwise yield the bare root address.
    if (tail.trimmed().isEmpty())
        return {};
    // The two parts are joined as plain text with no slash added. Strict mode makes malformed text
    // invalid instead of repairing it.
    const QUrl url(infoRoot.trimmed() + tail.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1StringView("https")
        || url.host().isEmpty())
        return {};
    return url;
}

} // namespace tavrio
