/*
 * Paints shapes white on black with QPainter, turns the picture into byte masks, and measures how
 * far pixels lie from a mask. Shapes add up on one canvas until ToMask copies the result out, so
 * many polygons can share a mask. DistanceTo works by two sweeps over the grid, not by a search
 * per pixel.
 */
#include "raster.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <climits>

namespace tavrio::tools {

TCanvas::TCanvas(int width, int height)
    : FImage(width, height, QImage::Format_ARGB32_Premultiplied)
{
    FImage.fill(Qt::black);
}

void TCanvas::FillPolygon(const std::vector<QPolygon> &rings)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    QRect box;
    for (const QPolygon &ring : rings) {
        path.addPolygon(QPolygonF(ring));
        path.closeSubpath();
        box = box.united(ring.boundingRect());
    }
    // An empty list leaves the box null, which intersects nothing, so rings.front() below is
    // reached with at least one ring.
    if (!box.intersects(FImage.rect().adjusted(-2, -2, 2, 2)))
        return;
    QPainter p(&FImage);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
    // QRect counts both end pixels, so corners at x 10 and 12 give width 3. Pen width 0 means a
    // one-pixel line.
    if (box.width() <= 3 && box.height() <= 3) {
        p.setPen(QPen(Qt::white, 0));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(rings.front());
    }
}

void TCanvas::DrawPolyline(const QPolygon &line)
{
    if (!line.boundingRect().intersects(FImage.rect().adjusted(-2, -2, 2, 2)))
        return;
    QPainter p(&FImage);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Through pixel centres, so a straight run lights one pixel row fully.
    p.translate(0.5, 0.5);
    p.setPen(QPen(Qt::white, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);
}

TMask TCanvas::ToMask(bool coverage) const
{
    TMask m(FImage.width(), FImage.height());
    for (int y = 0; y < FImage.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(FImage.constScanLine(y));
        for (int x = 0; x < FImage.width(); ++x) {
            // White on opaque black keeps the three channels equal, so red alone gives the
            // coverage.
            const int r = qRed(row[x]);
            m.at(x, y) = static_cast<quint8>(coverage ? r : (r >= 128 ? 1 : 0));
        }
    }
    return m;
}

std::vector<int> DistanceTo(const TMask &target, bool wrapX)
{
    // Wrapping is done by padding with copies of the opposite edge; 400 pixels is far
    // beyond where the map's gradients stop changing.
    const int pad = wrapX ? std::min(400, target.width) : 0;
    const int w = target.width + 2 * pad;
    const int h = target.height;
    // Means unreached, yet is small enough that adding a step cost cannot overflow.
    const int inf = INT_MAX / 4;
    std::vector<int> d(static_cast<size_t>(w) * static_cast<size_t>(h), inf);
    auto idx = [w](int x, int y) {
        return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A negative remainder stays negative in C++, hence the second step: width 1000 and
            // pad 400 turn x 0 into -400, then 600.
            const int sx = ((x - pad) % target.width + target.width) % target.width;
            if (target.at(sx, y))
                d[idx(x, y)] = 0;
        }
    auto relax = [&](int x, int y, int nx, int ny, int cost) {
        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
            return;
        d[idx(x, y)] = std::min(d[idx(x, y)], d[idx(nx, ny)] + cost);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // This sweep reads the neighbours to the left and above, the second those to the right
            // and below. A target 3 across and 1 down costs 4 + 3 + 3 = 10, so its distance is 3.
            relax(x, y, x - 1, y, 3);
            relax(x, y, x - 1, y - 1, 4);
            relax(x, y, x, y - 1, 3);
            relax(x, y, x + 1, y - 1, 4);
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            relax(x, y, x + 1, y, 3);
            relax(x, y, x + 1, y + 1, 4);
            relax(x, y, x, y + 1, 3);
            relax(x, y, x - 1, y + 1, 4);
        }
    std::vector<int> out(static_cast<size_t>(target.width) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < target.width; ++x)
            out[static_cast<size_t>(y) * static_cast<size_t>(target.width) + static_cast<size_t>(x)]
                = d[idx(x + pad, y)] / 3;
    return out;
}

} // namespace tavrio::tools
