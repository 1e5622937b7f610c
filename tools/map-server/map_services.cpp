/*
 * Loads municipality and prefecture outlines from TopoJSON once, in the constructor, and answers
 * map tile, address search and reverse geocoding requests from them. The query methods are const
 * and only read the two lists, and the pointers that At and Named return point into the
 * municipality list. Outline points hold longitude in x and latitude in y, and Tile alone converts
 * them to Web Mercator pixels. When no municipality was loaded, tiles show a grid and both lookups
 * find nothing; MeshInfo is independent of the data.
 */
#include "map_services.h"

#include <cmath>
#include <numbers>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include "location/city_code_table.h"

namespace tavrio::tools {

namespace {

constexpr int kTileSize = 256;
const QColor kSea(0xC6, 0xDC, 0xEC);
const QColor kLand(0xF4, 0xF1, 0xEA);
const QColor kMunicipalBorder(0xC8, 0xBE, 0xB4);
const QColor kPrefectureBorder(0x9A, 0x8C, 0x80);

// Even-odd test: counts the edges that a ray from the point towards larger x crosses. For the
// square (0,0) to (4,4) and the point (1,2), the edges at x = 0 and x = 4 both span y = 2, but
// only the second lies to the right, so one crossing means inside.
bool RingContains(const Ring &ring, double x, double y)
{
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is tested whether or not the
    // ring repeats its first point.
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const QPointF &a = ring[i];
        const QPointF &b = ring[j];
        // Comparing both ends with the same strict > counts a vertex lying exactly on the ray
        // consistently for its two edges. It also rules out horizontal edges, so the division
        // below never has a zero divisor.
        if ((a.y() > y) != (b.y() > y)
            && x < (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()) + a.x())
            inside = !inside;
    }
    return inside;
}

// True when at least one polygon holds the point. Within a polygon each ring containing the point
// flips the result: outer ring alone gives inside, outer ring plus hole gives outside.
bool PolygonsContain(const std::vector<Polygon> &polygons, double x, double y)
{
    for (const Polygon &polygon : polygons) {
        bool inside = false;
        for (const Ring &ring : polygon)
            if (ring.size() > 2 && RingContains(ring, x, y))
                inside = !inside; // holes turn it back
        if (inside)
            return true;
    }
    return false;
}

// The y axis is latitude, so top() is the southern edge and bottom() the northern one. Tile builds
// its extent the same way round, which the intersects calls rely on.
QRectF BoxOf(const std::vector<Polygon> &polygons)
{
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const Polygon &polygon : polygons)
        for (const Ring &ring : polygon)
            for (const QPointF &p : ring) {
                minX = std::min(minX, p.x());
                maxX = std::max(maxX, p.x());
                minY = std::min(minY, p.y());
                maxY = std::max(maxY, p.y());
            }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

// The area centroid of the largest outer ring, or, when that falls outside (a bay, a
// hook), the inside point of a grid over it nearest to the centroid.
QPointF InsidePoint(const std::vector<Polygon> &polygons)
{
    // Stays null when no outer ring has three points and a non-zero area; the result is then the
    // point (0, 0).
    const Ring *largest = nullptr;
    double largestArea = 0;
    QPointF centroid;
    for (const Polygon &polygon : polygons) {
        if (polygon.empty() || polygon[0].size() < 3)
            continue;
        const Ring &ring = polygon[0];
        // Shoelace sums: a ends up as twice the signed area, its sign depending on the direction
        // of the ring.
        double a = 0, cx = 0, cy = 0;
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const double cross = ring[j].x() * ring[i].y() - ring[i].x() * ring[j].y();
            a += cross;
            cx += (ring[j].x() + ring[i].x()) * cross;
            cy += (ring[j].y() + ring[i].y()) * cross;
        }
        // Being strictly greater than a start of 0, this also keeps out rings of zero area, which
        // would divide by zero below.
        if (std::abs(a) > largestArea) {
            largestArea = std::abs(a);
            largest = &ring;
            // The centroid is the sum divided by six times the area, and a is already twice the
            // area, hence 3 * a. The sign cancels out. A square of side 2 at the origin gives a =
            // 8 and cx = 24, so x = 1.
            centroid = QPointF(cx / (3 * a), cy / (3 * a));
        }
    }
    if (!largest)
        return {};
    // Tested against all rings, so a centroid that falls in a hole is turned down too.
    if (PolygonsContain(polygons, centroid.x(), centroid.y()))
        return centroid;
    const QRectF box = BoxOf({Polygon{*largest}});
    // The answer when no grid point lies inside, as with a sliver narrower than the grid step.
    QPointF best = (*largest)[0];
    double bestDistance = 1e18;
    constexpr int kSteps = 40;
    // Runs from 1 to 39 in both directions, leaving out the box's own edges: at most 1521 points.
    for (int i = 1; i < kSteps; ++i)
        for (int j = 1; j < kSteps; ++j) {
            const double x = box.left() + box.width() * i / kSteps;
            const double y = box.top() + box.height() * j / kSteps;
            const double d = std::hypot(x - centroid.x(), y - centroid.y());
            // The cheap distance test goes first, so the polygon test runs only for points that
            // would improve the result.
            if (d < bestDistance && PolygonsContain(polygons, x, y)) {
                bestDistance = d;
                best = QPointF(x, y);
            }
        }
    return best;
}

