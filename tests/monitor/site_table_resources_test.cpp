// The site list, the area table and the station table.

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <map>

#include "common/geodesy.h"
#include "resource_reader.h"

namespace tavrio::test {
namespace {

// One AREACODE row. latLon keeps longitude in X and latitude in Y, the order LatLonToMapXY is
// given throughout these tests.
struct Area {
    int code = 0;
    QString name;
    TPointF latLon;
    TPoint mapXY;
};

// One malformed row discards the whole table: a wrong field count or an unreadable number returns
// an empty vector, which the callers' check for 188 areas then reports.
std::vector<Area> LoadAreas()
{
    std::vector<Area> areas;
    for (const QString &line : ResourceLines(QStringLiteral("AREACODE"))) {
        const QStringList f = line.split(u',');
        if (f.size() != 6)
            return {};
        // One flag for each numeric field, since toInt and toFloat return 0 on failure and a bad
        // field would otherwise pass as a real zero.
        bool ok[5] = {};
        Area a;
        a.code = f[0].toInt(&ok[0]);
        a.name = f[1];
        // The row stores latitude before longitude, so fields 3 and 2 are swapped here to put
        // longitude in X.
        a.latLon = TPointF{f[3].toFloat(&ok[1]), f[2].toFloat(&ok[2])};
        a.mapXY = TPoint{f[4].toInt(&ok[3]), f[5].toInt(&ok[4])};
        for (bool b : ok)
            if (!b)
                return {};
        areas.push_back(a);
    }
    return areas;
}

// Searches the square of pixels around p and counts a non-zero green channel as Japan. Radius 2
// covers 5 by 5 pixels, radius 14 covers 29 by 29. Positions outside the image are skipped, so a
// point near the edge is fine and an image that failed to load gives false.
bool NearJapan(const QImage &map, TPoint p, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (map.rect().contains(p.X + dx, p.Y + dy) && qGreen(map.pixel(p.X + dx, p.Y + dy)))
                return true;
    return false;
}

TEST(AreaTable, HasTheCurrentAreasWithProjectedPointsOnLand)
{
    // bareLf starts as the opposite of what is expected, so the check below passes only if the
    // reader really sets it.
    bool bom = true, bareLf = true;
    ResourceLines(QStringLiteral("AREACODE"), &bom, &bareLf);
    EXPECT_FALSE(bareLf);
    const std::vector<Area> areas = LoadAreas();
    ASSERT_EQ(areas.size(), 188u);
    const QImage map = ResourceImage(QStringLiteral("MAPDATA"));
    for (size_t i = 0; i < areas.size(); ++i) {
        if (i > 0) {
            // Strictly less proves both order and uniqueness: two equal neighbouring codes fail
            // too.
            EXPECT_LT(areas[i - 1].code, areas[i].code) << "codes ascend, each once";
        }
        // The stored pixel must equal the projection exactly, so a change to LatLonToMapXY means
        // regenerating the table's X and Y columns.
        const TPoint xy = LatLonToMapXY(areas[i].latLon);
        EXPECT_EQ(areas[i].mapXY.X, xy.X) << areas[i].code;
        EXPECT_EQ(areas[i].mapXY.Y, xy.Y) << areas[i].code;
        // The representative point lies inside the area, so on (or next to) Japan.
        EXPECT_TRUE(NearJapan(map, xy, 2)) << areas[i].code << " " << areas[i].name.toStdString();
    }
    const std::map<int, QString> telling = {
        {100, QStringLiteral("石狩地方北部")},
        {140, QStringLiteral("網走地方")},
        {141, QStringLiteral("北見地方")},
        {142, QStringLiteral("紋別地方")},
        {350, QStringLiteral("東京都２３区")},
        {360, QStringLiteral("神奈川県東部")},
        {801, QStringLiteral("沖縄県本島中南部")},
        {807, QStringLiteral("沖縄県西表島")},
    };
    for (const auto &[code, name] : telling) {
        // Looked up by code, not position. The capture is written code = code because a structured
        // binding can't be captured directly before C++20.
        const auto it = std::find_if(
            areas.begin(), areas.end(), [code = code](const Area &a) { return a.code == code; });
        ASSERT_NE(it, areas.end()) << code;
        EXPECT_EQ(it->name, name) << code;
    }
}

TEST(SiteList, HasTheFeedsSitesInFeedOrder)
{
    bool bom = false, bareLf = true;
    const QStringList lines = ResourceLines(QStringLiteral("SITELIST"), &bom, &bareLf);
    EXPECT_TRUE(bom);
    EXPECT_FALSE(bareLf);
    // Two heading lines plus 1550 sites, numbered 0 to 1549.
    ASSERT_EQ(lines.size(), 1552);
    EXPECT_EQ(lines[0], QStringLiteral("SiteConfigId,20240229000000"));
    EXPECT_EQ(lines[1],
        QStringLiteral(
            "Index,LatLon.X,LatLon.Y,MapXY.X,MapXY.Y,CityName,AreaCode,AreaIndex,Prefecture"));

    const std::vector<Area> areas = LoadAreas();
    ASSERT_EQ(areas.size(), 188u);
    const QImage map = ResourceImage(QStringLiteral("MAPDATA"));
    QSet<int> areaCodes;
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u',');
        ASSERT_EQ(f.size(), 9) << lines[i].toStdString();
        // Each row must carry its own position in the list, so inserting or dropping a site breaks
        // all the rows after it.
        const int index = i - 2;
        EXPECT_EQ(f[0].toInt(), index);
        // Positions as the feed gives them: one decimal.
        EXPECT_EQ(f[1].section(u'.', 1).size(), 1) << index;
        // section returns the text after the point: "35.3" gives "3" and passes, while "35" gives
        // nothing and "35.30" gives two characters, and both fail.
        EXPECT_EQ(f[2].section(u'.', 1).size(), 1) << index;
        // Unlike AREACODE, this list has longitude first, so the fields are taken in order.
        const TPointF pos{f[1].toFloat(), f[2].toFloat()};
        const TPoint xy = LatLonToMapXY(pos);
        EXPECT_EQ(f[3].toInt(), xy.X) << index;
        EXPECT_EQ(f[4].toInt(), xy.Y) << index;
        EXPECT_FALSE(f[5].isEmpty()) << index;
        const int code = f[6].toInt();
        const int areaIndex = f[7].toInt();
        // Asserted before the index is used: a negative value cast to size_t would read far
        // outside the vector.
        ASSERT_TRUE(areaIndex >= 0 && areaIndex < 188) << index;
        // The code and the index must name the same area. Site 0 has code 451 and index 106, so
        // areas[106] must have code 451.
        EXPECT_EQ(areas[static_cast<size_t>(areaIndex)].code, code) << index;
        EXPECT_TRUE(f[8].endsWith(u'都') || f[8].endsWith(u'道') || f[8].endsWith(u'府')
            || f[8].endsWith(u'県'))
            << index << " " << f[8].toStdString();
        // Sea-floor sites lie up to about 34 km (13 pixels) off the coast.
        EXPECT_TRUE(NearJapan(map, xy, 14)) << index;
        areaCodes.insert(code);
    }
    // Five of the 188 areas have no site, so this count is lower than the area table's.
    EXPECT_EQ(areaCodes.size(), 183);

