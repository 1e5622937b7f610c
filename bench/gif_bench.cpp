// The animated GIF of the camera browser: 30 frames at 640 x 480, the size of JMA's
// camera pictures as the browser receives them, built as "Gif作成" builds them (difference
// frames on). Two kinds of sequence: a still scene where only a plume moves, and one
// where sensor and JPEG noise change nearly every pixel from frame to frame, as real
// camera pictures do. The counter ms_per_frame is the time of one AddImage.
//   build/gif-rel/bench/tavrio_bench --benchmark_filter=Gif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include "volcano/gif_builder.h"

namespace {

using namespace tavrio;

constexpr int kFrames = 30;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Sky, a mountain and a plume that rises with `step`; `noise` adds up to ±noise per
// channel to every pixel.
QImage CameraPicture(int step, int noise, QRandomGenerator &random)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const bool ground = y > kHeight / 2 + std::abs(x - kWidth / 2) / 2;
            int r = ground ? 70 + x / 16 : 120 + y / 4;
            int g = ground ? 80 + y / 12 : 150 + y / 5;
            int b = ground ? 60 : 220 - y / 6;
            if (noise > 0) {
                r += random.bounded(-noise, noise + 1);
                g += random.bounded(-noise, noise + 1);
                b += random.bounded(-noise, noise + 1);
            }
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(235, 235, 230));
    const int top = kHeight / 2 - 10 - 4 * step;
    painter.drawEllipse(QRect(kWidth / 2 - 30 - step, top, 60 + 2 * step, kHeight / 2 - top));
    return image;
}

std::vector<QImage> Sequence(int noise)
{
    QRandomGenerator random(20240301);
    std::vector<QImage> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(CameraPicture(i, noise, random));
    return frames;
}

void BuildGif(benchmark::State &state, int noise)
{
    const std::vector<QImage> frames = Sequence(noise);
    int64_t bytes = 0;
    for (auto _ : state) {
        TAnimatedGif gif(QStringLiteral("by Tavrio"), 99, true);
        for (int i = 0; i < kFrames; ++i)
            gif.AddImage(frames[static_cast<size_t>(i)], i + 1 == kFrames ? 2000 : 300);
        const QByteArray file = gif.EncodeNow();
        benchmark::DoNotOptimize(file.constData());
        bytes = file.size();
        if (gif.FrameCount() != kFrames)
            state.SkipWithError("a frame was not added");
    }
    state.counters["ms_per_frame"] = benchmark::Counter(kFrames / 1000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["file_kB"] = static_cast<double>(bytes) / 1024.0;
}

void BM_GifBuild30FramesStill(benchmark::State &state)
{
    BuildGif(state, 0);
}

void BM_GifBuild30FramesNoisy(benchmark::State &state)
{
    BuildGif(state, 3);
}

} // namespace

BENCHMARK(BM_GifBuild30FramesStill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifBuild30FramesNoisy)->Unit(benchmark::kMillisecond);
