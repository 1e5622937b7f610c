#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>

#include "bench/render_scene.h"

// The realtime map's per-second work and the base-map build. Each iteration is timed on
// its own so the median and the worst frame can be reported (counters median_us and
// max_us, in CPU time of the thread: the machines running this are shared, and wall time
// there mostly measures the neighbours; wall_median_us where work may go to other
// threads). The frame's sites are copied outside the timing, as the monitor gets a fresh
// frame every second.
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

double WallMicros()
{
    return std::chrono::duration<double, std::micro>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wall time of the median frame: with work handed to other threads it exceeds the
// thread's CPU time by what waiting for them costs.
void ReportWall(benchmark::State &state, std::vector<double> &micros)
{
    std::sort(micros.begin(), micros.end());
    if (!micros.empty())
        state.counters["wall_median_us"] = micros[micros.size() / 2];
}

// Frames one second after another; the layer and the display are kept between them, as
// in the monitor, so an unchanged second costs what the overlay and the inset cost.
void RunFrames(benchmark::State &state, scene::FrameKind kind, bool smooth)
{
    scene::Scene s;
    const auto model = scene::MakeFrame(kind);
    std::vector<double> micros;
    std::vector<double> wall;
    for (auto _ : state) {
        state.PauseTiming();
        auto frame = scene::CopyFrame(*model);
        state.ResumeTiming();
        const double wallStart = WallMicros();
        const double start = ThreadMicros();
        s.smooth = smooth;
        s.Render(*frame);
        benchmark::DoNotOptimize(s.display.constBits());
        micros.push_back(ThreadMicros() - start);
        wall.push_back(WallMicros() - wallStart);
    }
    ReportSpread(state, micros);
    ReportWall(state, wall);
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

// The parts of a frame, each drawn in full on its own (as the first frame after a start
// or a settings change draws them), to see what dominates.
void BM_FramePart(benchmark::State &state)
{
    scene::Scene s;
    const auto model = scene::MakeFrame(scene::FrameKind::ThreeReports);
    std::vector<double> micros;
    std::vector<double> wall;
    for (auto _ : state) {
        state.PauseTiming();
        auto frame = scene::CopyFrame(*model);
        DrawBaseToLayer(s.layer, s.base);
        state.ResumeTiming();
        const double wallStart = WallMicros();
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
        wall.push_back(WallMicros() - wallStart);
    }
    ReportSpread(state, micros);
    ReportWall(state, wall);
}
BENCHMARK(BM_FramePart)
    ->ArgName("part") // 0 base copy, 1 spots+areas, 2 EEW overlay, 3 inset, 4 scaled view
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

// The steps of a running monitor's frame, one second after another: sorting the sites and
// working out spots, areas and panel; the layer brought up to date from the last second;
// the EEW overlay; the inset; the scaled view; each timed on its own. Argument: the share of sites
// in percent whose value differs from the second before.
void BM_FrameSteps(benchmark::State &state)
{
    const int churn = static_cast<int>(state.range(0));
    scene::Scene s;
    const auto model = scene::MakeFrame(scene::FrameKind::ThreeReports);
    std::array<std::vector<double>, 5> micros;
    scene::Lcg rng(99);
    std::vector<int> offsets(model->RealShindo.size(), 0);
    int full = 0;
    std::vector<double> tiles;
    for (auto _ : state) {
        state.PauseTiming();
        auto frame = scene::CopyFrame(*model);
        for (size_t i = 0; i < frame->RealShindo.size(); ++i) {
            TSiteRec &site = frame->RealShindo[i];
            if (static_cast<int>(rng.Next() % 100) < churn)
                offsets[i] = offsets[i] != 0 ? 0 : (site.Scale < 20 ? 1 : -1);
            site.Scale += offsets[i];
            site.Shindo = std::clamp(site.Scale / 2.0f - 5.0f, -3.0f, 7.0f);
        }
        state.ResumeTiming();
        double start = ThreadMicros();
        const auto lap = [&](int step) {
            const double now = ThreadMicros();
            micros[static_cast<size_t>(step)].push_back(now - start);
            start = now;
        };
        TLayerUnder under;
        under.BaseMap = &s.base;
        const auto spots = s.intensity.PlaceSpots(*frame, scene::kSiteCount, s.spotSettings);
        const auto icons = s.intensity.PlaceAreas(*frame, s.areas, s.spotSettings, s.panel);
        lap(0);
        s.compositor.Compose(s.layer, under, s.overlay, *spots, icons, s.intensity);
        lap(1);
        full += s.compositor.LastWasFull() ? 1 : 0;
        tiles.push_back(s.compositor.LastDirtyTiles());
        std::vector<QRect> drawn;
        s.overlay.DrawREEWInfo(s.layer, *frame, s.overlaySettings, &drawn);
        for (const QRect &rect : drawn)
            s.compositor.Touch(rect);
        lap(2);
        s.overlay.MakeFrame(s.layer);
        s.compositor.EndFrame(s.layer);
        lap(3);
        TFrameRenderInput input;
        input.Layer = &s.layer;
        input.FrameBitmap = &s.overlay.FFrameBitmap;
        input.InfoPanelSize = QSizeF(160, 52);
        s.view.Render(
            s.display, input, s.compositor.ChangedRows(s.layer), s.compositor.KeyBefore());
        benchmark::DoNotOptimize(s.display.constBits());
        lap(4);
    }
    static const char *const names[]
        = {"place_us", "compose_us", "overlay_us", "inset_us", "view_us"};
    for (size_t i = 0; i < micros.size(); ++i) {
        ReportSpread(state, micros[i]);
        state.counters[names[i]] = state.counters["median_us"];
    }
    state.counters.erase("median_us");
    state.counters.erase("max_us");
    // How many frames were drawn in full, and how many 8 x 8 tiles the others redrew.
    state.counters["full_frames"] = full;
    std::sort(tiles.begin(), tiles.end());
    state.counters["dirty_tiles"] = tiles.empty() ? 0.0 : tiles[tiles.size() / 2];
}
BENCHMARK(BM_FrameSteps)
    ->ArgName("churn")
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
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