    struct Telling {
        int index;
        const char *line;
    };
    // Whole rows compared as UTF-8 text. They pin the city names, which the loop only checks for
    // being non-empty, and include the last site, 1549.
    const Telling telling[] = {
        {0, "0,136.8,35.3,523,502,一宮市,451,106,愛知県"},
        {377, "377,135.0,34.6,460,532,明石市,531,117,兵庫県"},
        {505, "505,139.9,34.6,631,532,南房総市,342,71,千葉県"},
        {1549, "1549,140.1,38.4,637,367,西川町,242,55,山形県"},
    };
    for (const Telling &t : telling)
        EXPECT_EQ(lines[t.index + 2].toStdString(), t.line);
}

TEST(StationTable, HasTheFieldsTheSiteListBuilderReads)
{
    bool bom = false;
    const QStringList lines = ResourceLines(QStringLiteral("ORGSPOTLIST"), &bom);
    // A version line and a column heading come before the 1749 stations.
    ASSERT_EQ(lines.size(), 1749 + 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("OrgSpotListVersion,")));
    const QStringList header = lines[1].split(u',');
    // Column 12 is the highest one read, so the row must have at least 13 fields.
    ASSERT_GT(header.size(), 12);
    EXPECT_EQ(header[4], QStringLiteral("SpotName"));
    EXPECT_EQ(header[6], QStringLiteral("AreaCode"));
    EXPECT_EQ(header[7], QStringLiteral("AreaIndex"));
    EXPECT_EQ(header[8], QStringLiteral("Prefecture"));
    EXPECT_EQ(header[11], QStringLiteral("Latitude"));
    EXPECT_EQ(header[12], QStringLiteral("Longitude"));

    const std::vector<Area> areas = LoadAreas();
    ASSERT_EQ(areas.size(), 188u);
    QHash<QString, QStringList> byCode;
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u',');
        ASSERT_GT(f.size(), 12) << lines[i].toStdString();
        bool okLat = false, okLon = false;
        const double lat = f[11].toDouble(&okLat), lon = f[12].toDouble(&okLon);
        // The two ranges don't overlap, so swapped latitude and longitude columns fail as well as
        // unreadable numbers.
        EXPECT_TRUE(okLat && okLon && lat > 24 && lat < 46 && lon > 122 && lon < 149)
            << f[0].toStdString();
        EXPECT_EQ(areas[static_cast<size_t>(f[7].toInt())].code, f[6].toInt())
            << f[0].toStdString();
        // A lone "-" in the prefecture column counts as missing.
        EXPECT_FALSE(f[4].isEmpty() || f[8].isEmpty() || f[8] == QStringLiteral("-"))
            << f[0].toStdString();
        // Keyed by station code; if a code appeared twice, the later row would replace the earlier
        // one.
        byCode.insert(f[0], f);
    }
    // Known stations: K-NET 尾西 and the sea-floor station off Hiratsuka, whose
    // prefecture comes from its nearest land.
    ASSERT_TRUE(byCode.contains(QStringLiteral("AIC001")));
    // The contains check has to come first: on a missing key, operator[] would insert an empty
    // list, and reading field 4 of it would be out of range.
    EXPECT_EQ(byCode[QStringLiteral("AIC001")][4], QStringLiteral("一宮市"));
    EXPECT_EQ(byCode[QStringLiteral("AIC001")][6], QStringLiteral("451"));
    ASSERT_TRUE(byCode.contains(QStringLiteral("KNG201")));
    EXPECT_EQ(byCode[QStringLiteral("KNG201")][8], QStringLiteral("千葉県"));
}

} // namespace
} // namespace tavrio::test
