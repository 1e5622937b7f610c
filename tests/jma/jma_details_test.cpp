// Reading detail documents: comments, the intensity tree and the page's texts, with
// small documents of our own and the real ones.

#include <gtest/gtest.h>

#include <QDir>

#include "common/date_time.h"
#include "common/geodesy.h"
#include "jma/jma_details.h"
#include "jma/jma_details_content.h"
#include "jma/jma_details_loader.h"
#include "jma/jma_list.h"
#include "jma/jma_map_renderer.h"
#include "jma_fixtures.h"
#include "maps/map_layer.h"
#include "test_support.h"

namespace tavrio {
namespace {

// One document with a gap at each level of the tree: a station without a position, one without a
// name, a city without a name, an area whose code is no number, a prefecture without a name, and
// one whose Area is a string. The counts in the tree test depend on these gaps, so a change here
// has to be followed there.
const QByteArray kSmallDoc = R"({"Head":{"Headline":{"Text":"見出し"}},
 "Body":{"Earthquake":{"Hypocenter":{"Area":{"DetailedName":"詳細名"}}},
  "Comments":{"ForecastComment":{"Text":"予報"},"VarComment":{"Text":"付加"},"FreeFormComment":"自由"},
  "Intensity":{"Observation":{"Pref":[
   {"Name":"熊本県","Area":[{"Name":"熊本県熊本","MaxInt":"7","Code":"741","City":[
     {"Name":"宇城市","MaxInt":"7","IntensityStation":[
       {"Name":"宇城市豊野町＊","Int":"7","latlon":{"lat":32.64,"lon":130.75}},
       {"Name":"位置なし","Int":"5-"},
       {"Int":"1"}]},
     {"MaxInt":"3","IntensityStation":[{"Name":"消える","Int":"3"}]}]},
    {"Name":"熊本県阿蘇","MaxInt":"5+","Code":"abc"}]},
   {"Code":"99"},
   {"Name":"大分県","Area":"not an array"}]}}}})";

TEST(JmaDetails, CommentsIntensityAndDetailedName)
{
    TJmaRec rec;
    rec.ReportType = rtNormal;
    ASSERT_TRUE(GetDetailsFromText(rec, kSmallDoc));
    EXPECT_EQ(rec.Comments[0], QStringLiteral("予報"));
    EXPECT_EQ(rec.Comments[1], QStringLiteral("付加"));
    EXPECT_EQ(rec.Comments[2], QStringLiteral("自由"));
    // The headline goes into the last slot although it comes first in the document; slots 0 to 2
    // hold the forecast, additional and free-form comments.
    EXPECT_EQ(rec.Comments[3], QStringLiteral("見出し"));
    EXPECT_EQ(rec.DetailedName, QStringLiteral("詳細名"));
    // The record keeps the Pref array as JSON text, and JsonToTreeview parses it later, so a tree
    // can be built from the record alone.
    EXPECT_TRUE(rec.Intensity.startsWith(u'['));

    TJmaRec others;
    others.ReportType = rtOthers;
    // A stale value is planted so that the check below proves this report type clears the
    // intensity instead of leaving the former one in place.
    others.Intensity = QStringLiteral("old");
    ASSERT_TRUE(GetDetailsFromText(others, R"({"Head":{"Headline":{"Text":"h"}},
        "Body":{"EarthquakeInfo":{"InfoKind":"k","Text":"t","Appendix":"a"}}})"));
    EXPECT_EQ(others.Comments,
        (std::array<QString, 4>{
            QStringLiteral("k"), QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("h")}));
    EXPECT_TRUE(others.Intensity.isEmpty());
}

TEST(JmaDetails, RefusesWhatIsNotAnObjectAndKeepsTheRecord)
{
    // Empty input, an array, a truncated object and a bare string: valid JSON is not enough, the
    // top level has to be an object.
    const QByteArray cases[] = {"", "[1,2]", "{\"Head\":", "\"text\""};
    for (const QByteArray &body : cases) {
        TJmaRec rec;
        rec.Comments[0] = QStringLiteral("kept");
        QString error;
        EXPECT_FALSE(GetDetailsFromText(rec, body, &error)) << body.toStdString();
        EXPECT_FALSE(error.isEmpty());
        // The check on the old comment shows that a refused document does not leave the record
        // half overwritten.
        EXPECT_EQ(rec.Comments[0], QStringLiteral("kept"));
    }
}

