/*
 * Turns one picture into a small GIF in memory. GetGifStream splits the pixels into opaque and
 * transparent by alpha, has giflib reduce the opaque ones to a palette, rebuilds an index per
 * pixel and passes the result to WriteIndexed, which drives giflib's writer. DoOptimize is a step
 * the caller runs before that: it clears the pixels that equal those of the previous picture, and
 * the alpha test then turns them into the transparent index.
 */
#include "volcano/gif_frame_encoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace tavrio {

namespace {

constexpr int kMaxGifSide = 65535;

// giflib's output callback: appends to the QByteArray behind UserData.
int AppendToBuffer(GifFileType *gif, const GifByteType *data, int length)
{
    auto *out = static_cast<QByteArray *>(gif->UserData);
    out->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// Starts at 2, the smallest table GIF can describe: 0 and 1 give 2, 5 gives 8, 200 gives 256.
int PowerOfTwoAtLeast(int count)
{
    int size = 2;
    while (size < count)
        size *= 2;
    return size;
}

QString GifError(const char *step, int code)
{
    const char *text = GifErrorString(code);
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(step),
        text ? QString::fromUtf8(text) : QStringLiteral("giflib error %1").arg(code));
}

// Writes the indexed picture as a one-picture GIF89a. `palette` holds `mapSize` entries
// (a power of two); `transparent` is the transparent index or NO_TRANSPARENT_COLOR.
TGifStream WriteIndexed(int width, int height, std::vector<GifByteType> &indexes,
    const std::vector<GifColorType> &palette, int transparent)
{
    TGifStream result;
    int error = 0;
    // giflib holds the address of result.Bytes and writes to it until the file is closed, so after
    // a successful open each path closes before it returns `result`.
    GifFileType *gif = EGifOpen(&result.Bytes, AppendToBuffer, &error);
    if (!gif) {
        result.Error = GifError("EGifOpen", error);
        return result;
    }
    // Closes the file on every path; its error counts only when nothing failed before.
    auto close = [&gif](TGifStream &stream) {
        int closeError = 0;
        if (EGifCloseFile(gif, &closeError) != GIF_OK && stream.Ok())
            stream.Error = GifError("EGifCloseFile", closeError);
        gif = nullptr;
    };

    ColorMapObject *map = GifMakeMapObject(static_cast<int>(palette.size()), palette.data());
    if (!map) {
        result.Error = QStringLiteral("GifMakeMapObject: out of memory");
        close(result);
        return result;
    }
    // Has to come before the screen descriptor, because the version is part of the header that
    // call writes.
    EGifSetGifVersion(gif, true);
    const int colorResolution = 8;
    const bool screenOk = EGifPutScreenDesc(gif, width, height, colorResolution, 0, map) == GIF_OK;
    // giflib has made its own copy of the map by now, so it is freed once for both outcomes.
    GifFreeMapObject(map);
    if (!screenOk) {
        result.Error = GifError("EGifPutScreenDesc", gif->Error);
        close(result);
        return result;
    }

    // Written even without transparency: DecodeGif accepts a frame only when it has a control
    // extension. AddImage sets the real delay later.
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = 0;
    control.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK) {
        result.Error = GifError("EGifPutExtension", gif->Error);
        close(result);
        return result;
    }
    // No local table: the pixels refer to the global one, which CheckColorTable later moves into
    // the image.
    if (EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_OK) {
        result.Error = GifError("EGifPutImageDesc", gif->Error);
        close(result);
        return result;
    }
    for (int y = 0; y < height; ++y) {
        // The cast keeps the row offset out of int, where 65535 x 65535 would overflow.
        if (EGifPutLine(gif, indexes.data() + static_cast<size_t>(y) * width, width) != GIF_OK) {
            result.Error = GifError("EGifPutLine", gif->Error);
            close(result);
            return result;
        }
    }
    // Closing writes the trailer and can fail too, so success is judged after it and partial bytes
    // are dropped.
    close(result);
    if (!result.Ok())
        result.Bytes.clear();
    return result;
}

} // namespace

