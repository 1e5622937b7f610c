#include <map>
#include <set>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "common/helpers.h"
#include "monitor/site_tables.h"
#include "sitelist/site_list_builder.h"
#include "local_servers.h"
#include "test_support.h"

namespace tavrio {
namespace {

using namespace Qt::Literals::StringLiterals;

// The built-in table knows which NIED station each feed site stands for; the builder has
// only the rounded position and takes the first station in that 0.1-degree cell. Where
// two stations share a cell it can therefore take the neighbour's municipality, and
// sometimes the neighbour's forecast area. These are the sites where that happens with
// the 2024-02-29 list; any other difference is a fault.
struct TAreaDifference {
    int Index;
    const char *BuiltInCity;
    int BuiltInArea;
    const char *BuiltCity;
    int BuiltArea;
};
const TAreaDifference kAreaDifferences[] = {
    {547, "大台町", 462, "松阪市", 461},
    {779, "青梅市", 352, "飯能市", 331},
    {795, "江戸川区", 350, "浦安市", 341},
    {892, "設楽町", 450, "豊田市", 451},
    {1234, "大台町", 462, "松阪市", 461},
    {1272, "山添村", 540, "名張市", 461},
    {1278, "木祖村", 422, "塩尻市", 421},
    {1362, "大阪市此花区", 520, "西宮市", 531},
    {1363, "太子町", 521, "大和高田市", 540},
    {1515, "下関市", 702, "美祢市", 700},
    {1533, "甲府市", 411, "富士河口湖町", 412},
};
// Same forecast area, the neighbouring municipality's name (for example 墨田区 → 江東区).
const std::set<int> kTownOnlyDifferences
    = {92, 106, 469, 497, 709, 755, 781, 789, 793, 794, 798, 799, 916, 927, 933, 1096, 1144, 1153,
        1157, 1177, 1187, 1194, 1207, 1229, 1250, 1260, 1275, 1284, 1293, 1297, 1315, 1317, 1365,
        1387, 1394, 1397, 1439, 1450, 1486, 1504, 1506, 1512, 1530, 1535};
// Site 377 (明石) lies about 12 km from its station HYG023: no station in its cell.
constexpr int kUnmatchedSite = 377;

TEST(SiteListRealData, BuiltListAgreesWithTheBuiltInOneExceptWhereExplained)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    const QByteArray feedList
        = test::ReadFile(QDir(test::SharedDataDir())
                             .filePath(QStringLiteral("yahoo_feed/sitelist_20240229000000.json")));
    ASSERT_FALSE(feedList.isEmpty());

    test::TFeedListServer server(feedList.toStdString());
    QTemporaryDir dir;
    TSiteListBuilder builder;
    builder.SetOutputFolder(dir.path());
    builder.SetSiteListUrl(server.Url());
    const QString path = builder.Build();

    ASSERT_EQ(QFileInfo(path).fileName(), QStringLiteral("SiteList_20240229000000.csv"));
    const std::optional<QStringList> built = ReadTableLines(path);
    const std::optional<QStringList> builtIn = LoadStringsFromResource(QStringLiteral("SITELIST"));
    ASSERT_TRUE(built && builtIn);
    ASSERT_EQ(built->size(), builtIn->size());
    EXPECT_EQ(built->at(0), QStringLiteral("SiteConfigId,20240229000000"));
    EXPECT_EQ(built->at(0), builtIn->at(0));
    EXPECT_EQ(built->at(1), builtIn->at(1));

    std::map<int, QStringList> areaDiffers;
    std::set<int> townDiffers;
    for (qsizetype line = 2; line < built->size(); ++line) {
        const QStringList b = built->at(line).split(u',');
        const QStringList r = builtIn->at(line).split(u',');
        ASSERT_EQ(b.size(), 9);
        ASSERT_EQ(r.size(), 9);
        const int index = r[0].toInt();
        // Index and position always agree, and so does the map position of every site
        // that found a station.
        EXPECT_EQ(b.mid(0, 3), r.mid(0, 3)) << index;
        if (index == kUnmatchedSite) {
            EXPECT_EQ(b.mid(3), (QStringList{u"0"_s, u"0"_s, {}, u"0"_s, u"0"_s, {}})) << index;
            continue;
        }
        EXPECT_EQ(b.mid(3, 2), r.mid(3, 2)) << index;
        // Area code, area index and prefecture go together.
        if (b.mid(6) != r.mid(6))
            areaDiffers[index] = b;
        else if (b[5] != r[5])
            townDiffers.insert(index);
    }

    ASSERT_EQ(areaDiffers.size(), std::size(kAreaDifferences));
    for (const TAreaDifference &d : kAreaDifferences) {
        SCOPED_TRACE(d.Index);
        const QStringList r = builtIn->at(d.Index + 2).split(u',');
        EXPECT_EQ(r[5], QString::fromUtf8(d.BuiltInCity));
        EXPECT_EQ(r[6].toInt(), d.BuiltInArea);
        ASSERT_TRUE(areaDiffers.count(d.Index));
        EXPECT_EQ(areaDiffers[d.Index][5], QString::fromUtf8(d.BuiltCity));
        EXPECT_EQ(areaDiffers[d.Index][6].toInt(), d.BuiltArea);
    }
    EXPECT_EQ(townDiffers, kTownOnlyDifferences);
}

} // namespace
} // namespace tavrio