TEST(JmaDetails, TreeLevelsImagesAndTags)
{
    TJmaRec rec;
    ASSERT_TRUE(GetDetailsFromText(rec, kSmallDoc));
    const std::vector<TJmaTreeItem> tree = JsonToTreeview(rec.Intensity);
    ASSERT_EQ(tree.size(), 2u) << "a prefecture without a name is skipped";
    const TJmaTreeItem &pref = tree[0];
    EXPECT_EQ(pref.Text, QStringLiteral("熊本県"));
    ASSERT_EQ(pref.Children.size(), 2u);
    const TJmaTreeItem &area = pref.Children[0];
    EXPECT_EQ(area.Level, 2);
    // The image follows the intensity text: in this tree "7" gives 11, "5+" gives 8 and "5-" gives
    // 7.
    EXPECT_EQ(area.ImageIndex, 11);
    // For an area the tag carries the numeric code, which ShindoListFromTree hands on as AreaCode
    // below.
    EXPECT_EQ(area.Tag, 741);
    EXPECT_EQ(pref.Children[1].Tag, 0) << "a code that is no number";
    EXPECT_EQ(pref.Children[1].ImageIndex, 8);
    ASSERT_EQ(area.Children.size(), 1u) << "the city without a name goes with its stations";
    const TJmaTreeItem &city = area.Children[0];
    // The city has three stations in the document; the one without a name is dropped, while the
    // one without a position stays with an empty TagString.
    ASSERT_EQ(city.Children.size(), 2u);
    // Latitude comes first here, the reverse of TPointF, where X is the longitude.
    EXPECT_EQ(city.Children[0].TagString, QStringLiteral("32.64,130.75"));
    EXPECT_EQ(city.Children[0].Level, 4);
    EXPECT_TRUE(city.Children[1].TagString.isEmpty());
    EXPECT_EQ(city.Children[1].ImageIndex, 7);
    // An Area that is not an array costs the prefecture its children but not its own place in the
    // tree.
    EXPECT_TRUE(tree[1].Children.empty());

    const std::vector<TShindListRec> marks = ShindoListFromTree(tree);
    // There is one mark per area, not per city or station. The area whose code could not be read
    // counts as well, which makes two.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].AreaCode, 741);
    EXPECT_EQ(marks[0].Caption, QStringLiteral("熊本県熊本"));

    // Empty text, an object at the top and an array without a single object all end in an empty
    // tree rather than a failure.
    EXPECT_TRUE(JsonToTreeview(QString()).empty());
    EXPECT_TRUE(JsonToTreeview(QStringLiteral("{\"a\":1}")).empty());
    EXPECT_TRUE(JsonToTreeview(QStringLiteral("[1, \"x\", null]")).empty());
}

TEST(JmaDetails, TreeNumbersOutOfRangeAreLeftOutAndNamedOnce)
{
    const test::TScopedAppFolder folder;
    // Three values are too large on purpose: MaxInt 1e300 as a JSON number, Code 99999999999,
    // which is above the int limit of 2147483647, and a station's Int "-1e999" as text. The second
    // area is sound, to show that the damage stays where it is.
    const QString intensity = QStringLiteral(R"([{"Name":"熊本県","Area":[
        {"Name":"熊本県熊本","MaxInt":1e300,"Code":99999999999,"City":[
          {"Name":"宇城市","MaxInt":"7","IntensityStation":[{"Name":"豊野","Int":"-1e999"}]}]},
        {"Name":"熊本県阿蘇","MaxInt":"5+","Code":"742"}]}])");
    const std::vector<TJmaTreeItem> tree = JsonToTreeview(intensity);
    ASSERT_EQ(tree.size(), 1u);
    ASSERT_EQ(tree[0].Children.size(), 2u);
    const TJmaTreeItem &area = tree[0].Children[0];
    EXPECT_EQ(area.Tag, 0);
    // An intensity out of range gets the same image as an empty one, so the expected index is
    // computed from an empty string instead of being written as a number.
    EXPECT_EQ(area.ImageIndex, ShindoToIndex(ShindoStrToSingle(QString())));
    EXPECT_EQ(area.Children[0].ImageIndex, 11);
    EXPECT_EQ(area.Children[0].Children[0].ImageIndex, area.ImageIndex);
    EXPECT_EQ(tree[0].Children[1].Tag, 742);
    const QString log = test::ErrorLogText();
    // All three problems share a single log entry: the routine's name occurs once, and the lines
    // below find each problem in that same log.
    EXPECT_EQ(log.count(QStringLiteral("TJmaDetailsForm.JsonToTreeview")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("熊本県熊本 MaxInt is out of range")));
    EXPECT_TRUE(log.contains(QStringLiteral("熊本県熊本 Code is out of range")));
    EXPECT_TRUE(log.contains(QStringLiteral("豊野 Int is out of range")));
}

