// libFuzzer target for the readers of the volcano camera pages: any bytes read as the
// camera list page, as a camera's page and as the camera GeoJSON must give cameras,
// pictures and a link, or nothing, without a crash, a leak or undefined behaviour; and
// every picture address they give must be one the policy accepts. Built by
// fuzz/build_volcano.sh.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QString>

#include "common/globals.h"
#include "common/http_client.h"
#include "volcano/volcano_page_scanner.h"

using namespace tavrio;

namespace {

const QString kMain
    = QStringLiteral("https://www.data.jma.go.jp/vois/data/tokyo/volcam/volcam.php");
const QString kImages = QStringLiteral("https://www.data.jma.go.jp/vois/data/");

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    AppFolder = QDir::tempPath() + QStringLiteral("/tavrio-volcano-fuzz");
    QDir().mkpath(AppFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = SplitLines(QString::fromUtf8(bytes));

    const std::vector<TVolCam> cams = ScanMainPage(lines, kMain);
    for (const TVolCam &cam : cams) {
        if (!cam.URL.startsWith(kMain + QStringLiteral("?VC=")))
            std::abort();
    }

    const TPictureUrlPolicy policy({kMain, kImages});
    const TCameraPageScan scan = ScanCameraPage(lines, kMain + QStringLiteral("?VC=31401"), policy);
    for (size_t i = 0; i < scan.Pictures.size(); ++i) {
        const TImageRec &rec = scan.Pictures[i];
        if (!policy.Accepts(QUrl(rec.URL)) || rec.Index != static_cast<int>(i))
            std::abort();
        // Newest first, the untimed ones last.
        if (i > 0 && scan.Pictures[i - 1].DateTime < rec.DateTime)
            std::abort();
    }
    const QUrl info = VolInfoAddress(
        QStringLiteral("https://www.data.jma.go.jp/vois/data/tokyo/STOCK/activity_info/"),
        scan.VolInfoURL);
    if (info.isValid() && info.scheme() != QLatin1StringView("https"))
        std::abort();

    for (const TVolCam &cam : ScanCameraGeoJson(bytes, kMain)) {
        if (cam.RegionNo < 0 || cam.RegionNo >= kVolCamRegionCount)
            std::abort();
    }
    return 0;
}
