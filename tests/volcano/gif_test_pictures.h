#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures for the GIF tests and a second, independent reading of GIF files through
// giflib, so the builder's output is checked by a reader other than the one it uses.
namespace tavrio::test {

// A camera-like test picture: a coarse colour field (192 colours) with a light square
// whose position follows `step`, so consecutive steps differ in a small part only.
QImage GifTestPicture(int width, int height, int step);

// What giflib reads from a GIF file, frames composed as a viewer shows them.
struct TGiflibReading {
    QString Error; // empty when giflib read the file
    int Width = 0;
    int Height = 0;
    std::vector<int> DelaysMs;
    // The NETSCAPE2.0 repeat count; none when the file has no such block.
    std::optional<int> LoopCount;
    QByteArray Comment; // all comment sub-blocks joined
    // Per frame: the composed picture (ARGB32) and whether every pixel of the frame's own
    // image is its transparent index.
    std::vector<QImage> Composed;
    std::vector<bool> FullyTransparent;
};
TGiflibReading ReadWithGiflib(const QByteArray &bytes);

// The largest difference of any colour channel between two pictures of the same size
// (alpha ignored); 256 when the sizes differ.
int MaxChannelDifference(const QImage &a, const QImage &b);

} // namespace tavrio::test
