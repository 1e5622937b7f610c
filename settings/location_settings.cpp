/*
 * Builds a self-contained copy of the home settings; the map position is not stored but converted
 * from the saved latitude and longitude, so PointF must be filled before PointXY.
 */
#include "settings/location_settings.h"

#include "common/geodesy.h"
#include "settings/options.h"
#include "settings/options_sections.h"

namespace tavrio {

TCurrentLocation CurrentLocationFromOptions(TOptions &options)
{
    auto &loc = options.Location();
    TCurrentLocation home;
    home.PointF = loc.Point();
    home.PointXY = LatLonToMapXY(home.PointF);
    home.City = loc.City();
    home.AreaName = loc.AreaName();
    home.AreaCode = loc.AreaCode();
    home.Prefecture = loc.Prefecture();
    home.AmpFactor = loc.AmpFactor();
    return home;
}

} // namespace tavrio
