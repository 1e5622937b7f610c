/*
 * Runs the site list builder against a loopback feed server and a temporary folder, then checks
 * the CSV bytes, memo lines and failure reasons it leaves. One test calls the matching directly on
 * records in memory; the others use the fixture, which sets the folder and hooks before the test
 * sets the feed address and, where it calls Build, the station table. The feed gives latitude
 * first, while TPointF and the CSV put longitude first, so numbers change places between input and
 * expectation. A server that should answer must stay in scope until the Build or load call
 * returns.
 */
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/geodesy.h"
#include "common/globals.h"
#include "common/helpers.h"
#include "monitor/site_tables.h"
#include "sitelist/site_list_builder.h"
#include "local_servers.h"
#include "test_support.h"

namespace tavrio {
namespace {

// A station table in the built-in layout: version line, header, then 17 fields with the
// municipality at 4, area code 6, area index 7, prefecture 8, latitude 11, longitude 12.
QByteArray StationTable(const QStringList &stations)
{
    QByteArray bytes("\xEF\xBB\xBFOrgSpotListVersion,1\r\nCode,Network,Name,JisCode,SpotName,"
                     "JmaName,AreaCode,AreaIndex,Prefecture,AreaName,Suspended,Latitude,"
                     "Longitude,KmoniX,KmoniY,MapXY.X,MapXY.Y\r\n");
    // With no stations the result is still a readable table of two lines, which several tests use
    // to get a build without matches.
    for (const QString &s : stations)
        bytes += s.toUtf8() + "\r\n";
    return bytes;
}

QString StationLine(const QString &city, int areaCode, int areaIndex, const QString &pref,
    const QString &lat, const QString &lon)
{
    // %1 stands twice, so the municipality fills fields 4 and 5 alike. Each single arg call
    // replaces the lowest marker left, which ties the order of the calls to the markers; the last
    // call fills %4 to %6 together, latitude before longitude.
    return QStringLiteral("X001,K-NET,N,0,%1,%1,%2,%3,%4,A,0,%5,%6,0,0,0,0")
        .arg(city)
        .arg(areaCode)
        .arg(areaIndex)
        .arg(pref, lat, lon);
}

class SiteListBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_builder.SetOutputFolder(m_dir.path());
        TSiteListBuilder::THooks hooks;
        // The hooks capture the fixture, so what the builder reports during a build collects in
        // m_memo and m_lastMissCount for the test to compare afterwards.
        hooks.AddMemoLine = [this](const QString &line) { m_memo.append(line); };
        hooks.SetMissCount = [this](int misses) { m_lastMissCount = misses; };
        m_builder.SetHooks(hooks);
    }
    QString WriteStations(const QStringList &stations)
    {
        // The name is fixed, so a second call in the same test overwrites the first table. It does
        // not fit the SiteList_*.csv pattern and therefore never counts as builder output in
        // CsvFiles.
        const QString path = m_dir.filePath(QStringLiteral("stations.csv"));
        test::WriteFile(path, StationTable(stations));
        return path;
    }
    QStringList CsvFiles() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral("SiteList_*.csv")}, QDir::Files);
    }

    // Declared before the builder and so destroyed after it; the folder and all files in it are
    // removed only once the builder is gone.
    QTemporaryDir m_dir;
    TSiteListBuilder m_builder;
    QStringList m_memo;
    int m_lastMissCount = 0;
};

