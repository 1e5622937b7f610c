#pragma once

#include <optional>
#include <vector>

#include <QByteArray>

// The JMA2001 P/S travel-time table for focal depths 0 to 150 km, and the two ways it is
// read: seconds since the origin to the distances the wave fronts have reached (the
// training replay's fronts), and a distance to the seconds a wave needs to get there
// (the countdown to the S wave).
namespace tavrio {

// One row of the travel-time table: seconds for focal depths 0, 10, ... 150 km.
struct TSojihyoRow {
    float P[16] = {};
    float S[16] = {};
    int Distance = 0; // epicentral distance, km
};
using TSojihyoList = std::vector<TSojihyoRow>;

// Rows of the binary table (33 little-endian 32-bit integers each). A short last row
// is an error: logged as "TTrainingForm.LoadSojihyo", the rows before it stay.
TSojihyoList ReadSojihyo(const QByteArray &bytes);

// The built-in "SOJIHYODATA", read on first use (any thread). Empty when the resource is
// missing; that is logged once as "BuiltInTravelTimes".
const TSojihyoList &BuiltInTravelTimes();

// Distances in km reached by the P and the S wave `seconds` after the origin of a
// focus `depth` km deep. True when both were computed and both are above 0; the
// outputs are 0 when nothing could be computed.
bool EEWSecToDistance(
    const TSojihyoList *list, float seconds, int depth, float &PDistance, float &SDistance);

// Seconds from the origin time until the S (P) wave of a focus `depthKm` deep reaches
// the surface `distanceKm` from the epicentre. The depth column is the one
// EEWSecToDistance reads (depth / 10, truncated); depths outside 0..150 km use the
// nearest column, so a deeper focus is answered with the 150 km times, which come
// early: a countdown then errs on the side of less time left. Linear between rows,
// which stays within a few hundredths of a second of EEWSecToDistance's curve; beyond
// the last row the last two rows are extended. nullopt for a negative or non-finite
// distance, a table of fewer than two rows, or two rows around the distance that are not
// in ascending distance.
std::optional<double> SWaveTravelSeconds(const TSojihyoList &list, double distanceKm, int depthKm);
std::optional<double> PWaveTravelSeconds(const TSojihyoList &list, double distanceKm, int depthKm);

} // namespace tavrio
