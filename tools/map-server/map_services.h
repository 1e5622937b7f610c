#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "topojson.h"

// The answers of the map-server tool: everything here is computed from the public
// municipality outlines (MLIT N03, 2021) and the program's own municipality code table,
// nothing is copied from the services it stands in for.
namespace tavrio::tools {

struct TMunicipality {
    QString Code; // five-digit JIS code
    QString Prefecture;
    QString Name; // as an address writes it: 高座郡寒川町, 札幌市中央区
    QString City; // the designated city of a ward (札幌市), else empty
    std::vector<Polygon> Polygons;
    QRectF Box; // x = longitude, y = latitude
    QPointF Inside; // a point inside, near the middle
};

class TMapServices {
public:
    // `dataFolder` is ../shared/data; empty or missing: plain tiles and no places.
    explicit TMapServices(const QString &dataFolder);

    int MunicipalityCount() const { return static_cast<int>(m_municipalities.size()); }

    // A 256-pixel PNG tile in the web map's (Web Mercator) tiling.
    QByteArray Tile(int z, int x, int y) const;
    // The address search's answer: a JSON array of one point feature for the
    // municipality the query starts with (or names), titled with the query's address;
    // an empty array when none matches.
    QByteArray Search(const QString &query) const;
    // The reverse geocoder's answer: {"results":{"muniCd":…,"lv01Nm":""}} for the
    // municipality at the point, the code as a number (no leading zero); {} at sea.
    QByteArray Reverse(double lat, double lon) const;
    // J-SHIS's mesh information in GML with the given amplification.
    static QByteArray MeshInfo(const QString &arv);

    const TMunicipality *At(double lat, double lon) const;
    const TMunicipality *Named(const QString &query, QString *rest = nullptr) const;

private:
    std::vector<TMunicipality> m_municipalities;
    std::vector<Polygon> m_prefectureBorders; // prefecture outlines, drawn heavier
};

} // namespace tavrio::tools
