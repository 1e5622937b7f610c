/*
 * Draws repeatable pictures for GIF tests, reads a GIF held in memory back through giflib, and
 * measures how far apart two pictures are. For a reading, giflib pulls its bytes through a
 * callback over the caller's array and decodes the whole file; the extensions are then gathered
 * and the frames painted in order onto one shared canvas. On failure only the error text is set
 * and the other fields keep their defaults.
 */
#include "gif_test_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>

#include <QPainter>

namespace tavrio::test {

QImage GifTestPicture(int width, int height, int step)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(16 * (16 * x / width), 16 * (12 * y / height), 96);
    }
    QPainter painter(&image);
    const int side = std::max(4, width / 8);
    // At width 200 the side is 25, so step 3 puts the left edge at 3 * 25 / 2 = 37. The remainder
    // by 175 keeps the square inside the picture, and the lower bound of 1 avoids a division by
    // zero in tiny ones.
    painter.fillRect((step * side / 2) % std::max(1, width - side), height / 3, side, side,
        QColor(240, 232, 200));
    return image;
}

namespace {

struct TMemoryInput {
    const QByteArray *Bytes;
    qsizetype Pos;
};

int ReadFromMemory(GifFileType *gif, GifByteType *buffer, int length)
{
    auto *input = static_cast<TMemoryInput *>(gif->UserData);
    // Near the end this yields fewer bytes than asked for, and 0 once everything is read, so a
    // cut-off file becomes a read error in giflib instead of a read past the array.
    const qsizetype count = std::min<qsizetype>(length, input->Bytes->size() - input->Pos);
    std::memcpy(buffer, input->Bytes->constData() + input->Pos, static_cast<size_t>(count));
    input->Pos += count;
    return static_cast<int>(count);
}

// Runs once per frame and once for the file, adding to the same reading: comments are joined
// without a separator, and a later loop block replaces an earlier count.
void ReadExtensions(const ExtensionBlock *blocks, int count, TGiflibReading &reading)
{
    for (int i = 0; i < count; ++i) {
        const ExtensionBlock &block = blocks[i];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11
            && std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && i + 1 < count) {
            const ExtensionBlock &data = blocks[i + 1];
            // The count is stored low byte first: data bytes 1, 99, 0 give 99.
            if (data.ByteCount == 3 && data.Bytes[0] == 1)
                reading.LoopCount = data.Bytes[1] | (data.Bytes[2] << 8);
        }
        if (block.Function == COMMENT_EXT_FUNC_CODE) {
            reading.Comment.append(reinterpret_cast<const char *>(block.Bytes), block.ByteCount);
            // A comment longer than one sub-block of 255 bytes goes on in continuation blocks,
            // which giflib keeps as separate entries.
            for (int j = i + 1; j < count && blocks[j].Function == CONTINUE_EXT_FUNC_CODE; ++j)
                reading.Comment.append(
                    reinterpret_cast<const char *>(blocks[j].Bytes), blocks[j].ByteCount);
        }
    }
}

} // namespace

TGiflibReading ReadWithGiflib(const QByteArray &bytes)
{
    TGiflibReading reading;
    TMemoryInput input{&bytes, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&input, ReadFromMemory, &error);
    if (!gif) {
        reading.Error = QString::fromUtf8(GifErrorString(error));
        return reading;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        reading.Error = QString::fromUtf8(GifErrorString(gif->Error));
        DGifCloseFile(gif, &error);
        return reading;
    }
    reading.Width = gif->SWidth;
    reading.Height = gif->SHeight;

    // giflib hands the extensions before an image to that image, and those after the last
    // one to the file.
    for (int f = 0; f < gif->ImageCount; ++f)
        ReadExtensions(
            gif->SavedImages[f].ExtensionBlocks, gif->SavedImages[f].ExtensionBlockCount, reading);
    ReadExtensions(gif->ExtensionBlocks, gif->ExtensionBlockCount, reading);

    QImage canvas(gif->SWidth, gif->SHeight, QImage::Format_ARGB32);
    // The canvas is not cleared between frames, so a pixel that a frame leaves transparent keeps
    // what earlier frames painted there.
    canvas.fill(Qt::transparent);
    for (int f = 0; f < gif->ImageCount; ++f) {
        const SavedImage &saved = gif->SavedImages[f];
        GraphicsControlBlock control{};
        // Preset for frames without a graphics control block: the call below then leaves the
        // structure alone, and no raster index equals this negative value.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, f, &control);
        // GIF delays are in hundredths of a second: 30 becomes 300 ms.
        reading.DelaysMs.push_back(control.DelayTime * 10);
        const ColorMapObject *map
            = saved.ImageDesc.ColorMap ? saved.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc &desc = saved.ImageDesc;
        bool allTransparent = true;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const int index = saved.RasterBits[y * desc.Width + x];
                if (index == control.TransparentColor)
                    continue;
                allTransparent = false;
                const int cx = desc.Left + x;
                const int cy = desc.Top + y;
                if (!map || index >= map->ColorCount || cx >= canvas.width()
                    || cy >= canvas.height())
                    continue;
                const GifColorType c = map->Colors[index];
                canvas.setPixel(cx, cy, qRgb(c.Red, c.Green, c.Blue));
            }
        }
        reading.Composed.push_back(canvas.copy());
        reading.FullyTransparent.push_back(allTransparent);
    }
    // Frees the saved images and colour maps, so everything taken from them has to be copied
    // before this.
    DGifCloseFile(gif, &error);
    return reading;
}

int MaxChannelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    // One common 32-bit format lets the scan lines of both pictures be read as QRgb, whatever
    // formats came in.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(l[x]) - qRed(r[x])),
                std::abs(qGreen(l[x]) - qGreen(r[x])), std::abs(qBlue(l[x]) - qBlue(r[x]))});
        }
    }
    return worst;
}

} // namespace tavrio::test
