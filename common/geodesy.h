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

// Hubeny's distance on the Bessel ellipsoid, in km, computed in single precision.
// A non-finite result is logged as "GetHubenyDistance" and gives 0.
float GetHubenyDistance(TPointF a, TPointF b);

// The point reached from `start` along `bearing` degrees (clockwise from north) after
// `distanceKm` on a sphere of radius 6378.14 km; each coordinate rounded to 6 decimals.
// The longitude is not wrapped. A failure is logged as "Vincenty" and gives (0, 0).
TPointF Vincenty(TPointF start, float bearing, float distanceKm);

// A radius in km as Japan map pixels at `pos`: the horizontal pixel distance to the
// point that far to the west. Invalid input gives 0.
int KmToMapPixels(TPointF pos, float distanceKm);

// Estimated JMA instrumental intensity at `site` for an earthquake at `epicenter`
// (Si & Midorikawa 1999 attenuation, Midorikawa et al. 1999 intensity relation), never
// negative. `ampFactor` is the site's ground amplification; a value that gives no
// intensity (0 or less) is logged as "GetShindo" and gives 0.
float GetShindo(TPointF epicenter, float magnitude, int depthKm, TPointF site, float ampFactor);

// Index of the intensity icon: 2 (class 0) to 11 (class 7); 1 for negative or NaN.
int ShindoToIndex(float shindo);

// "4" -> 4, "5-" / "5弱" -> 4.5, "5+" / "5強" -> 5, "6-" / "6弱" -> 5.5, "6+" / "6強" -> 6;
// the lower edge of the class, so ShindoToIndex gives the class back. Anything else 0.
float ShindoStrToSingle(const QString &text);

} // namespace tavrio
