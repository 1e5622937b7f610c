#pragma once

#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <vector>

// Decoding of quantized TopoJSON topologies into lon/lat rings.
namespace tavrio::tools {

using Ring = std::vector<QPointF>; // x = longitude, y = latitude, degrees
using Polygon = std::vector<Ring>; // first ring outer, the others holes

struct TopoGeometry {
    QString id; // "id" member (ISO numeric code in world-atlas)
    QJsonObject properties;
    std::vector<std::vector<std::vector<int>>> arcRefs; // polygons -> rings -> arc indexes
};

class TTopology {
public:
    explicit TTopology(const QString &path);

    const std::vector<TopoGeometry> &Geometries(const QString &object) const;
    // The rings of one geometry, joined from its arcs.
    std::vector<Polygon> Polygons(const TopoGeometry &g) const;
    // The points of one arc (a negative index is the reversed arc ~i).
    Ring Arc(int index) const;
    int ArcCount() const { return static_cast<int>(FArcs.size()); }

private:
    std::vector<Ring> FArcs;
    std::vector<std::pair<QString, std::vector<TopoGeometry>>> FObjects;
};

} // namespace tavrio::tools
