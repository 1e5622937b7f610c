/*
 * Checks how TSiteTables turns the comma-separated site list and area table into records, which
 * version of the site list it picks, and what it logs. Most tests write table files into a folder
 * of their own, build the tables on Sources() and then call a load, so the files must be in place
 * first. Others hand lines straight to LoadSiteListLines and need no files. The last test reads
 * the tables compiled into the program and is skipped where they are absent.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "common/geodesy.h"
#include "feed_fixtures.h"
#include "monitor/site_tables.h"

using namespace tavrio;

namespace {

// X is longitude and Y latitude, the same order as the pairs given to SiteTableLines. The area
// table's lines put latitude first.
const TPointF kTokyo{139.7f, 35.7f};

class SiteTablesTest : public ::testing::Test, protected test::LogFolderFixture {
protected:
    // Table files of the test's own in its program folder, in place of the resources.
    TSiteTableSources Sources() const
    {
        // The first two are the table files. The third is the folder searched for SiteList_ files,
        // which FileIdsFromTheirNames sets by itself.
        return TSiteTableSources{
            Path(QStringLiteral("SITELIST")), Path(QStringLiteral("AREACODE")), QString()};
    }
    void Write(const QString &name, const QStringList &lines, const char *eol = "\r\n") const
    {
        // join puts the line end only between lines, so it is added once more to close the last
        // one. An empty list gives a file holding a single line end.
        test::WriteFile(Path(name), lines.join(QString::fromLatin1(eol)).toUtf8() + eol);
    }
};

TEST_F(SiteTablesTest, BuiltInListIsUsedWithoutFiles)
{
    // The first site lies exactly at kTokyo, which is why UserSiteIndex must come out as 0 below.
    Write(QStringLiteral("SITELIST"),
        test::SiteTableLines({{139.7, 35.7}, {135.5, 34.7}, {141.3, 43.1}}));
    TSiteTables tables(Sources());
    tables.LoadSiteList(kTokyo);

    ASSERT_EQ(tables.SiteList().size(), 3u);
    EXPECT_EQ(tables.LoadedSiteConfigId(), TSiteTables::kDefaultBuiltInSiteConfigId);
    const TSiteRec &second = *tables.SiteList()[1];
    // Indexes count from 0, so the second site has Index 1 and the names City1 and Pref1.
    EXPECT_EQ(second.Index, 1);
    EXPECT_FLOAT_EQ(second.LatLon.X, 135.5f);
    EXPECT_FLOAT_EQ(second.LatLon.Y, 34.7f);
    EXPECT_EQ(second.MapXY, (TPoint{101, 201}));
    EXPECT_EQ(second.CityName, QStringLiteral("City1"));
    EXPECT_EQ(second.AreaCode, 301);
    EXPECT_EQ(second.AreaIndex, 1);
    EXPECT_EQ(second.AreaName, QStringLiteral("Pref1"));
    // None of a line's nine fields holds a scale, so it has to come out as 0.
    EXPECT_EQ(second.Scale, 0);
    // The expected value uses the stored float coordinates, not the decimal text, so both sides of
    // the comparison start from the same rounded numbers.
    EXPECT_FLOAT_EQ(second.Distance, GetHubenyDistance(second.LatLon, kTokyo));
    EXPECT_EQ(tables.UserSiteIndex(), 0);
    EXPECT_TRUE(LogText(ltInfo).contains(QStringLiteral("-SiteList loaded (3)\r\n")));
}

TEST_F(SiteTablesTest, NewestNewerFileWins)
{
    Write(QStringLiteral("SITELIST"), test::SiteTableLines({{139.7, 35.7}}));
    // The fourteen digits at the end of the name are the version and compare as one number:
    // 20260123000000 beats 20240229000000.
    Write(QStringLiteral("SiteList_20240229000000.csv"),
        test::SiteTableLines({{139.7, 35.7}, {135.5, 34.7}}));
    Write(QStringLiteral("SiteList_20260123000000.csv"),
        test::SiteTableLines({{139.7, 35.7}, {135.5, 34.7}, {141.3, 43.1}, {130.4, 33.6}}));
    // Not newer than the built-in table, however it sorts.
    Write(QStringLiteral("SiteList_20220301000000.csv"), test::SiteTableLines({}));

    TSiteTables tables(Sources());
    // The search can be asked for by itself; it does not need a load before it.
    const TSiteListFile newest = tables.FindNewestSiteListFile();
    EXPECT_EQ(newest.Id, 20260123000000);
    EXPECT_EQ(newest.Path, Path(QStringLiteral("SiteList_20260123000000.csv")));

    tables.LoadSiteList(kTokyo);
    EXPECT_EQ(tables.LoadedSiteConfigId(), 20260123000000);
    // Four sites, not five: the chosen file takes the place of the built-in table and is not added
    // to it.
    EXPECT_EQ(tables.SiteList().size(), 4u);
    EXPECT_TRUE(LogText(ltDebug).contains(
        QStringLiteral("TKyoshinLayer.LoadSiteListFromFile:20260123000000")));
}

TEST_F(SiteTablesTest, FileIdsFromTheirNames)
{
    // The files hold just "x", so an id can come from the name alone. It needs fourteen digits
    // right before the extension. The "+" case has fourteen characters, but only thirteen are
    // digits, and a plain number parser would accept its sign.
    struct Case {
        const char *name;
        qint64 id;
    };
    const Case cases[] = {
        {"SiteList_20240229000000.csv", 20240229000000},
        {"SiteList_old_20240229000000.csv", 20240229000000}, // only the tail counts
        {"SiteList_2024022900000.csv", 0}, // 13 digits
        {"SiteList_2024022900000x.csv", 0}, {"SiteList_+2024022900000.csv", 0},
        {"SiteList_.csv", 0},
        {"SiteList_20220301000000.csv", 20220301000000}, // found, but never newer
    };
    for (const Case &c : cases) {
        // A fresh folder for each case, so that a file of an earlier case cannot be found in a
        // later one.
        QTemporaryDir dir;
        test::WriteFile(dir.filePath(QString::fromUtf8(c.name)), "x");
        TSiteTables tables(TSiteTableSources{{}, {}, dir.path()});
        EXPECT_EQ(tables.FindNewestSiteListFile().Id, c.id) << c.name;
    }
    QTemporaryDir empty;
    const TSiteListFile none
        = TSiteTables(TSiteTableSources{{}, {}, empty.path()}).FindNewestSiteListFile();
    EXPECT_EQ(none.Id, 0);
    EXPECT_TRUE(none.Path.isEmpty());
}

TEST_F(SiteTablesTest, OddLinesAreSkippedAndLaterSitesStillLoad)
{
    // Two header lines come first, so site 0 is at position 2 and site 1 at 3. The three inserts
    // at 3, 4 and 5 therefore fall between the sites, and site 1 loads only if the reader carries
    // on past them.
    QStringList lines = test::SiteTableLines({{139.7, 35.7}, {135.5, 34.7}});
    lines.insert(3, QStringLiteral("9,1,2,3,4,City,5,6")); // 8 fields
    lines.insert(4, QStringLiteral("9,1,2,3,4,City,5,6,Pref,extra")); // 10 fields
    lines.insert(5, QString());
    // A byte-order mark and bare line feeds are accepted.
    test::WriteFile(Path(QStringLiteral("SITELIST")), "\xEF\xBB\xBF" + lines.join(u'\n').toUtf8());

    // The text was written without a line end after the last site, so that site also shows that an
    // unterminated line is read.
    TSiteTables tables(Sources());
    tables.LoadSiteList(kTokyo);
    ASSERT_EQ(tables.SiteList().size(), 2u);
    // The skipped lines do not shift the site's Index. In the area table skipped lines do count,
    // see AreaLines.
    EXPECT_EQ(tables.SiteList()[1]->Index, 1);
    EXPECT_EQ(tables.SiteList()[1]->AreaName, QStringLiteral("Pref1"));
    // A wrong number of fields is passed over without an error line; only a bad value in a line of
    // nine fields is reported.
    EXPECT_TRUE(LogText(ltError).isEmpty());
}

TEST_F(SiteTablesTest, BadFieldStopsTheLoadWithOneErrorLine)
{
    struct Case {
        const char *name;
        const char *line;
        const char *shown; // the refused text in the error line
    };
    // Each line has exactly nine fields, so it passes the count and fails on a value. In the comma
    // decimal case 141,3 splits in two: 141 is read as longitude, 3 as latitude, and 43.1 lands in
    // map x, which takes whole numbers only. An empty area code is refused too and is not read as
    // 0.
    const Case cases[] = {
        {"index", "x1,141.3,43.1,1,2,C,3,4,P", "'x1'"},
        {"comma decimal", "1,141,3,43.1,1,2,C,3,P", "'43.1'"}, // shifts every field
        {"latitude", "1,141.3,N43,1,2,C,3,4,P", "'N43'"},
        {"map x", "1,141.3,43.1,1.5,2,C,3,4,P", "'1.5'"},
        {"area code", "1,141.3,43.1,1,2,C,,4,P", "''"},
        {"area index", "1,141.3,43.1,1,2,C,3,4x,P", "'4x'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lines left by an earlier case would spoil both the count of one error line and the check
        // that no success line was written.
        QFile::remove(Path(LogFileName(ltError)));
        QFile::remove(Path(LogFileName(ltInfo)));
        QStringList lines = test::SiteTableLines({{139.7, 35.7}});
        lines << QString::fromUtf8(c.line);
        lines << QStringLiteral("2,135.5,34.7,1,2,C,3,4,P");
        Write(QStringLiteral("SITELIST"), lines);

        // The user sits on the site after the bad line: it is never reached.
        TSiteTables tables(Sources());
        tables.LoadSiteList(TPointF{135.5f, 34.7f});
        // The site before the bad line stays. The nearest site is chosen among those already
        // loaded, hence index 0 although the user stands on the third.
        EXPECT_EQ(tables.SiteList().size(), 1u);
        EXPECT_EQ(tables.UserSiteIndex(), 0);
        const QString errors = LogText(ltError);
        EXPECT_EQ(errors.count(QStringLiteral("\r\n")), 1) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("-TKyoshinLayer.LoadSiteList:")));
        EXPECT_TRUE(errors.contains(QString::fromUtf8(c.shown))) << errors.toStdString();
        EXPECT_FALSE(LogText(ltInfo).contains(QStringLiteral("SiteList loaded")));
    }
}

TEST_F(SiteTablesTest, NearestSiteToTheUser)
{
    struct Case {
        const char *name;
        TPointF user;
        int expected;
    };
    // Sites 1 and 3 share a position; 2 is far north.
    const auto lines
        = test::SiteTableLines({{139.7, 35.7}, {135.5, 34.7}, {141.3, 43.1}, {135.5, 34.7}});
    // A later site replaces the nearest one only if it is strictly closer: the user at 135.5/34.7
    // is at distance zero from sites 1 and 3 and gets 1. However far away the user is, a real
    // index comes back and no "none" value.
    const Case cases[] = {
        {"on a site", TPointF{141.3f, 43.1f}, 2},
        {"near a site", TPointF{139.8f, 35.6f}, 0},
        {"tie keeps the first", TPointF{135.5f, 34.7f}, 1},
        {"far from every site", TPointF{-40.0f, -60.0f}, 0},
    };
    for (const Case &c : cases) {
        TSiteTables tables;
        tables.LoadSiteListLines(lines, TSiteTables::kDefaultBuiltInSiteConfigId, c.user);
        EXPECT_EQ(tables.UserSiteIndex(), c.expected) << c.name;
    }
}

// Frames, labels and log lines keep copies of site names after the tables they came from
// are gone (a newer site list replaces the tables while the window still shows a frame).
TEST_F(SiteTablesTest, SiteNamesOutliveTheirTables)
{
    // Declared outside the block, so the copies are read after the tables and their records have
    // been destroyed. A name that only pointed into the tables would dangle here.
    std::vector<TSiteRec> kept;
    {
        TSiteTables tables;
        tables.LoadSiteListLines(test::SiteTableLines({{139.7, 35.7}, {135.5, 34.7}}),
            TSiteTables::kDefaultBuiltInSiteConfigId, kTokyo);
        for (const auto &site : tables.SiteList())
            kept.push_back(*site);
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].CityName, QStringLiteral("City1"));
    EXPECT_EQ(kept[1].AreaName, QStringLiteral("Pref1"));
    // A copy that is changed gets its own text and leaves the others alone.
    QString changed = kept[0].CityName;
    // QString shares its text between copies until one is written to; append must split off a
    // private copy first, or kept[0] would change as well.
    changed.append(QStringLiteral("町"));
    EXPECT_EQ(changed, QStringLiteral("City0町"));
    EXPECT_EQ(kept[0].CityName, QStringLiteral("City0"));
}

TEST_F(SiteTablesTest, EmptyOrHeaderOnlyTableStaysEmpty)
{
    // Two kinds of nothing: no lines at all, and header lines with no site after them. Both still
    // record the id that was passed in, and neither is an error.
    for (const QStringList &lines : {QStringList{}, test::SiteTableLines({})}) {
        TSiteTables tables;
        tables.LoadSiteListLines(lines, TSiteTables::kDefaultBuiltInSiteConfigId, kTokyo);
        EXPECT_TRUE(tables.SiteList().empty());
        EXPECT_EQ(tables.LoadedSiteConfigId(), TSiteTables::kDefaultBuiltInSiteConfigId);
    }
    EXPECT_TRUE(LogText(ltError).isEmpty());
}

TEST_F(SiteTablesTest, AreaLines)
{
    // The fields are code, name, latitude, longitude and, if there are six, map x and y. Index is
    // the line's position, blank and skipped lines included: the lines kept are 0, 2, 3 and 5, so
    // the list has four records while Index runs to 5.
    Write(QStringLiteral("AREACODE"),
        {
            QStringLiteral("100,石狩地方北部,43.3,141.4,512,117"),
            QString(), // counts for the next line's Index
            QStringLiteral("140,千葉県北東部,35.7,140.6"), // 4 fields: computed position
            QStringLiteral("141,千葉県北西部,35.7,140.0,extra"), // 5 fields: computed too
            QStringLiteral("142,千葉県南部,35.1"), // 3 fields: skipped
            QStringLiteral("140,千葉県北東部,35.7,140.6,1,2"), // repeated code is kept
        });
    TSiteTables tables(Sources());
    tables.LoadAreaCodeList();
    const auto &areas = tables.AreaCodeList();
    ASSERT_EQ(areas.size(), 4u);
    EXPECT_EQ(areas[0].Index, 0);
    EXPECT_EQ(areas[0].AreaCode, 100);
    EXPECT_EQ(areas[0].AreaName, QStringLiteral("石狩地方北部"));
    EXPECT_FLOAT_EQ(areas[0].LatLon.Y, 43.3f);
    EXPECT_FLOAT_EQ(areas[0].LatLon.X, 141.4f);
    EXPECT_EQ(areas[0].MapXY, (TPoint{512, 117}));
    EXPECT_EQ(areas[1].Index, 2);
    // The projection takes X as longitude, so the line's 35.7,140.6 has to be swapped on its way
    // in.
    EXPECT_EQ(areas[1].MapXY, LatLonToMapXY(TPointF{140.6f, 35.7f}));
    EXPECT_EQ(areas[2].Index, 3);
    EXPECT_EQ(areas[2].MapXY, LatLonToMapXY(TPointF{140.0f, 35.7f}));
    EXPECT_EQ(areas[3].Index, 5);
    EXPECT_EQ(areas[3].MapXY, (TPoint{1, 2}));
    EXPECT_TRUE(LogText(ltInfo).contains(QStringLiteral("-AreaCodeList loaded (4)\r\n")));
}

TEST_F(SiteTablesTest, BadAreaLineStopsTheLoad)
{
    Write(QStringLiteral("AREACODE"),
        {QStringLiteral("100,A,43.3,141.4,512,117"), QStringLiteral("10x,B,43.3,141.4,1,2"),
            QStringLiteral("102,C,43.3,141.4,1,2")});
    TSiteTables tables(Sources());
    tables.LoadAreaCodeList();
    EXPECT_EQ(tables.AreaCodeList().size(), 1u);
    EXPECT_TRUE(LogText(ltError).contains(QStringLiteral("-TKyoshinLayer.LoadAreaCodeList:'10x'")));
    EXPECT_FALSE(LogText(ltInfo).contains(QStringLiteral("AreaCodeList loaded")));
}

TEST_F(SiteTablesTest, EmptyResourceLoadsNothingSilently)
{
    // A file of zero bytes, without even a line end, counts as an empty table and not as a read
    // failure.
    test::WriteFile(Path(QStringLiteral("AREACODE")), QByteArray());
    TSiteTables tables(Sources());
    tables.LoadAreaCodeList();
    EXPECT_TRUE(tables.AreaCodeList().empty());
    EXPECT_TRUE(LogText(ltError).isEmpty());
}

TEST_F(SiteTablesTest, BuiltInVersionComesFromTheTablesFirstLine)
{
    struct Case {
        const char *name;
        QString configId; // on the built-in table's first line
        qint64 builtIn;
        qint64 loaded;
        size_t sites;
    };
    // A builder's file of 2024-02-29 with two sites beside a built-in table of one.
    const Case cases[] = {
        {"older built-in table", QStringLiteral("20220301000000"), 20220301000000, 20240229000000,
            2},
        {"same version built in", QStringLiteral("20240229000000"), 20240229000000, 20240229000000,
            1},
        {"newer built-in table", QStringLiteral("20260123000000"), 20260123000000, 20260123000000,
            1},
        {"no version named", QStringLiteral("latest"), TSiteTables::kDefaultBuiltInSiteConfigId,
            20240229000000, 2},
    };
    // The number of sites tells which table was loaded: two for this file, one for the built-in
    // table. The file wins only if its id is greater than the built-in one, so an equal id leaves
    // the built-in table in use.
    Write(QStringLiteral("SiteList_20240229000000.csv"),
        test::SiteTableLines({{139.7, 35.7}, {135.5, 34.7}}));
    for (const Case &c : cases) {
        // Overwrites the table of the case before, while the file beside it stays the same
        // throughout. "latest" names no version, so the default id stands in, and the file is
        // newer than that.
        Write(QStringLiteral("SITELIST"), test::SiteTableLines({{139.7, 35.7}}, c.configId));
        TSiteTables tables(Sources());
        tables.LoadSiteList(kTokyo);
        EXPECT_EQ(tables.BuiltInSiteConfigId(), c.builtIn) << c.name;
        EXPECT_EQ(tables.LoadedSiteConfigId(), c.loaded) << c.name;
        EXPECT_EQ(tables.SiteList().size(), c.sites) << c.name;
    }
}

// The tables compiled into the program: every line loads, positions agree with the
// projection, and every site's area is the area its code names.
TEST_F(SiteTablesTest, BuiltInTablesAgree)
{
    if (!QFile::exists(QStringLiteral(":/SITELIST"))
        || !QFile::exists(QStringLiteral(":/AREACODE")))
        GTEST_SKIP() << "built-in tables are not compiled in";
    const auto siteLines = ReadTableLines(QStringLiteral(":/SITELIST"));
    // More than two lines means at least one site after the two header lines; an assertion, since
    // the lines are used further down.
    ASSERT_TRUE(siteLines && siteLines->size() > 2);
    TSiteTables tables;
    tables.LoadAreaCodeList();
    tables.LoadSiteList(kTokyo);
    EXPECT_TRUE(LogText(ltError).isEmpty()) << LogText(ltError).toStdString();
    // Holds only if no newer file was picked up instead of the built-in table.
    EXPECT_EQ(tables.LoadedSiteConfigId(), SiteConfigIdOfHeader(siteLines->first()));
    ASSERT_EQ(tables.SiteList().size(), static_cast<size_t>(siteLines->size() - 2));
    const auto &areas = tables.AreaCodeList();
    for (size_t i = 0; i < tables.SiteList().size(); ++i) {
        const TSiteRec &site = *tables.SiteList()[i];
        ASSERT_EQ(site.Index, static_cast<int>(i));
        ASSERT_EQ(site.MapXY, LatLonToMapXY(site.LatLon)) << i;
        // AreaIndex is used as a position in the area list, so its range is asserted before the
        // subscript. A failure prints i, the site's position in the list.
        ASSERT_GE(site.AreaIndex, 0) << i;
        ASSERT_LT(site.AreaIndex, static_cast<int>(areas.size())) << i;
        ASSERT_EQ(areas[static_cast<size_t>(site.AreaIndex)].AreaCode, site.AreaCode) << i;
    }
    const QString info = LogText(ltInfo);
    EXPECT_TRUE(
        info.contains(QStringLiteral("SiteList loaded (%1)").arg(tables.SiteList().size())));
    EXPECT_TRUE(info.contains(QStringLiteral("AreaCodeList loaded (%1)").arg(areas.size())));
}

} // namespace