TEST(SiteListMatch, OneDecimalPositionsDecide)
{
    TSiteList stations;
    auto add = [&](float lon, float lat, const QString &city) {
        auto s = std::make_unique<TSiteRec>();
        s->LatLon = {lon, lat};
        s->CityName = city;
        s->AreaCode = 201;
        s->AreaIndex = 17;
        s->AreaName = QStringLiteral("宮城県");
        stations.push_back(std::move(s));
    };
    // Both stations round to 140.1, 38.4, so they compete for the same sites and only table order
    // can decide between them.
    add(140.1f, 38.4f, QStringLiteral("first"));
    add(140.12f, 38.41f, QStringLiteral("second at the same rounded place"));

    struct Case {
        const char *name;
        float lon, lat;
        bool found;
    };
    const Case cases[] = {
        {"both round down onto the station", 140.14f, 38.43f, true},
        {"exact station position", 140.1f, 38.4f, true},
        {"longitude rounds up to 140.2", 140.16f, 38.43f, false},
        {"latitude rounds up to 38.5", 140.1f, 38.46f, false},
        {"longitude and latitude swapped", 38.4f, 140.1f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSiteRec site;
        // The index 42 is a marker: matching must fill in station data without touching the site's
        // own index or position.
        InitSiteRec(site, 42);
        site.LatLon = {c.lon, c.lat};
        EXPECT_EQ(TSiteListBuilder::MatchSite(site, stations), c.found);
        EXPECT_EQ(site.Index, 42);
        EXPECT_FLOAT_EQ(site.LatLon.X, c.lon);
        if (c.found) {
            // The first station in table order wins; the map position is the site's own.
            EXPECT_EQ(site.CityName, QStringLiteral("first"));
            EXPECT_EQ(site.AreaCode, 201);
            EXPECT_EQ(site.AreaIndex, 17);
            EXPECT_EQ(site.AreaName, QStringLiteral("宮城県"));
            // For the first case this projects 140.14, 38.43, not the station's 140.1, 38.4, so a
            // map position copied from the station or taken from the rounded values could show up
            // here.
            const TPoint expected = LatLonToMapXY(TPointF{c.lon, c.lat});
            EXPECT_EQ(site.MapXY.X, expected.X);
            EXPECT_EQ(site.MapXY.Y, expected.Y);
        } else {
            // A site without a station keeps its initial state, and the same empty name and zero
            // map position later appear in its CSV row.
            EXPECT_TRUE(site.CityName.isEmpty());
            EXPECT_EQ(site.MapXY.X, 0);
            EXPECT_EQ(site.MapXY.Y, 0);
        }
    }
}

TEST_F(SiteListBuilderTest, BuildsFileNamedAfterTheIdWithBomAndCrLf)
{
    // The id as a JSON number; 140.16 has no station and must not end the matching.
    test::TFeedListServer server(
        R"({"siteConfigId":20260123000000,"items":[[38.43,140.14],[38.43,140.16],[35.3,136.8]]})");
    m_builder.SetSiteListUrl(server.Url());
    // The second station rounds from 35.2974, 136.7505 to 35.3, 136.8 and so meets the third feed
    // item, though the raw numbers differ. The first item, 38.43, 140.14, meets 38.4, 140.1 in the
    // same way.
    m_builder.SetStationResource(WriteStations({
        StationLine(QStringLiteral("仙台市青葉区"), 201, 17, QStringLiteral("宮城県"),
            QStringLiteral("38.4"), QStringLiteral("140.1")),
        StationLine(QStringLiteral("一宮市"), 451, 106, QStringLiteral("愛知県"),
            QStringLiteral("35.2974"), QStringLiteral("136.7505")),
    }));

    const QString path = m_builder.Build();

    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("SiteList_20260123000000.csv"));
    const QByteArray bytes = test::ReadFile(path);
    // Computed from the feed's full position, although the row prints it with one decimal as
    // 140.1,38.4. Using the printed numbers here could give another map point.
    const TPoint map0 = LatLonToMapXY(TPointF{140.14f, 38.43f});
    const TPoint map2 = LatLonToMapXY(TPointF{136.8f, 35.3f});
    const QByteArray expected
        = "\xEF\xBB\xBF"
          "SiteConfigId,20260123000000\r\n"
          "Index,LatLon.X,LatLon.Y,MapXY.X,MapXY.Y,CityName,AreaCode,AreaIndex,Prefecture\r\n"
        + QStringLiteral("0,140.1,38.4,%1,%2,仙台市青葉区,201,17,宮城県\r\n")
              .arg(map0.X)
              .arg(map0.Y)
              .toUtf8()
        + "1,140.2,38.4,0,0,,0,0,\r\n"
        + QStringLiteral("2,136.8,35.3,%1,%2,一宮市,451,106,愛知県\r\n")
              .arg(map2.X)
              .arg(map2.Y)
              .toUtf8();
    // Comparing whole files as bytes also pins the byte order mark, the line ends, the final line
    // break and the empty fields of the unmatched row.
    EXPECT_EQ(bytes, expected);

    EXPECT_EQ(m_lastMissCount, 1);
    // The order shows the phases of Build: feed list, station table, matching, saving. The
    // unmatched site adds its own line, index and rounded position, between the start of matching
    // and the start of saving.
    const QStringList expectedMemo = {
        QStringLiteral("loading YahooSiteList ..."),
        QStringLiteral("SiteConfigId 20260123000000"),
        QStringLiteral("YahooSiteList.Count= 3"),
        QStringLiteral("loading KyoshinSiteList ..."),
        QStringLiteral("KyoshinSiteList.Count= 2"),
        QStringLiteral("Creating a new YahooSiteList ..."),
        QStringLiteral("1:140.2,38.4"),
        QStringLiteral("Saving a new YahooSiteList ..."),
        QStringLiteral("Saved as ") + QDir::toNativeSeparators(path),
    };
    EXPECT_EQ(m_memo, expectedMemo);
}

