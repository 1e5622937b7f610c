#pragma once

#include <QImage>
#include <QPolygon>
#include <vector>

// Masks and distance fields for the base-map generator. A mask is a width x height
// array of 0/1 (or 0..255 coverage) bytes.
namespace tavrio::tools {

struct TMask {
    int width = 0;
    int height = 0;
    std::vector<quint8> v;

    TMask(int w, int h)
        : width(w)
        , height(h)
        , v(static_cast<size_t>(w) * static_cast<size_t>(h), 0)
    {
    }
    quint8 &at(int x, int y)
    {
        return v[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    quint8 at(int x, int y) const
    {
        return v[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Painting target for polygons and lines; white on black, read back as a mask.
class TCanvas {
public:
    TCanvas(int width, int height);
    // Fills the polygon (rings: outer and holes, even-odd) without antialiasing, so a
    // pixel is either in or out. Polygons too small to cover a pixel's centre still set
    // the pixel they lie on, so small islands do not vanish.
    void FillPolygon(const std::vector<QPolygon> &rings);
    // Draws an antialiased one-pixel line; the mask holds the coverage.
    void DrawPolyline(const QPolygon &line);
    TMask ToMask(bool coverage) const;

private:
    QImage FImage;
};

// Distance in pixels from every pixel to the nearest pixel where `target` is set
// (3-4 chamfer metric, divided by 3 and rounded down). When wrapX is set the left and
// right edges are neighbours (the world map wraps at its seam).
std::vector<int> DistanceTo(const TMask &target, bool wrapX);

} // namespace tavrio::tools
