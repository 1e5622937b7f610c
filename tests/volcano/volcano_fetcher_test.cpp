// The browser's downloads against the volcano site stand-in on loopback: the list with
// its newest pictures, the GeoJSON list, a camera's pictures in both page forms, the bad
// pictures a site serves, and one batch at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "common/date_time.h"
#include "test_support.h"
#include "volcano/volcano_fetcher.h"
#include "volcano_fixtures.h"

namespace tavrio {
namespace {

using namespace volserver;
using test::ServedCamera;

// Four cameras, each set up for a different outcome: 11201 and 11801 serve three good pictures in
// the two page forms, 31401 has a missing newest picture with a good one ten minutes older, and
// 50601 has a page without pictures. The tests address them by position, cams[0] to cams[3], so a
// change of order here breaks their expectations.
TVolcanoScenario ListScenario()
{
    TVolcanoScenario scenario;
    scenario.PictureSize = QSize(160, 120);
    scenario.Cameras = {
        ServedCamera(11201, "十勝岳 望岳台", 0, TPageForm::Indexed, 3),
        ServedCamera(11801, "有珠山 洞爺湖温泉", 0, TPageForm::Push, 3),
        ServedCamera(31401, "富士山 萩原", 2, TPageForm::Indexed,
            {TPictureKind::Missing, TPictureKind::Normal}),
        ServedCamera(50601, "桜島 牛根", 4, TPageForm::Indexed, 0),
    };
    return scenario;
}

// Collects what the fetcher delivers.
struct Delivered {
    // Unset until ListReady has run, which makes has_value() the wait condition. A delivered list
    // without cameras still counts as a delivery.
    std::optional<TVolCamListResult> List;
    // Kept as a vector so that an unwanted second delivery shows up in the count instead of
    // overwriting the first.
    std::vector<TVolCamDetailsResult> Details;

