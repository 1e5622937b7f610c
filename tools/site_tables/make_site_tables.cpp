// Builds the site list, the forecast-area table and the station table from the public
// raw data: make_site_tables <data folder> <output folder>.
//
// The feed names its sites only by position; everything else about a site comes from
// the station it was matched to (stations/yahoo_sites_*.csv). Map positions are those of
// the program's own projection, so the tables and the base map agree pixel for pixel.

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>
#include <map>

#include "common/geodesy.h"
#include "tool_support.h"

using namespace tavrio;
using namespace tavrio::tools;

namespace {

constexpr auto kSiteConfigId = "20240229000000";
constexpr int kSiteCount = 1550;
constexpr int kAreaCount = 188;

struct Area {
    int code = 0;
    QString name;
    QString lat; // written as read back by the loader
    QString lon;
};

QString OneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}

// The feed's sites are named by their municipality as people say it: the district
// (郡) or subprefecture (支庁) in front of a town or village is dropped ("枝幸郡枝幸町" ->
// "枝幸町"); city names such as 大和郡山市 or 郡上市 and the wards of designated cities
// stay whole.
QString ShortCityName(const QString &municipality)
{
    static const QRegularExpression prefix(QStringLiteral("^.+?(郡|支庁)(.+[町村])$"));
    const auto m = prefix.match(municipality);
    return m.hasMatch() ? m.captured(2) : municipality;
}

std::vector<Area> BuildAreas(const QString &data, QStringList &out)
{
    std::vector<Area> areas;
    for (const QStringList &r : ReadCsv(data + QStringLiteral("/areas/jma_areas.csv"), true)) {
        if (r.size() < 9)
            throw ToolError("jma_areas.csv: short line");
        Area a;
        a.code = ToInt(r[0], QStringLiteral("area code"));
        a.name = r[1];
        // Representative point: inside the area (the centroid, or an interior point
        // where the centroid falls outside, for island groups and hooked shapes).
        a.lat = QString::number(ToDouble(r[7], QStringLiteral("rep_lat")), 'f', 4);
        a.lon = QString::number(ToDouble(r[8], QStringLiteral("rep_lon")), 'f', 4);
        areas.push_back(a);
    }
    std::sort(
        areas.begin(), areas.end(), [](const Area &x, const Area &y) { return x.code < y.code; });
    if (static_cast<int>(areas.size()) != kAreaCount)
        throw ToolError("jma_areas.csv: expected 188 areas, got " + std::to_string(areas.size()));
    for (const Area &a : areas) {
        const TPoint xy = LatLonToMapXY(TPointF{a.lon.toFloat(), a.lat.toFloat()});
        out << QStringLiteral("%1,%2,%3,%4,%5,%6")
                   .arg(a.code)
                   .arg(a.name, a.lat, a.lon)
                   .arg(xy.X)
                   .arg(xy.Y);
    }
    return areas;
}

// Prefecture by the first two digits of a municipality code, learnt from the stations
// whose prefecture is given (six sea-floor stations carry "-" instead).
QHash<QString, QString> PrefectureByCode(const std::vector<QStringList> &stations)
{
    QHash<QString, QString> pref;
    for (const QStringList &r : stations)
        if (r[3] != QStringLiteral("-") && r[10].size() == 5)
            pref.insert(r[10].left(2), r[3]);
    return pref;
}

void BuildSiteList(const QString &data, const std::map<int, int> &areaIndex, QStringList &out)
{
    const QJsonObject feed = QJsonDocument::fromJson(
        ReadAll(data + QStringLiteral("/yahoo_feed/sitelist_20240229000000.json")))
                                 .object();
    if (feed.value(QStringLiteral("siteConfigId")).toString() != QLatin1String(kSiteConfigId))
        throw ToolError("site list: unexpected siteConfigId");
    const QJsonArray items = feed.value(QStringLiteral("items")).toArray();
    const auto sites
        = ReadCsv(data + QStringLiteral("/stations/yahoo_sites_20240229000000.csv"), true);
    if (items.size() != kSiteCount || static_cast<int>(sites.size()) != kSiteCount)
        throw ToolError("site list: expected 1550 sites");

    out << QStringLiteral("SiteConfigId,%1").arg(QLatin1String(kSiteConfigId));
    out << QStringLiteral(
        "Index,LatLon.X,LatLon.Y,MapXY.X,MapXY.Y,CityName,AreaCode,AreaIndex,Prefecture");
    for (int i = 0; i < kSiteCount; ++i) {
        const QStringList &r = sites[static_cast<size_t>(i)];
        if (r.size() < 15 || ToInt(r[0], QStringLiteral("index")) != i)
            throw ToolError("yahoo_sites csv: line out of order at " + std::to_string(i));
        // The position is the feed's own; the pairing file must agree with the feed.
        const QJsonArray item = items.at(i).toArray();
        const QString lat = OneDecimal(item.at(0).toDouble());
        const QString lon = OneDecimal(item.at(1).toDouble());
        if (lat != OneDecimal(ToDouble(r[1], QStringLiteral("yahoo_lat")))
            || lon != OneDecimal(ToDouble(r[2], QStringLiteral("yahoo_lon"))))
            throw ToolError(
                "site " + std::to_string(i) + ": pairing file differs from the feed's list");
        const int code = ToInt(r[12], QStringLiteral("area_code"));
        const auto it = areaIndex.find(code);
        if (it == areaIndex.end())
            throw ToolError("site " + std::to_string(i) + ": unknown area " + std::to_string(code));
        QString pref = r[6];
        if (pref == QStringLiteral("-")) // sea-floor station: the prefecture of its nearest land
            pref.clear();
        const TPoint xy = LatLonToMapXY(TPointF{lon.toFloat(), lat.toFloat()});
        out << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                   .arg(i)
                   .arg(lon, lat)
                   .arg(xy.X)
                   .arg(xy.Y)
                   .arg(ShortCityName(r[9]))
                   .arg(code)
                   .arg(it->second)
                   .arg(pref);
    }
}