TEST_F(SiteListBuilderTest, IdAsTextAndPositionsAsTextAreRead)
{
    test::TFeedListServer server(R"({"siteConfigId":"20250101000000","items":[["38.4","140.1"]]})");
    m_builder.SetSiteListUrl(server.Url());
    m_builder.SetStationResource(WriteStations({}));
    const QString path = m_builder.Build();
    ASSERT_FALSE(path.isEmpty());
    // The id is far beyond 32 bits, so it has to be carried as a 64-bit number from the JSON text
    // to the file name.
    EXPECT_EQ(m_builder.NewSiteConfigId(), 20250101000000);
    // The line breaks on both sides make this match a complete row, not a part of a longer one.
    EXPECT_TRUE(test::ReadFile(path).contains("\r\n0,140.1,38.4,0,0,,0,0,\r\n"));
}

// Nothing is written when there is nothing trustworthy to write; the memo keeps the
// loading lines only.
TEST_F(SiteListBuilderTest, UnusableFeedListWritesNothing)
{
    struct Case {
        const char *name;
        std::string body;
        int status;
        const char *reason; // the start of LastFailureReason
    };
    // The two HTTP errors also have an empty body, yet the expected reason is the status; the
    // status must be judged before the content. An id given as text is fine only if it reads as a
    // number.
    const Case cases[] = {
        {"server error", "", 500, "HTTP 500"},
        {"not found", "", 404, "HTTP 404"},
        {"empty body", "", 200, "the answer is empty"},
        {"not JSON", "<html>maintenance</html>", 200, "the answer is not JSON"},
        {"JSON array, not an object", "[1,2]", 200, "the site list is not a JSON object"},
        {"no id", R"({"items":[[38.4,140.1]]})", 200, "the site list has no usable siteConfigId"},
        {"id text that is not a number", R"({"siteConfigId":"new","items":[[38.4,140.1]]})", 200,
            "the site list has no usable siteConfigId"},
        {"no sites", R"({"siteConfigId":20260123000000,"items":[]})", 200,
            "the site list has no sites"},
    };
    // The station table is present and readable, so the feed list alone can make these builds
    // fail.
    m_builder.SetStationResource(WriteStations({}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One builder serves all cases, so the memo must start empty each time for the exact
        // comparison below.
        m_memo.clear();
        test::TFeedListServer server(c.body, c.status);
        m_builder.SetSiteListUrl(server.Url());
        EXPECT_TRUE(m_builder.Build().isEmpty());
        EXPECT_EQ(m_builder.YahooList(), nullptr);
        EXPECT_FALSE(m_memo.contains(QStringLiteral("Saved as "), Qt::CaseSensitive));
        // The memo says why and goes no further.
        EXPECT_EQ(m_memo,
            (QStringList{QStringLiteral("loading YahooSiteList ..."),
                QStringLiteral("YahooSiteList not loaded: ") + m_builder.LastFailureReason()}));
        // Download covers more than the transfer: an answer that arrives but cannot be used as a
        // site list ends with the same failure kind, and only the reason tells them apart.
        EXPECT_EQ(m_builder.LastFailure(), TSiteListBuilder::TBuildFailure::Download);
        EXPECT_TRUE(m_builder.LastFailureReason().startsWith(QString::fromLatin1(c.reason)))
            << m_builder.LastFailureReason().toStdString();
        EXPECT_TRUE(m_builder.FailureMessage().contains(m_builder.LastFailureReason()));
    }
    EXPECT_TRUE(CsvFiles().isEmpty()) << CsvFiles().join(u' ').toStdString();
}

TEST_F(SiteListBuilderTest, NoServerAtAllWritesNothing)
{
    // A server is started just to obtain a free port and is destroyed at the end of the inner
    // block, so nothing listens there when Build connects.
    int port = 0;
    {
        test::TFeedListServer gone("");
        port = gone.Port();
    }
    m_builder.SetSiteListUrl(
        QStringLiteral("http://127.0.0.1:%1/SiteList/sitelist.json").arg(port));
    m_builder.SetStationResource(WriteStations({}));
    EXPECT_TRUE(m_builder.Build().isEmpty());
    EXPECT_TRUE(CsvFiles().isEmpty());
}

TEST_F(SiteListBuilderTest, BadEntryKeepsTheSitesBeforeIt)
{
    // Not a pair; a position no float holds (never converted); one given as text of such.
    for (const char *bad : {R"("oops")", "[1e300,130.0]", R"(["33.0","-1e39"])"}) {
        SCOPED_TRACE(bad);
        test::TFeedListServer server(
            std::string(R"({"siteConfigId":20260123000000,"items":[[38.4,140.1],[35.3,136.8],)")
            + bad + ",[33.0,130.0]]}");
        m_builder.SetSiteListUrl(server.Url());
        // Calls the loading step alone, so neither a station table nor an output file is involved.
        auto sites = m_builder.LoadYahooSiteList();
        ASSERT_NE(sites, nullptr);
        // The bad third entry ends the reading: the two sites before it stay, and the good entry
        // 33.0, 130.0 after it is dropped as well. A float ends near 3.4e38, which both 1e300 and
        // -1e39 exceed.
        ASSERT_EQ(sites->size(), 2u);
        EXPECT_EQ((*sites)[1]->Index, 1);
        EXPECT_FLOAT_EQ((*sites)[1]->LatLon.X, 136.8f);
        EXPECT_FLOAT_EQ((*sites)[1]->LatLon.Y, 35.3f);
    }
}

TEST_F(SiteListBuilderTest, MissingStationTableLeavesEverySiteUnmatched)
{
    test::TFeedListServer server(
        R"({"siteConfigId":20260123000000,"items":[[38.4,140.1],[35.3,136.8]]})");
    m_builder.SetSiteListUrl(server.Url());
    m_builder.SetStationResource(m_dir.filePath(QStringLiteral("no-such-table.csv")));
    const QString path = m_builder.Build();
    ASSERT_FALSE(path.isEmpty());
    // A null station list marks a table that could not be loaded. Build does not treat that as a
    // failure and still writes each site with its position.
    EXPECT_EQ(m_builder.NiedList(), nullptr);
    const QStringList lines = QString::fromUtf8(test::ReadFile(path)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(2), QStringLiteral("0,140.1,38.4,0,0,,0,0,"));
    EXPECT_EQ(lines.value(3), QStringLiteral("1,136.8,35.3,0,0,,0,0,"));
}

TEST_F(SiteListBuilderTest, StopDuringMatchingStillWritesTheRestUnmatched)
{
    // 40 sites, all at a station's position; Stop arrives at the first event pump.
    QString items;
    // The first item gets an empty prefix and the others a comma, which keeps the array valid
    // JSON.
    for (int i = 0; i < 40; ++i)
        items += QStringLiteral("%1[38.4,140.1]").arg(i ? QStringLiteral(",") : QString());
    test::TFeedListServer server((QStringLiteral(R"({"siteConfigId":20260123000000,"items":[)")
        + items + QStringLiteral("]}"))
                                     .toStdString());
    m_builder.SetSiteListUrl(server.Url());
    m_builder.SetStationResource(WriteStations({StationLine(QStringLiteral("仙台市青葉区"), 201, 17,
        QStringLiteral("宮城県"), QStringLiteral("38.4"), QStringLiteral("140.1"))}));
    TSiteListBuilder::THooks hooks;
    // Cancel is called from inside Build, on the same thread, the way a button click handled
    // during the event pump would arrive.
    hooks.ProcessEvents = [this] { m_builder.Cancel(); };
    m_builder.SetHooks(hooks);

    const QString path = m_builder.Build();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(m_builder.MatchingCancelled());
    // Skipping empty parts drops the piece after the last line break, so the count is exactly two
    // head lines plus 40 sites.
    const QStringList lines
        = QString::fromUtf8(test::ReadFile(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 + 40);
    for (int i = 0; i < 40; ++i) {
        // The first pump comes after kEventPumpInterval sites, so those with a lower index are
        // matched and the rest are not. The interval must stay below 40 for this loop to see both
        // outcomes.
        const bool matched = i < TSiteListBuilder::kEventPumpInterval;
        EXPECT_EQ(lines[2 + i].contains(QStringLiteral("仙台市青葉区")), matched) << i;
        EXPECT_EQ(lines[2 + i].startsWith(QString::number(i) + u','), true) << i;
    }
}

TEST_F(SiteListBuilderTest, WrittenFileIsTheOneTheMonitorLoadsNextTime)
{
    test::TFeedListServer server(
        R"({"siteConfigId":20260123000000,"items":[[38.4,140.1],[35.3,136.8]]})");
    m_builder.SetSiteListUrl(server.Url());
    m_builder.SetStationResource(WriteStations({StationLine(QStringLiteral("仙台市青葉区"), 201, 17,
        QStringLiteral("宮城県"), QStringLiteral("38.4"), QStringLiteral("140.1"))}));
    // An older builder file beside it must lose to the new one.
    test::WriteFile(m_dir.filePath(QStringLiteral("SiteList_20250101000000.csv")),
        "SiteConfigId,20250101000000\r\nheader\r\n0,1.0,1.0,0,0,x,0,0,y\r\n");
    ASSERT_FALSE(m_builder.Build().isEmpty());

    TSiteTableSources sources;
    sources.SiteListFolder = m_dir.path();
    TSiteTables tables(sources);
    tables.LoadAreaCodeList();
    tables.LoadSiteList(TPointF{140.87f, 38.26f});
    // Of the ids 20260123000000 and 20250101000000 in the folder the larger is loaded. The older
    // file holds a single site, so the count of two below confirms the choice.
    EXPECT_EQ(tables.LoadedSiteConfigId(), 20260123000000);
    ASSERT_EQ(tables.SiteList().size(), 2u);
    EXPECT_EQ(tables.SiteList()[0]->CityName, QStringLiteral("仙台市青葉区"));
    EXPECT_EQ(tables.SiteList()[0]->AreaIndex, 17);
    EXPECT_EQ(tables.SiteList()[1]->CityName, QString());
    EXPECT_FLOAT_EQ(tables.SiteList()[1]->LatLon.X, 136.8f);
}

TEST_F(SiteListBuilderTest, SaveReplacesAFileOfTheSameName)
{
    test::TFeedListServer server(R"({"siteConfigId":20260123000000,"items":[[38.4,140.1]]})");
    m_builder.SetSiteListUrl(server.Url());
    m_builder.SetStationResource(WriteStations({}));
    const QString target = m_dir.filePath(QStringLiteral("SiteList_20260123000000.csv"));
    // The old content is much longer than the new, so a save that overwrote only the beginning
    // would leave a tail of x bytes. The new file needs 136 bytes: 3 for the mark, 29 for the id
    // line, 80 for the header and 24 for the site.
    test::WriteFile(target, QByteArray(100000, 'x'));
    ASSERT_FALSE(m_builder.Build().isEmpty());
    EXPECT_TRUE(test::ReadFile(target).startsWith("\xEF\xBB\xBFSiteConfigId,20260123000000\r\n"));
    EXPECT_LT(test::ReadFile(target).size(), 200);
}

TEST_F(SiteListBuilderTest, UnwritableFolderReportsNoPath)
{
    test::TFeedListServer server(R"({"siteConfigId":20260123000000,"items":[[38.4,140.1]]})");
    m_builder.SetSiteListUrl(server.Url());
    m_builder.SetStationResource(WriteStations({}));
    // Replaces the folder from SetUp with one whose parent does not exist either; the builder is
    // expected to report this, not to create the folders.
    m_builder.SetOutputFolder(m_dir.filePath(QStringLiteral("missing/folder")));
    EXPECT_TRUE(m_builder.Build().isEmpty());
    for (const QString &line : m_memo)
        EXPECT_FALSE(line.startsWith(QStringLiteral("Saved as"))) << line.toStdString();
    // The download worked here, so the failure kind must be Save, and the reason starts with the
    // full path of the file that could not be written.
    EXPECT_EQ(m_builder.LastFailure(), TSiteListBuilder::TBuildFailure::Save);
    EXPECT_TRUE(m_builder.LastFailureReason().startsWith(QDir::toNativeSeparators(
        m_dir.filePath(QStringLiteral("missing/folder/SiteList_20260123000000.csv")))));
    EXPECT_EQ(m_memo.last(), QStringLiteral("Not saved: ") + m_builder.LastFailureReason());
}

} // namespace
} // namespace tavrio