TEST(JmaDetails, GridRows)
{
    TJmaRec rec;
    rec.ReportType = rtNormal;
    rec.OriginTime = EncodeDateTime(2024, 1, 1, 16, 10);
    rec.EpicenterName = QStringLiteral("チリ中部沿岸");
    rec.EpicenterCode = 985;
    // Longitude comes first. The signs turn into letters in the grid, so -33.9 becomes 33.9S and
    // -70.6 becomes 70.6W.
    rec.Epicenter = {-70.6f, -33.9f};
    rec.Depth = QStringLiteral("30km");
    // Zero stands for an unknown magnitude and is shown as "-". With no maximum intensity either,
    // only the two separating spaces follow it.
    rec.Magnitude = 0.0f;
    EXPECT_EQ(DetailsGridValues(rec),
        (std::array<QString, 4>{QStringLiteral("2024-01-01 16:10"),
            QStringLiteral("チリ中部沿岸 (985)"), QStringLiteral("33.9S 70.6W 30km"),
            QStringLiteral("-  ")}));

    rec.Magnitude = 4.5f;
    rec.MaxIntesity = QStringLiteral("3");
    rec.DetailedName = QStringLiteral("詳細");
    rec.Epicenter = {140.6f, 35.7f};
    const auto rows = DetailsGridValues(rec);
    // A detailed name takes the place of the code in the brackets, so 985 is no longer shown
    // although it is still set.
    EXPECT_EQ(rows[1], QStringLiteral("チリ中部沿岸 (詳細)"));
    EXPECT_EQ(rows[2], QStringLiteral("35.7N 140.6E 30km"));
    EXPECT_EQ(rows[3], QStringLiteral("M4.5   最大 3"));

    // 震度速報: no epicentre, only the depth text; a code below 1 shows the name alone.
    TJmaRec bulletin;
    bulletin.ReportType = rtIntensityOnly;
    bulletin.EpicenterName = QStringLiteral("東京都");
    bulletin.OriginTime = EncodeDateTime(2024, 1, 1, 16, 10);
    EXPECT_EQ(DetailsGridValues(bulletin)[1], QStringLiteral("東京都"));
    EXPECT_EQ(DetailsGridValues(bulletin)[2], QString());

    TJmaRec others;
    others.ReportType = rtOthers;
    others.ReportTime = EncodeDateTime(2025, 1, 13, 21, 55);
    others.OriginTime = EncodeDateTime(2025, 1, 13, 21, 55);
    // The place is filled in to prove that this report type ignores it: only the first row has
    // text, and the date uses slashes, not hyphens.
    others.EpicenterName = QStringLiteral("x");
    EXPECT_EQ(DetailsGridValues(others),
        (std::array<QString, 4>{
            QStringLiteral("2025/01/13 21:55"), QString(), QString(), QString()}));
    EXPECT_FALSE(DetailsOverlayText(others).Visible);
}

