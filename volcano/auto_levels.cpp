/*
 * Stretches the contrast of a picture with one lookup table shared by red, green and blue.
 * DoAutoLevels counts brightness in a histogram, picks the outer levels that are used enough, has
 * AutoLevelTable turn them into a table and then maps each pixel of its ARGB32 copy, border
 * included. The caller's picture is left as it was.
 */
#include "volcano/auto_levels.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "common/log.h"

namespace tavrio {

namespace {

constexpr int kBorder = 8;
constexpr int kThresholdPercent = 4;

int Luma(QRgb pixel)
{
    // Rounded half to even, as the program rounds everywhere.
    return static_cast<int>(
        std::nearbyint(0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel)));
}

} // namespace

std::array<uint8_t, 256> AutoLevelTable(int low, int high, int minRange)
{
    // A narrow range falls back to 0 and 255, which yields the identity: level 128 gives 128.5,
    // cut to 128. The minimum of 1 also keeps the division below from dividing by zero when low
    // equals high.
    if (high - low < std::max(minRange, 1)) {
        low = 0;
        high = 255;
    }
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const int clamped = std::clamp(v, low, high);
        // With low 50 and high 150, level 100 maps to 128, while 150 reaches 256 and is clamped to
        // 255.
        const double t = std::trunc(
            static_cast<double>(clamped - low) / static_cast<double>(high - low) * 256.0);
        table[static_cast<size_t>(v)] = static_cast<uint8_t>(std::clamp(t, 0.0, 255.0));
    }
    return table;
}

QImage DoAutoLevels(const QImage &picture, int minRange)
{
    if (picture.isNull())
        return picture;
    try {
        QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        const int w = image.width();
        const int h = image.height();
        if (w < 2 * kBorder || h < 2 * kBorder)
            return image;

        std::array<qint64, 256> histogram{};
        for (int y = kBorder; y <= h - kBorder; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = kBorder; x <= w - kBorder; ++x)
                ++histogram[static_cast<size_t>(std::clamp(Luma(row[x]), 0, 255))];
        }
        const qint64 largest = *std::max_element(histogram.begin(), histogram.end());
        if (largest <= 0)
            return image;
        int low = -1;
        int high = 0;
        for (int v = 0; v < 256; ++v) {
            // The rounding comes before the comparison: with a fullest level of 1000 pixels, 44
            // give 4 % and are ignored, 46 give 5 % and count.
            const double percent
                = std::nearbyint(static_cast<double>(histogram[static_cast<size_t>(v)])
                    / static_cast<double>(largest) * 100.0);
            if (percent > kThresholdPercent) {
                if (low < 0)
                    low = v;
                high = v;
            }
        }
        if (low < 0)
            low = 0;
        const std::array<uint8_t, 256> table = AutoLevelTable(low, high, minRange);
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb p = row[x];
                row[x] = qRgba(table[static_cast<size_t>(qRed(p))],
                    table[static_cast<size_t>(qGreen(p))], table[static_cast<size_t>(qBlue(p))],
                    qAlpha(p));
            }
        }
        return image;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("VolCamUnit.DoAutoLevels"), QString::fromUtf8(e.what()));
        return picture;
    }
}

} // namespace tavrio
