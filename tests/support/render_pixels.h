#pragma once

#include <QImage>
#include <QRect>

// Small pixel helpers shared by the rendering tests. Layers are premultiplied ARGB; the
// helpers read colours back unpremultiplied so they compare with settings colours.
namespace tavrio::test {

inline QImage TransparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The straight ARGB value of a pixel.
inline QRgb StraightPixel(const QImage &image, int x, int y)
{
    return qUnpremultiply(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
}

inline int AlphaAt(const QImage &image, int x, int y)
{
    return qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
}

// The smallest rectangle holding every pixel that is not fully transparent.
inline QRect OpaqueBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (AlphaAt(image, x, y) != 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace tavrio::test
