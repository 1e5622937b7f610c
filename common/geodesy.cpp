/*
 * Converts between positions, distances, intensities and the pixels or icon numbers that show
 * them. In each point X is the longitude and Y the latitude, in degrees. The step from a point
 * along a bearing is shared: one caller returns the point itself, the other projects it onto the
 * Japan map to get a radius in pixels. Results that are not finite are caught at the end of a
 * calculation, logged and replaced by zero. Much of the arithmetic runs in double with casts to
 * float at chosen steps, so moving a cast can change the last digits of a result.
 */
#include "common/geodesy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>

#include "common/helpers.h"
#include "common/log.h"
#include "common/number_format.h"

namespace tavrio {

namespace {

// Mercator ordinate of a latitude in radians.
double MercatorY(double phi)
{
    // Same value as ln(tan(pi/4 + phi/2)), but odd in phi: a southern latitude gives the negated
    // northern ordinate. It grows steeply towards the poles.
    return std::asinh(std::tan(phi));
}

} // namespace

TPoint LatLonToMapXY(TPointF pos)
{
    TPoint p;
    // One degree of longitude is about 34.77 pixels: 136.57 gives 514.77, so column 515. The
    // result is not limited to the picture.
    p.X = RoundToInt((static_cast<double>(pos.X) - 135.57) * 34.765745 + 480);
    // The factor is negative because rows count downwards while latitude grows northwards.
    // 0.62308254225 is 35.7 degrees in radians, the latitude of row 485.
    p.Y = RoundToInt(
        (MercatorY(pos.Y * 0.0174532925) - MercatorY(0.62308254225)) * -1996.439536 + 485);
    return p;
}

TPoint LatLonToWorldXY(TPointF pos)
{
    const double lat = pos.Y;
    // Written as a negated range so that a NaN latitude, for which both comparisons are false, is
    // turned away too.
    if (!(lat >= -55.97 && lat <= 83.63))
        return {};
    TPoint p;
    p.X = RoundToInt((static_cast<double>(pos.X) - 150) * 4.008703 + 720);
    // Longitudes far to the west fall left of the picture and reappear on the right: -170 gives
    // -563, which becomes column 877.
    if (p.X < 0)
        p.X += 1440;
    const double ref = MercatorY(1.11177473225);
    // The south mirrors the north. Latitude 0 gives row 662 here, and 1324 - 662 is 662 as well,
    // so the halves meet without a gap.
    if (lat >= 0)
        p.Y = RoundToInt((MercatorY(lat * 0.0174532925) - ref) * -227.5 + 331);
    else
        p.Y = 1324 - RoundToInt((MercatorY(-lat * 0.0174532925) - ref) * -227.5 + 331);
    return p;
}

namespace {

// Hubeny and the intensity estimate convert with pi / 180; Vincenty and the projections
// carry their own literal factors. Each function keeps the factor it was fitted with.
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kVincentyDegToRad = 0.017453292519943295;
constexpr double kVincentyRadToDeg = 57.29577951308232;
constexpr double kVincentyEarthRadiusKm = 6378.14;

bool Finite(TPointF p)
{
    return std::isfinite(p.X) && std::isfinite(p.Y);
}

// Multiplies in double and then rounds, so the distance and intensity formulas start from
// single-precision angles.
float Radians(float degrees)
{
    return static_cast<float>(degrees * kDegToRad);
}

double RoundTo6Decimals(double value)
{
    return std::nearbyint(value * 1e6) / 1e6;
}

// Great-circle step on a sphere. `delta` is the distance as an angle at the Earth's centre:
// 637.814 km gives 0.1 radian.
std::optional<TPointF> TryVincenty(TPointF start, float bearing, float distanceKm)
{
    const double phi1 = start.Y * kVincentyDegToRad;
    const double lambda1 = start.X * kVincentyDegToRad;
    const double theta = bearing * kVincentyDegToRad;
    const double delta = distanceKm / kVincentyEarthRadiusKm;
    // Rounding can push the sine a hair past 1 at the poles; asin would then give NaN.
    const double sinPhi2 = std::clamp(
        std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta), -1.0,
        1.0);
    const double phi2 = std::asin(sinPhi2);
    // atan2 keeps the quadrant, so bearings to the west give a negative change in longitude and
    // steps over the pole come out on the far side.
    const double lambda2 = lambda1
        + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
            std::cos(delta) - std::sin(phi1) * std::sin(phi2));
    const double lon = RoundTo6Decimals(lambda2 * kVincentyRadToDeg);
    const double lat = RoundTo6Decimals(phi2 * kVincentyRadToDeg);
    // NaN or infinite input passes through the sines and the clamp as NaN and is stopped here.
    if (!std::isfinite(lon) || !std::isfinite(lat))
        return std::nullopt;
    return TPointF{static_cast<float>(lon), static_cast<float>(lat)};
}

