#include <benchmark/benchmark.h>

#include <QImage>

#include "settings/color_model.h"

namespace {

// One colour into the picker and back out as Apply hands it: the work of every opening
// and of every slider step.
void BM_ColorPickerRoundTrip(benchmark::State &state)
{
    tavrio::TColorPickerModel model;
    quint32 color = 0x80123456u;
    for (auto _ : state) {
        model.SetOrgColor(color);
        benchmark::DoNotOptimize(model.Color());
        color += 0x010305u;
    }
}
BENCHMARK(BM_ColorPickerRoundTrip);

// The run of the lightness slider, redrawn on every colour change while the user drags.
void BM_ColorTrackImage(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tavrio::ColorTrackImage(tavrio::btLuminance, {0.6, 0.8, 0.5}, QSize(140, 11)));
}
BENCHMARK(BM_ColorTrackImage);

// The colour square, drawn again whenever the hue moves.
void BM_SaturationLightnessImage(benchmark::State &state)
{
    double hue = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavrio::SaturationLightnessImage(hue, QSize(113, 88)));
        hue = hue > 0.99 ? 0.0 : hue + 0.01;
    }
}
BENCHMARK(BM_SaturationLightnessImage);

} // namespace