    // Both handlers capture this, so the object must stay where it was built while the fetcher can
    // still call back. They move the result out of the reference they are given, which leaves the
    // caller's object moved-from.
    explicit Delivered(TVolCamFetcher &fetcher)
    {
        fetcher.ListReady = [this](TVolCamListResult &r) { List = std::move(r); };
        fetcher.DetailsReady = [this](TVolCamDetailsResult &r) { Details.push_back(std::move(r)); };
    }
};

// Fills in the number and the page address alone; the other fields keep their defaults. For 11201
// the address is the main page's followed by "?VC=11201".
TVolCam CameraAt(const TVolcanoServer &server, int volNo)
{
    TVolCam cam;
    cam.VolNo = volNo;
    cam.URL = server.MainUrl() + QStringLiteral("?VC=") + QString::number(volNo);
    return cam;
}

TEST(VolcanoFetcher, ListWithTheNewestPictureOfEachCamera)
{
    auto server = test::StartVolcanoServer(ListScenario());
    TVolCamFetcher fetcher;
    Delivered got(fetcher);
    fetcher.FetchList(test::UrlsOf(*server));
    // Checked before any event is pumped: the fetcher has to count as busy from the moment the
    // call returns.
    EXPECT_TRUE(fetcher.Busy());
    ASSERT_TRUE(test::PumpUntil([&] { return got.List.has_value(); }));
    EXPECT_FALSE(fetcher.Busy());
    // The main page named the cameras, so the GeoJSON list was not the source.
    EXPECT_FALSE(got.List->FromGeoJson);
    const std::vector<TVolCam> &cams = got.List->Cameras;
    ASSERT_EQ(cams.size(), 4u);
    EXPECT_EQ(cams[1].Name, QStringLiteral("有珠山 洞爺湖温泉"));
    EXPECT_EQ(cams[2].RegionNo, 2);
    // These two cover both page forms, indexed and push.
    for (int i : {0, 1}) {
        ASSERT_TRUE(cams[static_cast<size_t>(i)].Thumbnail) << i;
        const TImageRec &thumb = *cams[static_cast<size_t>(i)].Thumbnail;
        // The newest picture, whichever order the page lists them in.
        EXPECT_EQ(thumb.DateTime, test::ServedNewest()) << i;
        EXPECT_EQ(thumb.Bitmap.size(), QSize(160, 120)) << i;
    }
    // A newest picture that is missing: the camera still has its thumbnail record (it
    // can be opened) without a picture; a page without pictures gives no record.
    ASSERT_TRUE(cams[2].Thumbnail);
    EXPECT_TRUE(cams[2].Thumbnail->Stream.isEmpty());
    EXPECT_FALSE(cams[3].Thumbnail);
    // Delivery and the end of the threads are separate moments: Busy() is already false above
    // while threads may still be winding down, so this waits instead of checking once.
    EXPECT_TRUE(test::PumpUntil([&] { return fetcher.RunningThreads() == 0; }));
}

// With the main page serving no cameras, the same four have to come from the GeoJSON list,
// complete with name, region, page address and thumbnail.
TEST(VolcanoFetcher, ListFromTheGeoJsonWhenThePageNamesNoCamera)
{
    TVolcanoScenario scenario = ListScenario();
    scenario.MainPageListsCameras = false;
    auto server = test::StartVolcanoServer(std::move(scenario));
    TVolCamFetcher fetcher;
    Delivered got(fetcher);
    fetcher.FetchList(test::UrlsOf(*server));
    ASSERT_TRUE(test::PumpUntil([&] { return got.List.has_value(); }));
    EXPECT_TRUE(got.List->FromGeoJson);
    const std::vector<TVolCam> &cams = got.List->Cameras;
    ASSERT_EQ(cams.size(), 4u);
    EXPECT_EQ(cams[3].Name, QStringLiteral("桜島 牛根"));
    EXPECT_EQ(cams[3].RegionNo, 4);
    EXPECT_EQ(cams[2].URL, server->MainUrl() + QStringLiteral("?VC=31401"));
    ASSERT_TRUE(cams[0].Thumbnail);
    EXPECT_FALSE(cams[0].Thumbnail->Bitmap.isNull());
}

// A failed download still ends in a delivery: ListReady runs with an empty camera list, so a
// caller waiting for it is not left hanging. The test counts on nothing listening on port 9 of
// loopback.
TEST(VolcanoFetcher, NoListFromADeadSite)
{
    TVolCamFetcher fetcher;
    Delivered got(fetcher);
    fetcher.FetchList({QStringLiteral("http://127.0.0.1:9/vois/data/tokyo/volcam/volcam.php"),
        QStringLiteral("http://127.0.0.1:9/vois/data/")});
    ASSERT_TRUE(test::PumpUntil([&] { return got.List.has_value(); }));
    EXPECT_TRUE(got.List->Cameras.empty());
}

TEST(VolcanoFetcher, CameraPicturesInBothPageForms)
{
    auto server = test::StartVolcanoServer(ListScenario());
    for (const int volNo : {11201, 11801}) {
        // A new fetcher for each page form, so the second pass starts without anything left from
        // the first.
        TVolCamFetcher fetcher;
        Delivered got(fetcher);
        fetcher.FetchDetails(CameraAt(*server, volNo), test::UrlsOf(*server));
        ASSERT_TRUE(test::PumpUntil([&] { return !got.Details.empty(); })) << volNo;
        const TVolCamDetailsResult &r = got.Details.front();
        EXPECT_EQ(r.Camera.VolNo, volNo);
        // Integer division drops the last two digits of the camera number: 11201 gives "112.html"
        // and 11801 gives "118.html".
        EXPECT_EQ(r.Camera.VolInfoURL, QString::number(volNo / 100) + QStringLiteral(".html"));
        ASSERT_EQ(r.Pictures.size(), 3u) << volNo;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(r.Pictures[i].Index, static_cast<int>(i));
            // Pictures are 600 seconds apart, so index 2 has to be 1200 seconds before 15:10, at
            // 14:50.
            EXPECT_EQ(r.Pictures[i].DateTime,
                IncSecond(test::ServedNewest(), -600.0 * static_cast<double>(i)))
                << volNo << " " << i;
            EXPECT_FALSE(r.Pictures[i].Bitmap.isNull()) << volNo << " " << i;
        }
    }
}

// Nine pictures are served and eight records arrive. The one on the foreign host is refused by its
// address and gets no record, while one that is missing, too large or undecodable keeps its record
// and its place in the order.
TEST(VolcanoFetcher, EveryBadPictureKindArrivesAsWhatItIs)
{
    TVolcanoScenario scenario;
    scenario.PictureSize = QSize(160, 120);
    scenario.Cameras = {ServedCamera(31401, "富士山 萩原", 2, TPageForm::Indexed,
        {TPictureKind::Normal, TPictureKind::Small, TPictureKind::Portrait, TPictureKind::Narrow,
            TPictureKind::Undecodable, TPictureKind::Missing, TPictureKind::Oversize,
            TPictureKind::ForeignHost, TPictureKind::Normal})};
    auto server = test::StartVolcanoServer(std::move(scenario));
    TVolCamFetcher fetcher;
    Delivered got(fetcher);
    fetcher.FetchDetails(CameraAt(*server, 31401), test::UrlsOf(*server));
    ASSERT_TRUE(test::PumpUntil([&] { return !got.Details.empty(); }));
    const TVolCamDetailsResult &r = got.Details.front();
    EXPECT_EQ(r.Refused, 1);
    ASSERT_EQ(r.Pictures.size(), 8u);
    struct Expected {
        // A range, because the encoded size of a good picture is not fixed. Equal bounds ask for
        // an exact size, and 0 to 0 for an empty stream.
        qsizetype bytesAtLeast;
        qsizetype bytesAtMost;
        QSize decoded; // 0 x 0: does not decode
    };
    // Rows follow the delivered records, not the scenario: the foreign picture was at position 7,
    // so row 7 describes the scenario's ninth picture.
    const Expected expected[] = {
        {301, 1 << 20, QSize(160, 120)}, // normal
        {1, 299, QSize(0, 0)}, // a small error page
        {301, 1 << 20, QSize(90, 120)}, // portrait
        {301, 1 << 20, QSize(96, 72)}, // narrow
        {2048, 2048, QSize(0, 0)}, // undecodable
        {0, 0, QSize(0, 0)}, // missing
        {0, 0, QSize(0, 0)}, // larger than any picture: refused mid-way
        {301, 1 << 20, QSize(160, 120)}, // normal (the one on the other host is not here)
    };
    for (size_t i = 0; i < r.Pictures.size(); ++i) {
        const TImageRec &rec = r.Pictures[i];
        EXPECT_GE(rec.Stream.size(), expected[i].bytesAtLeast) << i;
        EXPECT_LE(rec.Stream.size(), expected[i].bytesAtMost) << i;
        EXPECT_EQ(rec.Bitmap.size(), expected[i].decoded) << i;
    }
    // The picture on the other host was never asked for.
    const QString foreignStem = volserver::PictureStem(IncSecond(test::ServedNewest(), -600.0 * 7));
    for (const std::string &path : server->RequestedPaths())
        EXPECT_EQ(QString::fromStdString(path).indexOf(foreignStem), -1) << path;
}

TEST(VolcanoFetcher, ASecondCameraReplacesTheFirst)
{
    TVolcanoScenario scenario = ListScenario();
    auto server = test::StartVolcanoServer(std::move(scenario));
    // Slow pictures keep the first batch in flight while the second camera is asked for.
    server->SetPictureDelayMs(300);
    TVolCamFetcher fetcher;
    Delivered got(fetcher);
    fetcher.FetchDetails(CameraAt(*server, 11201), test::UrlsOf(*server));
    // Waits until a picture of the first camera has been requested. Without this the second call
    // could come before the first had got to its pictures, and no running transfer would be
    // replaced.
    ASSERT_TRUE(test::PumpUntil([&] { return server->PictureRequests() > 0; }));
    fetcher.FetchDetails(CameraAt(*server, 11801), test::UrlsOf(*server));
    ASSERT_TRUE(test::PumpUntil([&] { return !got.Details.empty(); }));
    // Waits for the threads of the dropped batch as well, since one still running could deliver
    // after the count was taken.
    ASSERT_TRUE(test::PumpUntil([&] { return fetcher.RunningThreads() == 0; }));
    // Let anything the first batch might still have queued arrive: nothing does.
    test::PumpUntil([] { return false; }, 200);
    ASSERT_EQ(got.Details.size(), 1u);
    EXPECT_EQ(got.Details.front().Camera.VolNo, 11801);
    EXPECT_EQ(got.Details.front().Pictures.size(), 3u);
}

TEST(VolcanoFetcher, StoppingMidDownloadDeliversNothing)
{
    auto server = test::StartVolcanoServer(ListScenario());
    // Longer than the 4000 ms wait below, so a thread that sat out the server's answer instead of
    // aborting would miss that deadline.
    server->SetPictureDelayMs(5000);
    TVolCamFetcher fetcher;
    Delivered got(fetcher);
    fetcher.FetchDetails(CameraAt(*server, 11201), test::UrlsOf(*server));
    ASSERT_TRUE(test::PumpUntil([&] { return server->PictureRequests() > 0; }));
    fetcher.Stop();
    // Stop() takes effect for the caller at once, even though the threads are waited for
    // separately below.
    EXPECT_FALSE(fetcher.Busy());
    // The aborted transfers end well before the server would have answered.
    ASSERT_TRUE(test::PumpUntil([&] { return fetcher.RunningThreads() == 0; }, 4000));
    test::PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(got.Details.empty());
}

TEST(VolcanoFetcher, DestroyedMidDownload)
{
    auto server = test::StartVolcanoServer(ListScenario());
    server->SetPictureDelayMs(5000);
    // Declared outside the inner scope, so a callback that ran after the fetcher's end would still
    // have a live flag to set.
    bool delivered = false;
    {
        TVolCamFetcher fetcher;
        fetcher.ListReady = [&delivered](TVolCamListResult &) { delivered = true; };
        fetcher.FetchList(test::UrlsOf(*server));
        // The scope must close with a thumbnail transfer under way; leaving earlier would merely
        // test an idle or barely started fetcher.
        ASSERT_TRUE(test::PumpUntil([&] { return server->PictureRequests() > 0; }));
    }
    // Pumps on after the destructor, so anything still queued by the download gets its chance to
    // run before the flag is checked.
    test::PumpUntil([] { return false; }, 100);
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace tavrio
