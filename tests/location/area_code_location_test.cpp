// Address to forecast area, prefecture and municipality on the built-in tables, and on
// small tables of the test's own where the built-in ones cannot show a rule.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "location/area_code_location.h"
#include "test_support.h"

using namespace tavrio;

namespace {

struct LookupCase {
    const char *address;
    int code;
    const char *area;
    const char *prefecture;
    const char *city;
};

// The built-in tables: the tables' order decides the answers for addresses that match
// only in part.
const LookupCase kBuiltIn[] = {
    {"東京都新宿区西新宿２丁目８−１", 350, "東京都２３区", "東京都", "新宿区"},
    {"神奈川県茅ケ崎市", 360, "神奈川県東部", "神奈川県", "茅ケ崎市"},
    {"神奈川県茅ヶ崎市", 360, "神奈川県東部", "神奈川県", "茅ヶ崎市"},
    {"北海道札幌市中央区", 101, "石狩地方中部", "北海道", "札幌市"},
    // No prefecture: only the first character matches, first on 新潟県阿賀野市.
    {"新宿区西新宿", 372, "新潟県下越", "新潟県", "阿賀野市"},
    // Two characters in common with the first 東京都 line.
    {"東京", 352, "東京都多摩西部", "東京都", "あきる野市"},
    {"京都府京都市左京区", 511, "京都府南部", "京都府", "京都市"},
    {"大阪府大阪市北区", 520, "大阪府北部", "大阪府", "大阪市"},
    {"沖縄県那覇市泉崎", 801, "沖縄県本島中南部", "沖縄県", "那覇市"},
    // A district: the municipality is the district's name.
    {"愛知県愛知郡東郷町", 451, "愛知県西部", "愛知県", "愛知郡"},
    // A town of a district whose towns lie in different areas has its own line.
    {"北海道川上郡弟子屈町", 160, "釧路地方北部", "北海道", "川上郡弟子屈町"},
    // Nothing in common, and a leading blank.
    {"Tokyo", 0, "", "", ""},
    {" 東京都新宿区", 0, "", "", ""},
};

class AreaCodeLocationTest : public ::testing::TestWithParam<LookupCase> { };

TEST_P(AreaCodeLocationTest, FindsAreaPrefectureAndMunicipality)
{
    TAreaCodeLocation location;
    const LookupCase &c = GetParam();
    location.SetAddress(QString::fromUtf8(c.address));
    EXPECT_EQ(location.AreaCode(), c.code);
    EXPECT_EQ(location.AreaName(), QString::fromUtf8(c.area));
    EXPECT_EQ(location.PrefName(), QString::fromUtf8(c.prefecture));
    EXPECT_EQ(location.CityName(), QString::fromUtf8(c.city));

    int code = -1;
    EXPECT_EQ(
        location.AddressToAreaCode(QString::fromUtf8(c.address), code), QString::fromUtf8(c.area));
    EXPECT_EQ(code, c.code);
}

INSTANTIATE_TEST_SUITE_P(BuiltInTables, AreaCodeLocationTest, ::testing::ValuesIn(kBuiltIn));

TEST(AreaCodeLocation, LoadsTheWholeBuiltInTables)
{
    const QString before = test::ErrorLogText();
    const TAreaCodeLocation location;
    EXPECT_GT(location.CityList().size(), 1300u);
    EXPECT_EQ(location.AreaCodeList().size(), 188u);
    EXPECT_EQ(test::ErrorLogText(), before) << "loading logged an error";
}

TEST(AreaCodeLocation, BlankAddressKeepsTheAreaAndClearsTheNames)
{
    TAreaCodeLocation location;
    location.SetAddress(QStringLiteral("東京都新宿区"));
    ASSERT_EQ(location.AreaCode(), 350);
    for (const char *blank : {"", "   "}) {
        location.SetAddress(QString::fromUtf8(blank));
        EXPECT_EQ(location.AreaCode(), 350) << '"' << blank << '"';
        EXPECT_EQ(location.AreaName(), QStringLiteral("東京都２３区"));
        EXPECT_TRUE(location.PrefName().isEmpty());
        EXPECT_TRUE(location.CityName().isEmpty());
    }
    // A real lookup afterwards that matches nothing does clear the area.
    location.SetAddress(QStringLiteral("Paris"));
    EXPECT_EQ(location.AreaCode(), 0);
    EXPECT_TRUE(location.AreaName().isEmpty());
}

TEST(AreaCodeLocation, AddressToAreaCodeLeavesTheResultsAlone)
{
    TAreaCodeLocation location;
    location.SetAddress(QStringLiteral("北海道札幌市"));
    int code = 0;
    EXPECT_EQ(location.AddressToAreaCode(QStringLiteral("沖縄県那覇市"), code),
        QStringLiteral("沖縄県本島中南部"));
    EXPECT_EQ(code, 801);
    EXPECT_EQ(location.AreaCode(), 101);
    EXPECT_EQ(location.CityName(), QStringLiteral("札幌市"));
}

TEST(AreaCodeLocation, SplitsThePrefecture)
{
    struct Case {
        const char *name, *prefecture, *city;
    } cases[] = {
        {"東京都新宿区", "東京都", "新宿区"},
        {"北海道 札幌市 ", "北海道", "札幌市"},
        {"京都府京都市", "京都府", "京都市"},
        {"大阪府大阪市", "大阪府", "大阪市"},
        {"和歌山県和歌山市", "和歌山県", "和歌山市"},
        {"ソウル特別市", "", "ソウル特別市"},
    };
    for (const Case &c : cases) {
        QString prefecture, city;
        SplitPrefecture(QString::fromUtf8(c.name), prefecture, city);
        EXPECT_EQ(prefecture, QString::fromUtf8(c.prefecture)) << c.name;
        EXPECT_EQ(city, QString::fromUtf8(c.city)) << c.name;
    }
}

// Tables of the test's own in a temporary folder.
class SmallTables : public ::testing::Test {
protected:
    TAreaCodeLocationSources Write(const QByteArray &cities, const QByteArray &areas)
    {
        TAreaCodeLocationSources sources;
        sources.CityNameFile = m_dir.filePath(QStringLiteral("CITYNAME"));
        sources.AreaCodeFile = m_dir.filePath(QStringLiteral("AREACODE"));
        test::WriteFile(sources.CityNameFile, cities);
        test::WriteFile(sources.AreaCodeFile, areas);
        return sources;
    }
    QTemporaryDir m_dir;
};

// An area code standing on two lines of the area table gives the name of the first.
TEST_F(SmallTables, DuplicateAreaCodeGivesTheFirstName)
{
    const TAreaCodeLocation location(Write("北海道網走市,140\r\n北海道北見市,141\r\n",
        "140,網走地方,43.9,144.2\r\n141,北見地方,43.8,143.9\r\n140,網走地方（重複）,44.0,144.0\r\n"
        "141,北見地方（重複）,43.7,143.8\r\n"));
    int code = 0;
    EXPECT_EQ(location.AddressToAreaCode(QStringLiteral("北海道網走市南六条"), code),
        QStringLiteral("網走地方"));
    EXPECT_EQ(code, 140);
    EXPECT_EQ(location.AddressToAreaCode(QStringLiteral("北海道北見市"), code),
        QStringLiteral("北見地方"));
    ASSERT_EQ(location.AreaCodeList().size(), 4u);
    // Four fields: the map position comes from the projection; the index is the line.
    EXPECT_EQ(location.AreaCodeList()[2].Index, 2);
    EXPECT_GT(location.AreaCodeList()[2].MapXY.X, 0);
}

// The walk stops at the first line that matches less than the best so far, so a better
// line standing apart from its neighbours is never reached: the table's order matters.
TEST_F(SmallTables, WalkStopsWhereTheMatchGetsShorter)
{
    const TAreaCodeLocation location(
        Write("東京都新宿区,350\r\n大阪府大阪市,520\r\n東京都新宿区西新宿,999\r\n",
            "350,東京都２３区,35.7,139.7\r\n520,大阪府北部,34.7,135.5\r\n"));
    int code = 0;
    location.AddressToAreaCode(QStringLiteral("東京都新宿区西新宿"), code);
    EXPECT_EQ(code, 350);
}

// A line that does not parse ends the loading of its table; what came before stays, and
// an area code that has no area line gives an empty name.
TEST_F(SmallTables, BadLineEndsTheLoadingAndIsLogged)
{
    test::TScopedAppFolder folder;
    const TAreaCodeLocation location(Write(
        "\xEF\xBB\xBF北海道札幌市,101\r\n北海道旭川市,1x2\r\n北海道函館市,150\r\nno fields\r\n",
        "101,石狩地方中部,43.0,141.3,679,155\n\n102,石狩地方北部,north,141.5\n"
        "150,渡島地方東部,41.8,140.7\n"));
    ASSERT_EQ(location.CityList().size(), 1u);
    EXPECT_EQ(location.CityList()[0].City, QStringLiteral("北海道札幌市")); // BOM skipped
    ASSERT_EQ(location.AreaCodeList().size(), 1u);
    EXPECT_EQ(location.AreaCodeList()[0].MapXY, (TPoint{679, 155}));
    const QString errors = test::ErrorLogText();
    EXPECT_EQ(errors.count(QStringLiteral("TAreaCodeLocation.Create")), 2) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("1x2")));
    EXPECT_TRUE(errors.contains(QStringLiteral("north")));
}

TEST_F(SmallTables, MissingTableIsLoggedAndMatchesNothing)
{
    test::TScopedAppFolder folder;
    TAreaCodeLocationSources sources;
    sources.CityNameFile = m_dir.filePath(QStringLiteral("none"));
    sources.AreaCodeFile = m_dir.filePath(QStringLiteral("none either"));
    TAreaCodeLocation location(sources);
    location.SetAddress(QStringLiteral("東京都新宿区"));
    EXPECT_EQ(location.AreaCode(), 0);
    EXPECT_EQ(test::ErrorLogText().count(QStringLiteral("TAreaCodeLocation.Create")), 2);
}

} // namespace
