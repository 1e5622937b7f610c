/*
 * Turns a base map, whose colour channels carry data, into a picture in fixed colours. Blue picks
 * a shade from a sea table, green picks one from a land table, and on the Japan map red marks
 * foreign land or lightens borders. Both tables are built once per call, and each pixel is then
 * worked out on its own.
 */
#include "map_preview.h"

#include <array>

#include "common/number_format.h"

namespace tavrio::tools {

namespace {

using Table = std::array<QRgb, 256>;

// Index 0 gives c1 and index 255 gives c2; between channel values 0 and 100, index 51 gives 20.
Table Gradient(QRgb c1, QRgb c2)
{
    Table t{};
    for (int i = 0; i < 256; ++i) {
        auto mix
            = [i](int a, int b) { return std::clamp(RoundToInt((b - a) * i / 255.0 + a), 0, 255); };
        t[static_cast<size_t>(i)]
            = qRgb(mix(qRed(c1), qRed(c2)), mix(qGreen(c1), qGreen(c2)), mix(qBlue(c1), qBlue(c2)));
    }
    return t;
}

} // namespace

QImage PreviewWithDefaultColours(const QImage &source, bool japanMap)
{
    const QImage src = source.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_ARGB32);
    const Table sea = Gradient(0xFF50A0FF, 0xFF1A54FF);
    const Table land = Gradient(0xFF26733E, 0xFF000000);
    const QRgb seaMono = 0xFF3070FF;
    const QRgb foreign = 0xFF2B56FF;
    const double kenkyoBlend = 0.30;
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const int r = qRed(s[x]), g = qGreen(s[x]), b = qBlue(s[x]);
            QRgb c = seaMono;
            // Full blue reads the first sea entry and blue 1 reads entry 254.
            if (b)
                c = sea[static_cast<size_t>(255 - b)];
            if (g)
                c = land[static_cast<size_t>(255 - g)];
            if (japanMap) {
                if (r && !g && !b)
                    c = foreign;
                // At full red a channel of 55 becomes 115 (76.5 + 38.5).
                if (r && g && !b) {
                    const double w = r / 255.0 * kenkyoBlend;
                    auto lighten = [w](int v) { return RoundToInt(w * 255 + v * (1 - w)); };
                    c = qRgb(lighten(qRed(c)), lighten(qGreen(c)), lighten(qBlue(c)));
                }
            }
            o[x] = c;
        }
    }
    return out;
}

} // namespace tavrio::tools
