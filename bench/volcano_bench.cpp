// Volcano camera list: reading a list page of 100 cameras, and the whole list fetch
// (list page, 100 camera pages and their newest pictures, four workers) against the
// volcano site stand-in on loopback with its pictures rendered beforehand. The fetch
// includes the 50 ms worker start gaps and the 10 ms pauses between items that keep the
// load on the real site low, so it is mostly waiting by design.
//   build/volcano-rel/bench/tavrio_bench --benchmark_filter=Volcano
//
// The stand-in comes with the developer tools (TAVRIO_BUILD_TOOLS); without them these
// benchmarks are left out.

#if __has_include("volcano_server.h")

#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include "common/date_time.h"
#include "common/http_client.h"
#include "volcano/volcano_fetcher.h"
#include "volcano/volcano_page_scanner.h"
#include "volcano_server.h"

namespace {

using namespace tavrio;

constexpr int kCameras = 100;

// The fetcher hands its result to the event loop; the pictures carry text, which needs a
// GUI application.
void EnsureGuiApp()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tavrio_bench";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

void BM_VolcanoMainPageScan100(benchmark::State &state)
{
    const volserver::TVolcanoServer server(
        volserver::ManyCamerasScenario(kCameras, EncodeDateTime(2026, 8, 21, 15, 10)));
    const QByteArray page = server.MainPage();
    const QString mainUrl
        = QStringLiteral("https://www.data.jma.go.jp/vois/data/tokyo/volcam/volcam.php");
    for (auto _ : state) {
        const std::vector<TVolCam> cams
            = ScanMainPage(SplitLines(QString::fromUtf8(page)), mainUrl);
        if (cams.size() != static_cast<size_t>(kCameras))
            state.SkipWithError("unexpected camera count");
        benchmark::DoNotOptimize(cams.data());
    }
}
BENCHMARK(BM_VolcanoMainPageScan100)->Unit(benchmark::kMicrosecond);

void BM_VolcanoListFetch100(benchmark::State &state)
{
    EnsureGuiApp();
    volserver::TVolcanoServer server(
        volserver::ManyCamerasScenario(kCameras, EncodeDateTime(2026, 8, 21, 15, 10)));
    server.RenderAll();
    if (server.Start() < 0) {
        state.SkipWithError("the volcano server cannot listen on 127.0.0.1");
        return;
    }
    TVolCamFetcher fetcher;
    std::optional<TVolCamListResult> result;
    QEventLoop loop;
    fetcher.ListReady = [&result, &loop](TVolCamListResult &r) {
        result = std::move(r);
        loop.quit();
    };
    for (auto _ : state) {
        result.reset();
        fetcher.FetchList({server.MainUrl(), server.ImageUrl()});
        QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a broken build must not hang
        loop.exec();
        if (!result || result->Cameras.size() != static_cast<size_t>(kCameras)) {
            state.SkipWithError("the list did not arrive whole");
            break;
        }
        for (const TVolCam &cam : result->Cameras)
            if (!cam.Thumbnail || cam.Thumbnail->Bitmap.isNull()) {
                state.SkipWithError("a camera came without its picture");
                break;
            }
    }
    server.Stop();
}
BENCHMARK(BM_VolcanoListFetch100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

#endif