QString PointText(TPointF p)
{
    return ShortestDecimal(p.X) + u',' + ShortestDecimal(p.Y);
}

} // namespace

// Treats the two points as the sides of a right triangle: `m` and `n` are the curvature radii
// along and across the meridian at the mean latitude `mu`. Both divide by a root of `w2`, which
// lies between about 0.993 and 1 and so cannot reach zero.
float GetHubenyDistance(TPointF a, TPointF b)
{
    // Bessel ellipsoid: e^2 = 0.006674, a(1 - e^2) = 6334834 m, a = 6377397 m.
    const float latA = Radians(a.Y);
    const float lonA = Radians(a.X);
    const float latB = Radians(b.Y);
    const float lonB = Radians(b.X);
    const float mu = (latA + latB) / 2;
    const float dLat = latA - latB;
    const float dLon = lonA - lonB;
    const double sinMu = std::sin(mu);
    const double w2 = 1 - 0.006674 * sinMu * sinMu;
    const float w = static_cast<float>(std::sqrt(w2));
    const float m = static_cast<float>(6334834 / std::sqrt(w2 * w2 * w2));
    const float n = static_cast<float>(6377397 / static_cast<double>(w));
    const double dy = static_cast<double>(m) * dLat;
    const double dx = static_cast<double>(n) * std::cos(mu) * dLon;
    const float km = static_cast<float>(std::sqrt(dy * dy + dx * dx) / 1000);
    // Two equal points also give 0, but without a log entry; only the log tells the cases apart.
    if (!std::isfinite(km)) {
        AddErrorLog(QStringLiteral("GetHubenyDistance"),
            QStringLiteral("no distance between ") + PointText(a) + QStringLiteral(" and ")
                + PointText(b));
        return 0.0f;
    }
    return km;
}

TPointF Vincenty(TPointF start, float bearing, float distanceKm)
{
    if (const std::optional<TPointF> p = TryVincenty(start, bearing, distanceKm))
        return *p;
    AddErrorLog(QStringLiteral("Vincenty"),
        QStringLiteral("no destination from ") + PointText(start) + QStringLiteral(" bearing ")
            + ShortestDecimal(bearing) + QStringLiteral(" distance ")
            + ShortestDecimal(distanceKm));
    return {};
}

int KmToMapPixels(TPointF pos, float distanceKm)
{
    const std::optional<TPointF> west = Finite(pos) && std::isfinite(distanceKm)
        ? TryVincenty(pos, 270.0f, distanceKm)
        : std::nullopt;
    if (!west) {
        AddErrorLog(QStringLiteral("KmToMapPixels"),
            QStringLiteral("no radius for ") + ShortestDecimal(distanceKm)
                + QStringLiteral(" km at ") + PointText(pos));
        return 0;
    }
    // Columns are linear in longitude, and the unwrapped longitude keeps the difference small even
    // across 180 degrees. For 100 km at (135.57, 35.7) the western point lies 1.106 degrees away,
    // in column 442, and the radius is 480 - 442 = 38.
    return std::abs(LatLonToMapXY(pos).X - LatLonToMapXY(*west).X);
}