// World pixel of a point at zoom z in Web Mercator.
QPointF WorldPixel(double lon, double lat, double worldSize)
{
    // worldSize is the width of the whole world in pixels, 256 at zoom 0, where longitude 0,
    // latitude 0 lands on (128, 128). y grows southwards, and the formula has no finite value at
    // the poles.
    const double phi = lat * std::numbers::pi / 180.0;
    return QPointF((lon + 180.0) / 360.0 * worldSize,
        (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * worldSize);
}

// Inverse of the y half of WorldPixel, with y counted in tiles from the northern edge. y = tiles /
// 2 gives the equator and y = 0 about 85.05 degrees; fractions are fine, which Tile uses for its
// margin.
double TileLatitude(double y, double tiles)
{
    return std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * y / tiles))) * 180.0
        / std::numbers::pi;
}

// Removes the ASCII and the full-width space, so that "静岡県 浜松市" can match names stored without a
// gap.
QString WithoutSpaces(QString text)
{
    text.remove(u' ');
    text.remove(u'\u3000');
    return text;
}

} // namespace

TMapServices::TMapServices(const QString &dataFolder)
{
    const QString municipalities
        = dataFolder + QStringLiteral("/cities/N03-21_210101_s0010.topojson.json");
    const QString prefectures
        = dataFolder + QStringLiteral("/geo/japan/prefectures_smri_s0010.topojson");
    // Without the municipality file the prefecture file is not read either, and the object stays
    // empty without an error.
    if (dataFolder.isEmpty() || !QFile::exists(municipalities))
        return;
    const TCityCodeTable codes;
    const TTopology topology(municipalities);
    for (const TopoGeometry &g : topology.Geometries(QStringLiteral("N03-21_210101"))) {
        const QString code = g.properties.value(QStringLiteral("N03_007")).toString();
        if (code.size() != 5)
            continue; // the few areas that belong to no municipality yet
        TMunicipality m;
        m.Code = code;
        const QString group = g.properties.value(QStringLiteral("N03_003")).toString();
        if (const auto names = codes.Find(code)) {
            m.Prefecture = names->Prefecture;
            m.Name = names->Municipality;
        } else {
            // Older codes the table no longer has (浜松市's wards before 2024).
            m.Prefecture = g.properties.value(QStringLiteral("N03_001")).toString();
            m.Name = group + g.properties.value(QStringLiteral("N03_004")).toString();
        }
        // Set only when the group is a city, so Named can find a ward by it; a district (郡) leaves
        // City empty.
        if (group.endsWith(u'市'))
            m.City = group;
        m.Polygons = topology.Polygons(g);
        // Box and Inside are worked out once here: Box lets At and Tile skip most outlines
        // cheaply, and Inside is the point Search returns.
        m.Box = BoxOf(m.Polygons);
        m.Inside = InsidePoint(m.Polygons);
        m_municipalities.push_back(std::move(m));
    }
    // Optional: without this file only the darker prefecture lines are absent from the tiles.
    if (QFile::exists(prefectures)) {
        const TTopology prefectureTopology(prefectures);
        const auto &objects = prefectureTopology.Geometries(QStringLiteral("prefectures"));
        for (const TopoGeometry &g : objects)
            for (Polygon &p : prefectureTopology.Polygons(g))
                m_prefectureBorders.push_back(std::move(p));
    }
}

