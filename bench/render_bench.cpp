#include <algorithm>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>

#include "bench/render_scene.h"

// The realtime map's per-second work and the base-map build. Each iteration is timed on
// its own so the median and the worst frame can be reported (counters median_us and
// max_us, in CPU time of the thread: the machines running this are shared, and wall time
// there mostly measures the neighbours). The frame's sites are copied outside the timing,
// as the monitor gets a fresh frame every second.
namespace {

using namespace tavrio;

double ThreadMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

void ReportSpread(benchmark::State &state, std::vector<double> &micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["max_us"] = micros.back();
}

void RunFrames(benchmark::State &state, scene::FrameKind kind, bool smooth)
{
    scene::Scene s;
    const auto model = scene::MakeFrame(kind);
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        auto frame = scene::CopyFrame(*model);
        state.ResumeTiming();
        const double start = ThreadMicros();
        s.smooth = smooth;
        s.Render(*frame);
        benchmark::DoNotOptimize(s.display.constBits());
        micros.push_back(ThreadMicros() - start);
    }
    ReportSpread(state, micros);
}

// A quiet second: base copy, home marker, 1,550 sites, area icons and panel, the inset,
// the scaled view.
void BM_FrameQuiet(benchmark::State &state)
{
    RunFrames(state, scene::FrameKind::Quiet, state.range(0) != 0);
}
BENCHMARK(BM_FrameQuiet)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A warning second with three reports: the same plus markers and six wave fronts.
void BM_FrameThreeReports(benchmark::State &state)
{
    RunFrames(state, scene::FrameKind::ThreeReports, state.range(0) != 0);
}
BENCHMARK(BM_FrameThreeReports)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The parts of a frame, to see what dominates.
void BM_FramePart(benchmark::State &state)
{
    scene::Scene s;
    const auto model = scene::MakeFrame(scene::FrameKind::ThreeReports);
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        auto frame = scene::CopyFrame(*model);
        DrawBaseToLayer(s.layer, s.base);
        state.ResumeTiming();
        const double start = ThreadMicros();
        switch (state.range(0)) {
        case 0:
            DrawBaseToLayer(s.layer, s.base);
            break;
        case 1:
            s.intensity.DrawRealShindo(
                s.layer, *frame, s.areas, scene::kSiteCount, s.spotSettings, s.panel);
            break;
        case 2:
            s.overlay.DrawREEWInfo(s.layer, *frame, s.overlaySettings);
            break;
        case 3:
            s.overlay.MakeFrame(s.layer);
            break;
        case 4: {
            TFrameRenderInput input;
            input.Layer = &s.layer;
            input.FrameBitmap = &s.overlay.FFrameBitmap;
            input.InfoPanelSize = QSizeF(160, 52);
            RenderDisplayBitmap(s.display, input);
            break;
        }
        }
        benchmark::DoNotOptimize(s.layer.constBits());
        micros.push_back(ThreadMicros() - start);
    }
    ReportSpread(state, micros);
}
BENCHMARK(BM_FramePart)
    ->ArgName("part") // 0 base copy, 1 spots+areas, 2 EEW overlay, 3 inset, 4 scaled view
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

// Building the Japan base map with the default settings, from the real image when it is
// built in and from the formula image otherwise.
void BM_MakeMapJapan(benchmark::State &state)
{
    QImage source(QStringLiteral(":/MAPDATA"));
    const bool real = !source.isNull();
    if (!real)
        source = scene::MakeChannelSource();
    QImage target;
    std::vector<double> micros;
    for (auto _ : state) {
        const double start = ThreadMicros();
        TMapLayer::MakeMap(TMapSettings{}, target, source, true);
        benchmark::DoNotOptimize(target.constBits());
        micros.push_back(ThreadMicros() - start);
    }
    ReportSpread(state, micros);
    state.SetLabel(real ? "MAPDATA" : "formula image");
}
BENCHMARK(BM_MakeMapJapan)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