// Works from the straight line between hypocentre and site, through an attenuation formula for
// bedrock velocity, to the velocity at the surface and then to intensity.
float GetShindo(TPointF epicenter, float magnitude, int depthKm, TPointF site, float ampFactor)
{
    const float latE = Radians(epicenter.Y);
    const float lonE = Radians(epicenter.X);
    const float latS = Radians(site.Y);
    const float lonS = Radians(site.X);
    // JMA magnitude to moment magnitude.
    const float mw = static_cast<float>(magnitude - 0.171);
    // Geodetic to geocentric latitude.
    constexpr double kGeocentric = 0.0033597588100890844;
    const float geoE = static_cast<float>(latE - std::sin(2.0 * latE) * kGeocentric);
    const float geoS = static_cast<float>(latS - std::sin(2.0 * latS) * kGeocentric);
    // Earth radius 6370.291 km in units of 0.1 m, depth in km: the hypocentre's share of
    // the radius.
    const double k = (63702910.0 - depthKm * 10000.0) / 63702910.0;
    // Difference of two vectors in units of the Earth's radius; the hypocentre's is shortened by
    // `k`, about 0.99843 at 10 km depth. Multiplying the chord by the radius gives km.
    const double ex = k * std::cos(geoE) * std::cos(lonE) - std::cos(geoS) * std::cos(lonS);
    const double ey = k * std::cos(geoE) * std::sin(lonE) - std::cos(geoS) * std::sin(lonS);
    const double ez = k * std::sin(geoE) - std::sin(geoS);
    const float chord = static_cast<float>(std::sqrt(ex * ex + ey * ey + ez * ez));
    const float r = chord * 6370.291f;
    // Shortest distance to the fault: hypocentral distance less half the fault length
    // (Utsu: log L = 0.5 Mw - 1.85), but never closer than 3 km.
    float x = static_cast<float>(r - std::pow(10.0, 0.5 * mw - 1.85) / 2);
    // Near a large earthquake the subtraction can go below zero: magnitude 7 takes off about 18.3
    // km, so a site 15 km from the hypocentre ends up here.
    if (x < 3.0f)
        x = 3.0f;
    // Peak velocity on engineering bedrock (Vs = 600 m/s), cm/s.
    const double logPgv600 = 0.58 * mw + 0.0038 * depthKm
        - std::log10(x + 0.0028 * std::pow(10.0, 0.5 * mw)) - 0.002 * x - 1.29;
    const float pgv600 = static_cast<float>(std::pow(10.0, logPgv600));
    const float pgv = ampFactor * pgv600;
    // A velocity of 10 cm/s gives 4.4. An amplification of 0 makes the logarithm minus infinity
    // and a negative one makes it NaN; the test below catches both.
    const float intensity = static_cast<float>(1.72 * std::log10(pgv) + 2.68);
    if (!std::isfinite(intensity)) {
        AddErrorLog(QStringLiteral("GetShindo"),
            QStringLiteral("no intensity for M") + ShortestDecimal(magnitude)
                + QStringLiteral(" depth ") + QString::number(depthKm)
                + QStringLiteral(" km, amplification factor ") + ShortestDecimal(ampFactor));
        return 0.0f;
    }
    return intensity < 0.0f ? 0.0f : intensity;
}

// The tests must stay in ascending order, as each relies on the ones before it for its lower edge.
// An edge belongs to the class above it: 4.5 gives 7 and 5.0 gives 8.
int ShindoToIndex(float shindo)
{
    // Class edges of the JMA scale; below 4.5 the classes are one unit wide, above it
    // half a unit (5 lower/upper, 6 lower/upper).
    if (std::isnan(shindo) || shindo < 0.0f)
        return 1;
    if (shindo < 0.5f)
        return 2;
    if (shindo < 1.5f)
        return 3;
    if (shindo < 2.5f)
        return 4;
    if (shindo < 3.5f)
        return 5;
    if (shindo < 4.5f)
        return 6;
    if (shindo < 5.0f)
        return 7;
    if (shindo < 5.5f)
        return 8;
    if (shindo < 6.0f)
        return 9;
    if (shindo < 6.5f)
        return 10;
    return 11;
}

// The labels must match exactly. They need the table because the number parser takes a sign only
// in front, so "5-" would read as 0. Other text goes to that parser: "4" gives 4, which
// ShindoToIndex turns into 6.
float ShindoStrToSingle(const QString &text)
{
    // Feeds write the half classes either in Japanese or with a sign.
    static const struct {
        QStringView label;
        float value;
    } kLabels[] = {
        {u"6強", 6.0f},
        {u"6+", 6.0f},
        {u"6弱", 5.5f},
        {u"6-", 5.5f},
        {u"5強", 5.0f},
        {u"5+", 5.0f},
        {u"5弱", 4.5f},
        {u"5-", 4.5f},
    };
    for (const auto &entry : kLabels)
        if (text == entry.label)
            return entry.value;
    return StrToFloatZero(text);
}

} // namespace tavrio