// Paints from the bottom up: background, municipality areas with their borders, then prefecture
// borders, so the latter are not covered by a neighbour's fill. x counts from the west and y from
// the north; the caller checks their range.
QByteArray TMapServices::Tile(int z, int x, int y) const
{
    QImage image(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(m_municipalities.empty() ? kLand : kSea);
    const double tiles = std::pow(2.0, z);
    const double worldSize = tiles * kTileSize;
    // The tile's extent in degrees, a little wider so strokes at the edge are drawn.
    const double margin = 4.0 / kTileSize;
    // The first corner is the south-west one: y + 1 is the tile's lower edge and so its smaller
    // latitude.
    const QRectF extent(
        QPointF((x - margin) / tiles * 360.0 - 180.0, TileLatitude(y + 1 + margin, tiles)),
        QPointF((x + 1 + margin) / tiles * 360.0 - 180.0, TileLatitude(y - margin, tiles)));
    // World pixel of the tile's top left corner, subtracted from each point to get image
    // coordinates. At zoom 20, the highest main.cpp lets through, the product stays below 2^28 and
    // fits an int.
    const QPointF origin(x * kTileSize, y * kTileSize);
    // Puts all rings into one path; the odd-even fill leaves holes open, matching PolygonsContain.
    auto path = [&](const std::vector<Polygon> &polygons) {
        QPainterPath p;
        p.setFillRule(Qt::OddEvenFill);
        for (const Polygon &polygon : polygons)
            for (const Ring &ring : polygon) {
                if (ring.size() < 3)
                    continue;
                p.moveTo(WorldPixel(ring[0].x(), ring[0].y(), worldSize) - origin);
                for (size_t i = 1; i < ring.size(); ++i)
                    p.lineTo(WorldPixel(ring[i].x(), ring[i].y(), worldSize) - origin);
                p.closeSubpath();
            }
        return p;
    };
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_municipalities.empty()) {
        // No outlines: a plain grid, so moving the map still shows.
        painter.setPen(QPen(kMunicipalBorder, 1));
        // Lines at 0, 64, 128 and 192; the line at 256 is the next tile's 0, so the grid runs on
        // across tiles.
        for (int i = 0; i < kTileSize; i += 64) {
            painter.drawLine(i, 0, i, kTileSize);
            painter.drawLine(0, i, kTileSize, i);
        }
    }
    // 0 stands for no border below zoom 9. It must not reach QPen, where width 0 means a line one
    // pixel wide, hence the test before strokePath.
    const qreal municipalPen = z >= 9 ? 1.0 : 0.0;
    for (const TMunicipality &m : m_municipalities) {
        if (!m.Box.intersects(extent))
            continue;
        const QPainterPath p = path(m.Polygons);
        painter.fillPath(p, kLand);
        if (municipalPen > 0)
            painter.strokePath(p, QPen(kMunicipalBorder, municipalPen));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kPrefectureBorder, z >= 9 ? 2.0 : 1.0));
    for (const Polygon &polygon : m_prefectureBorders)
        if (BoxOf({polygon}).intersects(extent))
            painter.drawPath(path({polygon}));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Takes latitude first, while the box and the polygons want longitude first. The first match in
