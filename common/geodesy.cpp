#include "common/geodesy.h"

#include <cmath>

#include "common/number_format.h"

namespace tavrio {

namespace {

// Mercator ordinate of a latitude in radians.
double MercatorY(double phi)
{
    return std::asinh(std::tan(phi));
}

} // namespace

TPoint LatLonToMapXY(TPointF pos)
{
    TPoint p;
    p.X = RoundToInt((static_cast<double>(pos.X) - 135.57) * 34.765745 + 480);
    p.Y = RoundToInt((MercatorY(pos.Y * 0.0174532925) - MercatorY(0.62308254225)) * -1996.439536 + 485);
    return p;
}

TPoint LatLonToWorldXY(TPointF pos)
{
    const double lat = pos.Y;
    if (!(lat >= -55.97 && lat <= 83.63))
        return {};
    TPoint p;
    p.X = RoundToInt((static_cast<double>(pos.X) - 150) * 4.008703 + 720);
    if (p.X < 0)
        p.X += 1440;
    const double ref = MercatorY(1.11177473225);
    if (lat >= 0)
        p.Y = RoundToInt((MercatorY(lat * 0.0174532925) - ref) * -227.5 + 331);
    else
        p.Y = 1324 - RoundToInt((MercatorY(-lat * 0.0174532925) - ref) * -227.5 + 331);
    return p;
}

} // namespace tavrio
