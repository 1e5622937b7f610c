// Rasterises the two base maps from the public outlines:
//   make_base_maps <data folder> <output folder> [<preview folder>]
//
// The images hold layers, not colours (the map builder paints them): on the Japan map
// blue = sea, green = Japan, red alone = other countries, red + green = prefecture
// border; on the world map blue = sea, green = land. The channel value is the position in
// the layer's gradient (255 = the gradient's first colour). Chosen values:
//   sea      255 at the coast, falling 2 per pixel offshore (3 on the world map) to a
//            floor of 15 (45): light water along the coasts, deep blue in open sea;
//   Japan    255 at the coast, falling 4 per pixel inland to 155: with the default
//            green-to-black gradient the mountains of the interior read darker;
//   land     (world map) the same as Japan;
//   other    255 at the coast, falling 3 per pixel inland to 165;
//   border   red = antialiased line coverage, so borders are smooth and at most as light
//            as the blend setting allows; green keeps the Japan value underneath.
// Every vertex is placed with the program's own projections, so sites, areas and
// epicentres land on the same pixels as the outlines.

#include <QCoreApplication>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "common/geodesy.h"
#include "map_preview.h"
#include "raster.h"
#include "tool_support.h"
#include "topojson.h"

using namespace tavrio;
using namespace tavrio::tools;

namespace {

constexpr int kJapanW = 960, kJapanH = 970;
constexpr int kWorldW = 1440, kWorldH = 932;
constexpr double kWorldMinLat = -55.97, kWorldMaxLat = 83.63;

// Longitudes made continuous along a ring (world-atlas rings cross the antimeridian
// without being cut).
Ring Unwrapped(const Ring &ring)
{
    Ring out = ring;
    for (size_t i = 1; i < out.size(); ++i) {
        double lon = out[i].x();
        while (lon - out[i - 1].x() > 180)
            lon -= 360;
        while (lon - out[i - 1].x() < -180)
            lon += 360;
        out[i].setX(lon);
    }
    return out;
}

QPolygon ToJapanMap(const Ring &ring, double lonShift)
{
    QPolygon poly;
    poly.reserve(static_cast<int>(ring.size()));
    for (const QPointF &p : ring) {
        const TPoint xy = LatLonToMapXY(
            TPointF{static_cast<float>(p.x() + lonShift), static_cast<float>(p.y())});
        if (poly.isEmpty() || poly.last() != QPoint(xy.X, xy.Y))
            poly << QPoint(xy.X, xy.Y);
    }
    return poly;
}

// World-map columns made continuous along the ring: the projection wraps at its seam
// (30 W), which would otherwise draw a line across the whole map.
QPolygon ToWorldMap(const Ring &ring)
{
    QPolygon poly;
    poly.reserve(static_cast<int>(ring.size()));
    for (const QPointF &p : ring) {
        const double lat = std::clamp(p.y(), kWorldMinLat, kWorldMaxLat);
        const TPoint xy
            = LatLonToWorldXY(TPointF{static_cast<float>(p.x()), static_cast<float>(lat)});
        int x = xy.X;
        if (!poly.isEmpty()) {
            while (x - poly.last().x() > kWorldW / 2)
                x -= kWorldW;
            while (x - poly.last().x() < -kWorldW / 2)
                x += kWorldW;
        }
        if (poly.isEmpty() || poly.last() != QPoint(x, xy.Y))
            poly << QPoint(x, xy.Y);
    }
    return poly;
}

int Fall(int distance, int perPixel, int floor)
{
    return std::max(floor, 255 - distance * perPixel);
}

void Save(const QImage &image, const QString &path)
{
    QImageWriter writer(path, "png");
    writer.setQuality(0); // strongest compression; the output is the same on every run
    if (!writer.write(image))
        throw ToolError(
            "cannot write " + path.toStdString() + ": " + writer.errorString().toStdString());
}

QImage JapanMap(const QString &data)
{
    // Other countries first; Japan from the prefecture outlines on top, which also
    // shows the Northern Territories as Japan (Natural Earth gives them to Russia).
    TCanvas foreignCanvas(kJapanW, kJapanH);
    {
        const TTopology world(data + QStringLiteral("/geo/world/countries-10m.json"));
        for (const TopoGeometry &g : world.Geometries(QStringLiteral("countries"))) {
            if (g.id == QStringLiteral("392") || g.id == QStringLiteral("010"))
                continue;
            for (const Polygon &polygon : world.Polygons(g))
                for (double shift : {0.0, 360.0, -360.0}) {
                    std::vector<QPolygon> rings;
                    for (const Ring &ring : polygon)
                        rings.push_back(ToJapanMap(Unwrapped(ring), shift));
                    foreignCanvas.FillPolygon(rings);
                }
        }
    }
    const TTopology prefs(data + QStringLiteral("/geo/japan/prefectures_smri_s0010.topojson"));
    const auto &prefGeometries = prefs.Geometries(QStringLiteral("prefectures"));
    if (prefGeometries.size() != 47)
        throw ToolError("prefectures: expected 47 geometries");
    TCanvas japanCanvas(kJapanW, kJapanH);
    std::map<int, std::set<size_t>> arcUsers; // arc -> prefectures using it
    for (size_t i = 0; i < prefGeometries.size(); ++i) {
        for (const Polygon &polygon : prefs.Polygons(prefGeometries[i])) {
            std::vector<QPolygon> rings;
            for (const Ring &ring : polygon)
                rings.push_back(ToJapanMap(ring, 0));
            japanCanvas.FillPolygon(rings);
        }
        for (const auto &rings : prefGeometries[i].arcRefs)
            for (const auto &refs : rings)
                for (int ref : refs)
                    arcUsers[ref < 0 ? ~ref : ref].insert(i);
    }
    // A border is an arc shared by two prefectures; coastlines belong to one.
    TCanvas borderCanvas(kJapanW, kJapanH);
    for (const auto &[arc, users] : arcUsers)
        if (users.size() >= 2)
            borderCanvas.DrawPolyline(ToJapanMap(prefs.Arc(arc), 0));

    const TMask japan = japanCanvas.ToMask(false);
    TMask foreign = foreignCanvas.ToMask(false);
    const TMask border = borderCanvas.ToMask(true);
    TMask land(kJapanW, kJapanH), notJapan(kJapanW, kJapanH), notForeign(kJapanW, kJapanH);
    for (size_t i = 0; i < japan.v.size(); ++i) {
        if (japan.v[i])
            foreign.v[i] = 0;
        land.v[i] = japan.v[i] || foreign.v[i];
        notJapan.v[i] = !japan.v[i];
        notForeign.v[i] = !foreign.v[i];
    }
    const std::vector<int> toLand = DistanceTo(land, false);
    const std::vector<int> inlandJapan = DistanceTo(notJapan, false);
    const std::vector<int> inlandForeign = DistanceTo(notForeign, false);

    QImage image(kJapanW, kJapanH, QImage::Format_RGB32);
    for (int y = 0; y < kJapanH; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kJapanW; ++x) {
            const size_t i = static_cast<size_t>(y) * kJapanW + static_cast<size_t>(x);
            if (japan.v[i]) {
                const int g = Fall(inlandJapan[i], 4, 155);
                row[x] = qRgb(border.v[i], g, 0);
            } else if (foreign.v[i]) {
                row[x] = qRgb(Fall(inlandForeign[i], 3, 165), 0, 0);
            } else {
                row[x] = qRgb(0, 0, Fall(toLand[i], 2, 15));
            }
        }
    }
    return image;
}

