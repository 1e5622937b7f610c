/*
 * Reads a TopoJSON file once, turns its arcs into absolute points, and joins them into polygon
 * rings on request. Geometries keep arc numbers instead of points, because neighbouring shapes can
 * share an arc. Geometries finds them by object name, and Polygons resolves their numbers through
 * Arc. A wrong file type, an unknown object or a bad index ends in a ToolError.
 */
#include "topojson.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "tool_support.h"

namespace tavrio::tools {

namespace {

// The numbers stay signed here, as the sign carries the direction that Arc decodes.
std::vector<std::vector<int>> ReadRings(const QJsonArray &rings)
{
    std::vector<std::vector<int>> out;
    for (const QJsonValue &ring : rings) {
        std::vector<int> refs;
        for (const QJsonValue &a : ring.toArray())
            refs.push_back(a.toInt());
        out.push_back(std::move(refs));
    }
    return out;
}

} // namespace

TTopology::TTopology(const QString &path)
{
    const QJsonDocument doc = QJsonDocument::fromJson(ReadAll(path));
    const QJsonObject root = doc.object();
    // Text that does not parse gives an empty document, whose missing type fails here too.
    if (root.value(QStringLiteral("type")).toString() != QStringLiteral("Topology"))
        throw ToolError(path.toStdString() + ": not a TopoJSON topology");
    const QJsonObject transform = root.value(QStringLiteral("transform")).toObject();
    const QJsonArray scale = transform.value(QStringLiteral("scale")).toArray();
    const QJsonArray translate = transform.value(QStringLiteral("translate")).toArray();
    const double sx = scale.at(0).toDouble(), sy = scale.at(1).toDouble();
    const double tx = translate.at(0).toDouble(), ty = translate.at(1).toDouble();
    // Quantized arcs are delta-encoded integer positions.
    for (const QJsonValue &arcValue : root.value(QStringLiteral("arcs")).toArray()) {
        Ring arc;
        // The sums restart for each arc, since its first pair is an absolute position. With scale
        // 0.01 and offset -180, x steps of 500 and 20 give -175 and then -174.8.
        qint64 x = 0, y = 0;
        for (const QJsonValue &p : arcValue.toArray()) {
            const QJsonArray xy = p.toArray();
            x += xy.at(0).toInteger();
            y += xy.at(1).toInteger();
            arc.emplace_back(static_cast<double>(x) * sx + tx, static_cast<double>(y) * sy + ty);
        }
        FArcs.push_back(std::move(arc));
    }
    const QJsonObject objects = root.value(QStringLiteral("objects")).toObject();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        std::vector<TopoGeometry> geometries;
        for (const QJsonValue &gv :
            it.value().toObject().value(QStringLiteral("geometries")).toArray()) {
            const QJsonObject go = gv.toObject();
            TopoGeometry g;
            const QJsonValue id = go.value(QStringLiteral("id"));
            // A numeric id is not converted and ends up as an empty string.
            g.id = id.isString() ? id.toString() : QString();
            g.properties = go.value(QStringLiteral("properties")).toObject();
            const QString type = go.value(QStringLiteral("type")).toString();
            const QJsonArray arcs = go.value(QStringLiteral("arcs")).toArray();
            // A Polygon is stored as a list of one, so Polygons can treat both types alike. Other
            // types keep no arcs and yield no polygons.
            if (type == QStringLiteral("Polygon"))
                g.arcRefs.push_back(ReadRings(arcs));
            else if (type == QStringLiteral("MultiPolygon"))
                for (const QJsonValue &poly : arcs)
                    g.arcRefs.push_back(ReadRings(poly.toArray()));
            geometries.push_back(std::move(g));
        }
        FObjects.emplace_back(it.key(), std::move(geometries));
    }
}

// The reference points into this topology, so it must not outlive it.
const std::vector<TopoGeometry> &TTopology::Geometries(const QString &object) const
{
    for (const auto &[name, geometries] : FObjects)
        if (name == object)
            return geometries;
    throw ToolError("topology has no object " + object.toStdString());
}

Ring TTopology::Arc(int index) const
{
    const bool reversed = index < 0;
    // Complement instead of negation lets arc 0 be reversed too: -1 means arc 0 and -3 means arc
    // 2.
    const int i = reversed ? ~index : index;
    if (i < 0 || i >= ArcCount())
        throw ToolError("arc index out of range");
    // Works on a copy, so reversing leaves the stored arc as it is for a shape that uses it
    // forwards.
    Ring arc = FArcs[static_cast<size_t>(i)];
    if (reversed)
        std::reverse(arc.begin(), arc.end());
    return arc;
}

std::vector<Polygon> TTopology::Polygons(const TopoGeometry &g) const
{
    std::vector<Polygon> polygons;
    for (const auto &rings : g.arcRefs) {
        Polygon polygon;
        for (const auto &refs : rings) {
            Ring ring;
            for (int ref : refs) {
                Ring arc = Arc(ref);
                // Each following arc starts on the point the previous one ended on.
                ring.insert(ring.end(), arc.begin() + (ring.empty() ? 0 : 1), arc.end());
            }
            polygon.push_back(std::move(ring));
        }
        polygons.push_back(std::move(polygon));
    }
    return polygons;
}

} // namespace tavrio::tools
