// The readers of the volcano camera pages: the camera list, a camera's picture lines in
// both forms, the camera GeoJSON, and the addresses they may lead to.

#include <gtest/gtest.h>

#include <QStringList>

#include "common/date_time.h"
#include "common/http_client.h"
#include "test_support.h"
#include "volcano/volcano_page_scanner.h"

namespace tavrio {
namespace {

// Serves both as the base for relative links and as one of the addresses whose host pictures may
// come from.
const QString kMain
    = QStringLiteral("https://www.data.jma.go.jp/vois/data/tokyo/volcam/volcam.php");
const QString kImageRoot = QStringLiteral("https://www.data.jma.go.jp/vois/data/");

// The scanners take a page as separate lines, so the literals go through the same splitter a
// downloaded page would need.
QStringList Lines(const char *text)
{
    return SplitLines(QString::fromUtf8(text));
}

// Both addresses are https on the same host, so this policy lets pictures come from that one
// origin.
TPictureUrlPolicy JmaPolicy()
{
    return TPictureUrlPolicy({kMain, kImageRoot});
}

// A region label sets the region for the cameras after it, and reading runs from the first region
// to the hidden input, which leaves out 99901 and 50601. An empty region such as REGION1 just
// moves the number on, so the next camera gets 2.
TEST(VolcanoMainPage, CamerasByRegionUntilHidden)
{
    const QStringList page = Lines(R"(<html><head><title>火山カメラ画像</title></head><body>
<li><a href='./volcam.php?VC=99901'>before the list</a></li>
<label for='REGION0'>北海道</label>
  <li><a href='./volcam.php?VC=11201'>十勝岳 望岳台</a></li>
  <li><a href="./volcam.php?VC=11801">有珠山 洞爺湖温泉</a></li>
<label for='REGION1'>東北地方</label>
<label for='REGION2'>関東中部</label>
<li><a href='./volcam.php?VC=abc'>番号なし</a></li>
<li><a href='./volcam.php?VC=31401'>富士山 萩原
<li><a href='./volcam.php'>no number marker</a></li>
<input type='hidden' name='VC'>
<li><a href='./volcam.php?VC=50601'>after the end</a></li>
</body></html>)");
    const std::vector<TVolCam> cams = ScanMainPage(page, kMain);
    struct Expected {
        int volNo;
        const char *name;
        int region;
    };
    const Expected expected[] = {
        {11201, "十勝岳 望岳台", 0}, {11801, "有珠山 洞爺湖温泉", 0},
        {0, "番号なし", 2}, // a number that is not one reads as 0
        {31401, "富士山 萩原", 2}, // no "</a>": the rest of the line
    };
    ASSERT_EQ(cams.size(), std::size(expected));
    for (size_t i = 0; i < cams.size(); ++i) {
        EXPECT_EQ(cams[i].VolNo, expected[i].volNo) << i;
        EXPECT_EQ(cams[i].Name, QString::fromUtf8(expected[i].name)) << i;
        EXPECT_EQ(cams[i].RegionNo, expected[i].region) << i;
        // The address is rebuilt from the number that was read, not copied from the link, so
        // "VC=abc" ends as "?VC=0".
        EXPECT_EQ(cams[i].URL, kMain + QStringLiteral("?VC=") + QString::number(expected[i].volNo));
        EXPECT_FALSE(cams[i].Thumbnail) << i;
    }
}

// The one camera stands before the region line, where reading has not begun, so it is not taken. A
// page without lines gives an empty list in the same way.
TEST(VolcanoMainPage, NoHokkaidoLineGivesNoCameras)
{
    EXPECT_TRUE(ScanMainPage(Lines("<li><a href='./volcam.php?VC=11201'>十勝岳</a></li>\n"
                                   "<label for='REGION0'>Hokkaido</label>"),
        kMain)
                    .empty());
    EXPECT_TRUE(ScanMainPage({}, kMain).empty());
}

TEST(VolcanoCameraPage, BothPictureLineFormsResolveAgainstThePage)
{
    // The indexed form as the site wrote it for years, the push form as newer pages have
    // it; either quote, blanks around the parts, two statements on one line.
    const QStringList page = Lines(R"(<script>
var file_array = new Array();
file_array[0]="../../camera/314_82008084/20260821151001.jpg";
  file_array[1] = '../../camera/314_82008084/20260821150001.jpg' ;
file_array.push('../camera/314_82008084/20260821140001.jpg');
file_array.push( "./20260821130001.JPG" );file_array[9]="/vois/data/x/20260821120001.jpg";
file_array[2]="../../camera/314_82008084/20260821110001.png";
file_array[x]="../../camera/bad/20260821100001.jpg";
file_array.push('../camera/unterminated/20260821090001.jpg'
var other_array = "20260821080001.jpg";
</script>)");
    // The page lies in /vois/data/tokyo/volcam/, so "../../camera" climbs to /vois/data/camera,
    // "../camera" to /vois/data/tokyo/camera, "./" stays beside the page, and a leading slash
    // starts from the root of the host.
    const QString pageUrl = kMain + QStringLiteral("?VC=31401");
    const TCameraPageScan scan = ScanCameraPage(page, pageUrl, JmaPolicy());
    const QStringList expected = {
        QStringLiteral(
            "https://www.data.jma.go.jp/vois/data/camera/314_82008084/20260821151001.jpg"),
        QStringLiteral(
            "https://www.data.jma.go.jp/vois/data/camera/314_82008084/20260821150001.jpg"),
        QStringLiteral(
            "https://www.data.jma.go.jp/vois/data/tokyo/camera/314_82008084/20260821140001.jpg"),
        QStringLiteral("https://www.data.jma.go.jp/vois/data/tokyo/volcam/20260821130001.JPG"),
        QStringLiteral("https://www.data.jma.go.jp/vois/data/x/20260821120001.jpg"),
    };
    // Five of the nine statements and assignments count. The .png name, the index that is no
    // number, the push without its closing bracket and the other array are passed over.
    ASSERT_EQ(scan.Pictures.size(), static_cast<size_t>(expected.size()));
    for (size_t i = 0; i < scan.Pictures.size(); ++i) {
        EXPECT_EQ(scan.Pictures[i].URL, expected[static_cast<qsizetype>(i)]) << i;
        // The index is the place in the result, not the number in the script: the picture from
        // file_array[9] has index 4.
        EXPECT_EQ(scan.Pictures[i].Index, static_cast<int>(i));
    }
    EXPECT_EQ(scan.Pictures[0].DateTime, EncodeDateTime(2026, 8, 21, 15, 10, 1));
    // Lines that do not have the expected form are skipped without being counted; the count is for
    // readable picture lines whose address is not accepted.
    EXPECT_EQ(scan.Refused, 0);
    EXPECT_TRUE(scan.VolInfoURL.isEmpty());
}

// Order comes from the fourteen digits in the file name, not from the page. "20261399000000" has
// digits enough but month 13, so it is handled like a name without a time.
TEST(VolcanoCameraPage, NewestFirstByTheTimeInTheName)
{
    const QStringList page = Lines(R"(file_array.push('../camera/c/20260821143801.jpg');
file_array.push('../camera/c/latest.jpg');
file_array.push('../camera/c/20260821151001.jpg');
file_array.push('../camera/c/20261399000000.jpg');
file_array.push('../camera/c/20260821150801.jpg');
file_array.push('../camera/c/older.jpg');)");
    const TCameraPageScan scan = ScanCameraPage(page, kMain + QStringLiteral("?VC=1"), JmaPolicy());
    QStringList names;
    for (const TImageRec &rec : scan.Pictures)
        names << rec.URL.section(u'/', -1);
    // Timed pictures newest first; those without a (real) time after them in page order.
    EXPECT_EQ(names,
        QStringList({QStringLiteral("20260821151001.jpg"), QStringLiteral("20260821150801.jpg"),
            QStringLiteral("20260821143801.jpg"), QStringLiteral("latest.jpg"),
            QStringLiteral("20261399000000.jpg"), QStringLiteral("older.jpg")}));
    // Position 3 is latest.jpg; a time of 0.0 marks a picture whose name gives none.
    EXPECT_EQ(scan.Pictures[3].DateTime, 0.0);
}

TEST(VolcanoCameraPage, TheSharedFixtureReadsNewestFirst)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    const QByteArray html = test::ReadFile(
        test::SharedDataDir() + QStringLiteral("/volcano/volcam_page.fixture-trimmed.html"));
    ASSERT_FALSE(html.isEmpty());
    // This page lies under "obs" where kMain has "tokyo", so the expected picture addresses show
    // that links are resolved against the address passed in and not against a fixed folder.
    const QString pageUrl
        = QStringLiteral("https://www.data.jma.go.jp/vois/data/obs/volcam/volcam.php?VC=31401");
    const TCameraPageScan scan = ScanCameraPage(
        SplitLines(QString::fromUtf8(html)), pageUrl, TPictureUrlPolicy({pageUrl}));
    ASSERT_EQ(scan.Pictures.size(), 3u);
    EXPECT_EQ(scan.Pictures[0].URL,
        QStringLiteral(
            "https://www.data.jma.go.jp/vois/data/obs/camera/314_82008084/20260821151001.jpg"));
    // The second and third times, 15:08:01 and 14:38:01, are at uneven distances from the first,
    // so they must have been read from the names.
    EXPECT_EQ(scan.Pictures[1].DateTime, EncodeDateTime(2026, 8, 21, 15, 8, 1));
    EXPECT_EQ(scan.Pictures[2].DateTime, EncodeDateTime(2026, 8, 21, 14, 38, 1));
}

TEST(VolcanoCameraPage, AddressesOffTheConfiguredHostsAreRefused)
{
    struct Case {
        const char *line;
        bool accepted;
    };
    const Case cases[] = {
        {R"(file_array[0]="https://www.data.jma.go.jp/vois/data/camera/a/20260101000000.jpg";)",
            true},
        {R"(file_array[0]="http://www.data.jma.go.jp/vois/data/camera/a/20260101000000.jpg";)",
            false},
        {R"(file_array[0]="//www.data.jma.go.jp/vois/data/camera/a/20260101000000.jpg";)", true},
        {R"(file_array[0]="HTTPS://WWW.DATA.JMA.GO.JP/vois/data/camera/a/20260101000000.jpg";)",
            true},
        {R"(file_array[0]="https://evil.example/camera/a/20260101000000.jpg";)", false},
        {R"(file_array[0]="https://www.data.jma.go.jp.evil.example/a/20260101000000.jpg";)", false},
        {R"(file_array[0]="https://www.data.jma.go.jp:8443/a/20260101000000.jpg";)", false},
        {R"(file_array[0]="https://user@evil.example/a/20260101000000.jpg";)", false},
        {R"(file_array[0]="file:///etc/20260101000000.jpg";)", false},
        {R"(file_array.push('ftp://www.data.jma.go.jp/a/20260101000000.jpg');)", false},
        {R"(file_array.push('javascript:alert(1)//x.jpg');)", false},
        {R"(file_array.push('data:image/jpeg;base64,AAAA.jpg');)", false},
    };
    for (const Case &c : cases) {
        const TCameraPageScan scan = ScanCameraPage(
            QStringList{QString::fromUtf8(c.line)}, kMain + QStringLiteral("?VC=1"), JmaPolicy());
        EXPECT_EQ(scan.Pictures.size(), c.accepted ? 1u : 0u) << c.line;
        // Each line is well formed and ends in .jpg, so it gets as far as the address check and a
        // rejected one is counted, not silently skipped.
        EXPECT_EQ(scan.Refused, c.accepted ? 0 : 1) << c.line;
    }
    // The picture root may be a host of its own.
    const TPictureUrlPolicy split({kMain, QStringLiteral("https://images.example/vois/data/")});
    EXPECT_TRUE(split.Accepts(QUrl(QStringLiteral("https://images.example/a/b.jpg"))));
    EXPECT_TRUE(split.Accepts(QUrl(QStringLiteral("https://www.data.jma.go.jp/a/b.jpg"))));
    // Neither entry gives a usable origin, so there is nothing for the address to match. Bad
    // configuration must lead to refusal, not to an open policy.
    EXPECT_FALSE(TPictureUrlPolicy({QStringLiteral("not a url"), QString()})
                     .Accepts(QUrl(QStringLiteral("http://127.0.0.1/a.jpg"))));
}

// The information line stops the scan: the picture after it is not read, which leaves one. Of the
// link just the last part, "314.html", is kept, since its folder comes from the configuration.
TEST(VolcanoCameraPage, InformationLineEndsThePage)
{
    const QStringList page = Lines(R"(file_array[0]="../../camera/a/20260101000000.jpg";
  火山登山者向けの情報提供ページは<a href='../../tokyo/STOCK/activity_info/314.html'>こちら</a>
file_array[1]="../../camera/a/20260101001000.jpg";)");
    const TCameraPageScan scan = ScanCameraPage(page, kMain + QStringLiteral("?VC=1"), JmaPolicy());
    EXPECT_EQ(scan.VolInfoURL, QStringLiteral("314.html"));
    EXPECT_EQ(scan.Pictures.size(), 1u);

    // The line ends the page even when it holds no link. The name then stays empty and the picture
    // below it is still not read.
    const TCameraPageScan noLink
        = ScanCameraPage(Lines("火山登山者向けの情報提供ページ（準備中）\nfile_array[0]=\"../../"
                               "camera/a/20260101000000.jpg\";"),
            kMain, JmaPolicy());
    EXPECT_TRUE(noLink.VolInfoURL.isEmpty());
    EXPECT_TRUE(noLink.Pictures.empty());
}

// The page's bare file name is joined to the configured root, and the result is valid if it is an
// https address. An empty name, or a root with http or file as its scheme, gives an invalid QUrl.
TEST(VolcanoInfoAddress, OnlyHttpsPagesOpen)
{
    const QString root
        = QStringLiteral("https://www.data.jma.go.jp/vois/data/tokyo/STOCK/activity_info/");
    EXPECT_EQ(VolInfoAddress(root, QStringLiteral("314.html")).toString(),
        root + QStringLiteral("314.html"));
    EXPECT_FALSE(VolInfoAddress(root, QString()).isValid());
    EXPECT_FALSE(
        VolInfoAddress(QStringLiteral("http://www.data.jma.go.jp/a/"), QStringLiteral("314.html"))
            .isValid());
    EXPECT_FALSE(VolInfoAddress(QStringLiteral("file:///C:/Windows/"), QStringLiteral("calc.exe"))
                     .isValid());
    // With no root, the name must not become an address by itself, neither as a plain path nor as
    // a complete file address.
    EXPECT_FALSE(VolInfoAddress(QString(), QStringLiteral("/etc/passwd")).isValid());
    EXPECT_FALSE(VolInfoAddress(QString(), QStringLiteral("file:///etc/passwd")).isValid());
}

// The last part of the main page's path is replaced by the GeoJSON path, so volcam.php drops out;
// an address ending in a slash has nothing to drop and is simply extended. A bare file name has no
// host to ask, which gives an empty result.
TEST(VolcanoGeoJson, AddressBesideTheMainPage)
{
    EXPECT_EQ(CameraGeoJsonUrl(kMain),
        QStringLiteral(
            "https://www.data.jma.go.jp/vois/data/tokyo/volcam/param/geojson/camicon.geojson"));
    EXPECT_EQ(CameraGeoJsonUrl(QStringLiteral("http://127.0.0.1:8090/volcam/")),
        QStringLiteral("http://127.0.0.1:8090/volcam/param/geojson/camicon.geojson"));
    EXPECT_TRUE(CameraGeoJsonUrl(QStringLiteral("volcam.php")).isEmpty());
}

TEST(VolcanoGeoJson, TheSharedFixtureGivesTwoCameras)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    const QByteArray json = test::ReadFile(
        test::SharedDataDir() + QStringLiteral("/volcano/camicon.fixture-trimmed.geojson"));
    ASSERT_FALSE(json.isEmpty());
    const std::vector<TVolCam> cams = ScanCameraGeoJson(json, kMain);
    ASSERT_EQ(cams.size(), 2u);
    EXPECT_EQ(cams[0].Name, QStringLiteral("アトサヌプリ 北東山麓"));
    EXPECT_EQ(cams[0].VolNo, 10401);
    EXPECT_EQ(cams[0].RegionNo, 0);
    // The GeoJSON supplies a number, and the page address is built from it in the same form as for
    // cameras read from the main page.
    EXPECT_EQ(cams[0].URL, kMain + QStringLiteral("?VC=10401"));
    EXPECT_EQ(cams[1].Name, QStringLiteral("富士山 萩原"));
    EXPECT_EQ(cams[1].RegionNo, 2);
}

// The code may be text or a number, as "50601" and 31701 show. Features with no code, an
// unreadable one or one outside the known regions are dropped, and so is an entry that is no
// object; the rest come out in ascending order although the input starts with 50601.
TEST(VolcanoGeoJson, RegionsFromTheNumberAndUnusableFeaturesLeftOut)
{
    const QByteArray json = R"({"type":"FeatureCollection","features":[
        {"properties":{"name":"九州","code":"50601"}},
        {"properties":{"name":"伊豆","code":31701}},
        {"properties":{"name":"no code"}},
        {"properties":{"name":"bad code","code":"x"}},
        {"properties":{"name":"out of range","code":"90001"}},
        {"properties":{"name":"北海道","code":"11201"}},
        "not an object",
        {"properties":{"name":"東北","code":"21301"}}]})";
    const std::vector<TVolCam> cams = ScanCameraGeoJson(json, kMain);
    QStringList names;
    // Joining name and region lets a single comparison check which cameras are left, their order
    // and their regions.
    for (const TVolCam &cam : cams)
        names << cam.Name + u':' + QString::number(cam.RegionNo);
    EXPECT_EQ(names,
        QStringList({QStringLiteral("北海道:0"), QStringLiteral("東北:1"), QStringLiteral("伊豆:3"),
            QStringLiteral("九州:4")}));
    // Text that is not JSON and JSON that is not a feature collection both give an empty list.
    EXPECT_TRUE(ScanCameraGeoJson("not json", kMain).empty());
    EXPECT_TRUE(ScanCameraGeoJson("[1,2,3]", kMain).empty());

    // The first digit settles most regions: 1 gives 0, 2 gives 1, 4 and 5 give 4. Numbers starting
    // with 3 are split, with 31601 still in region 2 and 31701 already in 3. The pairs on either
    // side of the valid span, 9999 and 60001, give -1.
    const std::pair<int, int> regions[] = {{10401, 0}, {21501, 1}, {31401, 2}, {31601, 2},
        {31701, 3}, {32601, 3}, {40101, 4}, {50301, 4}, {9999, -1}, {60001, -1}, {0, -1}};
    for (const auto &[volNo, region] : regions)
        EXPECT_EQ(RegionOfCameraNumber(volNo), region) << volNo;
}

} // namespace
} // namespace tavrio