TGifStream GetGifStream(const QImage &bitmap)
{
    if (bitmap.isNull())
        return {{}, QStringLiteral("no picture")};
    if (bitmap.width() > kMaxGifSide || bitmap.height() > kMaxGifSide)
        return {{},
            QStringLiteral("a picture of %1 x %2 pixels is too large for a GIF")
                .arg(bitmap.width())
                .arg(bitmap.height())};
    const QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    const size_t pixels = static_cast<size_t>(width) * height;

    // The opaque pixels go to the quantiser as one long row; the transparent ones wait
    // for the index after the palette.
    std::vector<GifByteType> red;
    std::vector<GifByteType> green;
    std::vector<GifByteType> blue;
    red.reserve(pixels);
    green.reserve(pixels);
    blue.reserve(pixels);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Alpha is cut at 128 because a GIF pixel is either opaque or transparent. The second
            // pass below has to use the same test and the same order, or `quantized` would no
            // longer line up with the pixels.
            if (qAlpha(line[x]) >= 128) {
                red.push_back(static_cast<GifByteType>(qRed(line[x])));
                green.push_back(static_cast<GifByteType>(qGreen(line[x])));
                blue.push_back(static_cast<GifByteType>(qBlue(line[x])));
            }
        }
    }
    const size_t opaque = red.size();
    const bool hasTransparent = opaque < pixels;

    std::vector<GifByteType> quantized(opaque);
    std::vector<GifColorType> colors(256, GifColorType{0, 0, 0});
    int colorCount = 0;
    // A frame equal to the one before it comes from DoOptimize fully transparent; the quantiser is
    // then skipped and the table has two black entries, with index 0 as the transparent one.
    if (opaque > 0) {
        // One slot is kept for the transparent index: after 256 colours it would be 256, which
        // does not fit into a byte.
        int wanted = hasTransparent ? 255 : 256;
        if (GifQuantizeBuffer(static_cast<unsigned>(opaque), 1, &wanted, red.data(), green.data(),
                blue.data(), quantized.data(), colors.data())
            != GIF_OK)
            return {{}, QStringLiteral("GifQuantizeBuffer failed")};
        colorCount = 1 + *std::max_element(quantized.begin(), quantized.end());
        // The quantiser works on 5 bits a channel and leaves its palette on multiples of
        // 8; the mean of the pixels each entry stands for gives back the lost bits.
        std::vector<uint64_t> sums(3 * static_cast<size_t>(colorCount), 0);
        std::vector<uint64_t> counts(static_cast<size_t>(colorCount), 0);
        for (size_t i = 0; i < opaque; ++i) {
            const size_t entry = quantized[i];
            sums[3 * entry] += red[i];
            sums[3 * entry + 1] += green[i];
            sums[3 * entry + 2] += blue[i];
            ++counts[entry];
        }
        for (size_t entry = 0; entry < counts.size(); ++entry) {
            const uint64_t n = counts[entry];
            if (n == 0)
                continue;
            // Adding n / 2 rounds to the nearest: a sum of 10 over 4 pixels gives 3, not 2.
            colors[entry].Red = static_cast<GifByteType>((sums[3 * entry] + n / 2) / n);
            colors[entry].Green = static_cast<GifByteType>((sums[3 * entry + 1] + n / 2) / n);
            colors[entry].Blue = static_cast<GifByteType>((sums[3 * entry + 2] + n / 2) / n);
        }
    }
    const int transparent = hasTransparent ? colorCount : NO_TRANSPARENT_COLOR;
    // With 100 colours and transparency the transparent index is 100, and the 101 entries grow to
    // 128.
    const int mapSize = PowerOfTwoAtLeast(colorCount + (hasTransparent ? 1 : 0));
    colors.resize(static_cast<size_t>(mapSize));

    std::vector<GifByteType> indexes(pixels);
    size_t next = 0;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        GifByteType *row = indexes.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            row[x] = qAlpha(line[x]) >= 128 ? quantized[next++]
                                            : static_cast<GifByteType>(transparent);
    }
    return WriteIndexed(width, height, indexes, colors, transparent);
}

QImage DoOptimize(const QImage &bitmap, const QImage &previous)
{
    QImage result = bitmap.convertToFormat(QImage::Format_ARGB32);
    if (previous.size() != result.size())
        return result;
    const QImage before = previous.convertToFormat(QImage::Format_ARGB32);
    const int width = result.width();
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        const auto *old = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Whole ARGB values are compared, so a pixel that differs in alpha alone is kept.
            if (line[x] == old[x])
                line[x] = 0x00000000;
        }
    }
    return result;
}

} // namespace tavrio