TEST(JmaDetails, TextPageAndOverlay)
{
    TJmaRec rec;
    // Each filled slot has its own text, so the result shows which slots were used and in what
    // order.
    rec.Comments = {QStringLiteral("c0"), QStringLiteral("c1"), QString(), QStringLiteral("c3")};
    rec.ReportType = rtEpicenterChanged;
    // An epicentre update shows the headline (slot 3), a blank line and then slot 1. The teleseism
    // below takes slot 2 as its second part instead.
    EXPECT_EQ(DetailsMemoText(rec), QStringLiteral("c3\n\nc1"));
    rec.ReportType = rtTeleseism;
    rec.Comments[2] = QStringLiteral("free");
    EXPECT_EQ(DetailsMemoText(rec), QStringLiteral("c3\n\nfree"));
    rec.Comments[3].clear();
    // With the headline gone the blank line goes too, so the text does not start with empty lines.
    EXPECT_EQ(DetailsMemoText(rec), QStringLiteral("free"));
    rec.ReportType = rtNormal;
    // A normal report has no text page, even with comments present; its details are shown as a
    // tree.
    EXPECT_EQ(DetailsMemoText(rec), QString());

    rec.OriginTime = EncodeDateTime(2026, 7, 28, 16, 27);
    rec.EpicenterName = QStringLiteral("熊本県熊本地方");
    TJmaOverlayText overlay = DetailsOverlayText(rec);
    EXPECT_TRUE(overlay.Visible);
    EXPECT_EQ(overlay.Time, QStringLiteral("2026/07/28 16:27"));
    EXPECT_EQ(overlay.Place, QStringLiteral("熊本県熊本地方"));
    rec.DetailedName = QStringLiteral("詳細");
    // The overlay puts the detailed name in full-width brackets, while the grid uses plain ones.
    EXPECT_EQ(DetailsOverlayText(rec).Place, QStringLiteral("熊本県熊本地方（詳細）"));
    // An origin time of 0.0 means that no time is known, and the overlay is then hidden even
    // though the place is set.
    rec.OriginTime = 0.0;
    EXPECT_FALSE(DetailsOverlayText(rec).Visible);
}

// ---- the real documents ------------------------------------------------------------

struct TRealDoc {
    // Expected number of tree nodes on each level for one sample. File is both the sample's name
    // and the Json field of its record.
    const char *File;
    TReportType Type;
    int Prefectures;
    int Areas;
    int Cities;
    int Stations;
};

// The VXSE51 bulletins stop at areas, so their cities and stations are 0. The VXSE61 update has no
// intensity at all, and its four zeros go with the text page instead of the tree. Entry 5, with
// 1248 stations, is also used by the loader test.
const TRealDoc kRealDocs[] = {
    {"20260728162848_20260728162718_VXSE51_0.json", rtIntensityOnly, 7, 14, 0, 0},
    {"20260728162903_20260728162718_VXSE51_0.json", rtIntensityOnly, 10, 32, 0, 0},
    {"20260728163003_20260728162718_VXSE51_0.json", rtIntensityOnly, 13, 37, 0, 0},
    {"20260728163103_20260728162718_VXSE51_0.json", rtIntensityOnly, 14, 41, 0, 0},
    {"20260728163148_20260728162718_VXSE5k_1.json", rtNormal, 19, 60, 416, 1058},
    {"20260728163528_20260728162718_VXSE5k_2.json", rtNormal, 26, 72, 555, 1248},
    {"20260728203023_20260728162718_VXSE61_0.json", rtEpicenterChanged, 0, 0, 0, 0},
};

TJmaRec RealRecord(const TRealDoc &doc)
{
    // Fills in what the report list would have supplied before the details are read. A bulletin
    // gets a prefecture and no epicentre, the other types a region and a point.
    TJmaRec rec;
    rec.ReportType = doc.Type;
    rec.Json = QString::fromLatin1(doc.File);
    rec.OriginTime = EncodeDateTime(2026, 7, 28, 16, 27);
    rec.EpicenterName
        = doc.Type == rtIntensityOnly ? QStringLiteral("熊本県") : QStringLiteral("熊本県熊本地方");
    rec.Epicenter = doc.Type == rtIntensityOnly ? TPointF{} : TPointF{130.7f, 32.6f};
    return rec;
}