void BuildStationList(const QString &data, const std::map<int, int> &areaIndex, QStringList &out,
    QHash<QString, QString> &prefByCode)
{
    const auto stations
        = ReadCsv(data + QStringLiteral("/stations/kmoni_stations_jma_area.csv"), true);
    prefByCode = PrefectureByCode(stations);
    // The version is the date of the station snapshot (the NIED list as of 2025-11-04).
    out << QStringLiteral("OrgSpotListVersion,20251104");
    out << QStringLiteral(
        "Code,Network,Name,JisCode,SpotName,JmaName,AreaCode,AreaIndex,Prefecture,"
        "AreaName,Suspended,Latitude,Longitude,KmoniX,KmoniY,MapXY.X,MapXY.Y");
    for (const QStringList &r : stations) {
        if (r.size() < 18)
            throw ToolError("kmoni_stations csv: short line");
        const int code = ToInt(r[15], QStringLiteral("area_code"));
        const auto it = areaIndex.find(code);
        if (it == areaIndex.end())
            throw ToolError("station " + r[0].toStdString() + ": unknown area");
        QString pref = r[3];
        if (pref == QStringLiteral("-"))
            pref = prefByCode.value(r[10].left(2));
        const double lat = ToDouble(r[4], QStringLiteral("lat"));
        const double lon = ToDouble(r[5], QStringLiteral("lon"));
        const TPoint xy = LatLonToMapXY(TPointF{static_cast<float>(lon), static_cast<float>(lat)});
        out << QStringList{r[0], r[1], r[2], r[10], ShortCityName(r[12]), r[14],
            QString::number(code), QString::number(it->second), pref, r[16], r[6], r[4], r[5], r[7],
            r[8], QString::number(xy.X), QString::number(xy.Y)}
                   .join(u',');
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_site_tables <data folder> <output folder>\n");
        return 2;
    }
    const QString data = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    try {
        QStringList areaLines;
        const std::vector<Area> areas = BuildAreas(data, areaLines);
        std::map<int, int> areaIndex;
        for (size_t i = 0; i < areas.size(); ++i)
            areaIndex[areas[i].code] = static_cast<int>(i);

        QStringList stationLines;
        QHash<QString, QString> prefByCode;
        BuildStationList(data, areaIndex, stationLines, prefByCode);

        QStringList siteLines;
        BuildSiteList(data, areaIndex, siteLines);
        // Sea-floor sites carry no prefecture in the pairing file; take it from their
        // municipality code, as for the stations.
        const auto sites
            = ReadCsv(data + QStringLiteral("/stations/yahoo_sites_20240229000000.csv"), true);
        for (size_t i = 0; i < sites.size(); ++i) {
            QString &line = siteLines[static_cast<qsizetype>(i) + 2];
            if (line.endsWith(u','))
                line += prefByCode.value(sites[i][11].left(2));
        }

        WriteAll(outDir + QStringLiteral("/AREACODE"), CrLfText(areaLines, false));
        WriteAll(outDir + QStringLiteral("/SITELIST"), CrLfText(siteLines, true));
        WriteAll(outDir + QStringLiteral("/ORGSPOTLIST"), CrLfText(stationLines, true));
        std::printf("make_site_tables: %d areas, %d sites, %d stations\n",
            static_cast<int>(areaLines.size()), static_cast<int>(siteLines.size() - 2),
            static_cast<int>(stationLines.size() - 2));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_site_tables: %s\n", e.what());
        return 1;
    }
    return 0;
}
