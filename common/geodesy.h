#pragma once

#include <QString>

#include "common/records.h"

// Pure numeric functions: map projections, distances, intensity estimate and the
// intensity class conversions. No state, no I/O (errors are logged and give 0).
namespace tavrio {

// Japan base map (960 x 970), Mercator fitted so that (135.57, 35.7) is (480, 485).
TPoint LatLonToMapXY(TPointF pos);
// World map (1440 x 932) centred on 150 E; (0, 0) outside latitudes -55.97..83.63.
TPoint LatLonToWorldXY(TPointF pos);

} // namespace tavrio