// file order wins; nullptr means no municipality there.
const TMunicipality *TMapServices::At(double lat, double lon) const
{
    for (const TMunicipality &m : m_municipalities)
        if (m.Box.contains(lon, lat) && PolygonsContain(m.Polygons, lon, lat))
            return &m;
    return nullptr;
}

// The municipality whose name the query starts with, longest name first: with its
// prefecture or without, with its district or without, a ward by its city's name.
const TMunicipality *TMapServices::Named(const QString &query, QString *rest) const
{
    const QString q = WithoutSpaces(query);
    const TMunicipality *best = nullptr;
    qsizetype bestLength = 0;
    for (const TMunicipality &m : m_municipalities) {
        QStringList names{m.Name};
        // Offers the name without its district too. The test is > 0, not >= 0, so that a name
        // beginning with this character, such as 郡山市, is left whole.
        const qsizetype gun = m.Name.indexOf(u'郡');
        if (gun > 0)
            names << m.Name.mid(gun + 1);
        if (!m.City.isEmpty())
            names << m.City;
        for (const QString &name : std::as_const(names))
            for (const QString &candidate : {m.Prefecture + name, name}) {
                // Strictly longer, so the first municipality in the list wins a tie: a bare city
                // name gives the first of its wards. For 神奈川県横浜市中区本町, an entry with Name 横浜市中区
                // matches 9 characters and beats the 7 of 神奈川県横浜市, leaving 本町 as the rest.
                if (candidate.size() > bestLength && q.startsWith(candidate)) {
                    best = &m;
                    bestLength = candidate.size();
                }
            }
    }
    // Cut from the query with its spaces removed; left untouched when nothing matched.
    if (best && rest)
        *rest = q.mid(bestLength);
    return best;
}

// Gives a JSON array with one feature, or an empty one when no name matches. Coordinates are
// longitude, then latitude, as in GeoJSON. The title carries the full name followed by whatever
// the query had after it.
QByteArray TMapServices::Search(const QString &query) const
{
    QString rest;
    const TMunicipality *m = Named(query, &rest);
    QJsonArray answer;
    if (m) {
        answer.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("Feature")},
            {QStringLiteral("geometry"),
                QJsonObject{{QStringLiteral("type"), QStringLiteral("Point")},
                    {QStringLiteral("coordinates"), QJsonArray{m->Inside.x(), m->Inside.y()}}}},
            {QStringLiteral("properties"),
                QJsonObject{{QStringLiteral("addressCode"), QString()},
                    {QStringLiteral("title"), m->Prefecture + m->Name + rest}}},
        });
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QByteArray TMapServices::Reverse(double lat, double lon) const
{
    const TMunicipality *m = At(lat, lon);
    if (!m)
        return QByteArrayLiteral("{}");
    // Going through toInt drops a leading zero: "01101" is sent as "1101".
    const QJsonObject results{{QStringLiteral("muniCd"), QString::number(m->Code.toInt())},
        {QStringLiteral("lv01Nm"), QString()}};
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), results}})
        .toJson(QJsonDocument::Compact);
}

// The amplification is inserted as text, so "1.50" keeps its last zero.
QByteArray TMapServices::MeshInfo(const QString &arv)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml\" "
                             "xmlns:jshis=\"http://www.j-shis.bosai.go.jp/map/gml\">\n"
                             " <gml:featureMember><jshis:SSTRCT><jshis:ARV>")
        + arv.toUtf8()
        + QByteArrayLiteral("</jshis:ARV></jshis:SSTRCT></gml:featureMember>\n"
                            "</gml:FeatureCollection>\n");
}

} // namespace tavrio::tools