TEST(JmaRealDetails, EveryDocumentBuildsItsTreeAndMap)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    test::TScopedAppFolder folder;
    TMapLayer layer;
    // Has to run before the assets are made, because it fills the ShindoMapBitmap they are built
    // from.
    layer.DrawShindoMap();
    const TJmaDrawAssets assets = MakeJmaDrawAssets(ShindoMapBitmap, QImage());
    for (const TRealDoc &doc : kRealDocs) {
        SCOPED_TRACE(doc.File);
        TJmaRec rec = RealRecord(doc);
        ASSERT_TRUE(GetDetailsFromText(
            rec, test::ReadFile(test::JmaSampleDir() + u'/' + QString::fromLatin1(doc.File))));
        const TJmaDetailsContent content = BuildDetailsContent(rec, assets, QSize(320, 160));
        const TJmaTreeCounts counts = CountTree(content.Tree);
        EXPECT_EQ(counts.Prefectures, doc.Prefectures);
        EXPECT_EQ(counts.Areas, doc.Areas);
        EXPECT_EQ(counts.Cities, doc.Cities);
        EXPECT_EQ(counts.Stations, doc.Stations);
        ASSERT_FALSE(content.Map.isNull());
        // Only the proportion is compared: 320 by 160 asks for 2.0, and the tolerance leaves room
        // for rounding to whole pixels.
        EXPECT_NEAR(static_cast<double>(content.Map.width()) / content.Map.height(), 2.0, 0.05);
        EXPECT_TRUE(content.Overlay.Visible);
        if (doc.Type == rtEpicenterChanged) {
            EXPECT_FALSE(content.ShowTree);
            EXPECT_EQ(content.Memo,
                QStringLiteral(
                    "令和　８年　７月２８日２０時３０分をもって、地震の発生場所と規模を更新します。"
                    "\n\n"
                    "度単位の震源要素は、津波情報等を引き続き発表する場合に使用されます。"));
        } else {
            EXPECT_TRUE(content.ShowTree);
            EXPECT_EQ(content.Caption, rec.Comments[0]);
        }
    }
    // Checked once after the loop, so a problem logged for any one of the samples fails the test.
    EXPECT_TRUE(test::ErrorLogText().isEmpty()) << test::ErrorLogText().toStdString();
}

TEST(JmaRealDetails, LoaderFetchesOnItsWorkerAndHandsOverReadyContent)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    const TRealDoc &doc = kRealDocs[5];
    test::TJmaTestServer server;
    const std::string path = std::string("/bosai/quake/data/") + doc.File;
    server.SetBody(
        path, test::ReadFile(test::JmaSampleDir() + u'/' + QString::fromLatin1(doc.File)));
    // The server is declared first because its address is needed here, and so the overrides are
    // also gone before the server is.
    test::TScopedEndpoints endpoints(server.QuakeBase(), QString());
    TMapLayer layer;
    int shown = 0;
    TJmaDetailsContent last;
    // The first callback supplies the map images and draws the map only if that has not happened
    // yet; the second receives the finished content. Both capture locals by reference, so those
    // are declared before the loader and outlive it.
    TJmaDetailsLoader loader(
        [&layer](TReportType) {
            if (ShindoMapBitmap.isNull())
                layer.DrawShindoMap();
            return std::pair<QImage, QImage>(ShindoMapBitmap, QImage());
        },
        [&](const TJmaRec &, const TJmaDetailsContent &content) {
            ++shown;
            last = content;
        });
    TJmaRec rec = RealRecord(doc);
    for (int opening = 1; opening <= 2; ++opening) {
        ASSERT_TRUE(loader.SetDetails(&rec, QSize(320, 160)));
        // Ready content is handed over on this thread, so it has to keep processing events; a
        // plain sleep would not let the loader finish.
        ASSERT_TRUE(test::PumpUntil([&] { return !loader.Busy(); }));
        EXPECT_EQ(shown, opening);
        EXPECT_EQ(server.Requests(path), opening) << "every opening fetches anew";
    }
    EXPECT_EQ(CountTree(last.Tree).Stations, 1248);
    EXPECT_FALSE(rec.Intensity.isEmpty()) << "the record is updated on the UI thread";
    // Without a record there is nothing to load, and the call is refused.
    EXPECT_FALSE(loader.SetDetails(nullptr, QSize(320, 160)));

    // A failed fetch shows nothing and is logged.
    test::TScopedAppFolder folder;
    TJmaRec missing = RealRecord(doc);
    missing.Json = QStringLiteral("missing.json");
    ASSERT_TRUE(loader.SetDetails(&missing, QSize(320, 160)));
    ASSERT_TRUE(test::PumpUntil([&] { return !loader.Busy(); }));
    // Still the two openings from the loop: a failed fetch does not reach the second callback.
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("TJmaDetailsForm.GetDetails")));
}

} // namespace
} // namespace tavrio