QImage WorldMap(const QString &data)
{
    const TTopology world(data + QStringLiteral("/geo/world/countries-50m.json"));
    const auto &landGeometries = world.Geometries(QStringLiteral("land"));
    TCanvas canvas(kWorldW, kWorldH);
    for (const TopoGeometry &g : landGeometries)
        for (const Polygon &polygon : world.Polygons(g)) {
            // Antarctica lies wholly south of the map's band; clamping it would paint a
            // false coast along the bottom edge.
            double north = -90;
            for (const QPointF &p : polygon.front())
                north = std::max(north, p.y());
            if (north < kWorldMinLat)
                continue;
            std::vector<QPolygon> rings;
            for (const Ring &ring : polygon)
                rings.push_back(ToWorldMap(ring));
            // Drawn three times so outlines crossing the seam show on both sides.
            for (int shift : {0, kWorldW, -kWorldW}) {
                std::vector<QPolygon> shifted = rings;
                for (QPolygon &r : shifted)
                    r.translate(shift, 0);
                canvas.FillPolygon(shifted);
            }
        }
    const TMask land = canvas.ToMask(false);
    TMask sea(kWorldW, kWorldH);
    for (size_t i = 0; i < land.v.size(); ++i)
        sea.v[i] = !land.v[i];
    const std::vector<int> toLand = DistanceTo(land, true);
    const std::vector<int> inland = DistanceTo(sea, true);
    QImage image(kWorldW, kWorldH, QImage::Format_ARGB32);
    for (int y = 0; y < kWorldH; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWorldW; ++x) {
            const size_t i = static_cast<size_t>(y) * kWorldW + static_cast<size_t>(x);
            row[x] = land.v[i] ? qRgba(0, Fall(inland[i], 4, 155), 0, 255)
                               : qRgba(0, 0, Fall(toLand[i], 3, 45), 255);
        }
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(
            stderr, "usage: make_base_maps <data folder> <output folder> [<preview folder>]\n");
        return 2;
    }
    const QString data = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    try {
        const QImage japan = JapanMap(data);
        const QImage world = WorldMap(data);
        Save(japan, out + QStringLiteral("/MAPDATA"));
        Save(world, out + QStringLiteral("/WORLDMAP"));
        if (argc == 4) {
            const QString previews = QString::fromLocal8Bit(argv[3]);
            Save(PreviewWithDefaultColours(japan, true),
                previews + QStringLiteral("/map-japan.png"));
            Save(PreviewWithDefaultColours(world, false),
                previews + QStringLiteral("/map-world.png"));
        }
        std::printf("make_base_maps: MAPDATA %dx%d, WORLDMAP %dx%d\n", japan.width(),
            japan.height(), world.width(), world.height());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_base_maps: %s\n", e.what());
        return 1;
    }
    return 0;
}
