/*
 * Turns a map position's index into its name or its cell's centre, and a point back into an index.
 * A bad index gives an empty name, but the centre of Middle.
 */
#include "monitor/map_positions.h"

namespace tavrio {

QString MapPosName(int index)
{
    static const char *const kNames[kMapPosCount] = {"LeftTop",     "TopMiddle",    "RightTop",
                                                     "LeftMiddle",  "Middle",       "RightMiddle",
                                                     "LeftBottom",  "BottomMiddle", "RightBottom"};
    if (index < 0 || index >= kMapPosCount)
        return {};
    return QString::fromLatin1(kNames[index]);
}

TPointF MapPosCellCentre(int index)
{
    if (index < 0 || index >= kMapPosCount)
        index = kMapPosMiddle;
    const TLatLonCell &c = MapPosCells[static_cast<size_t>(index)];
    return {(c.LonMin + c.LonMax) / 2.0f, (c.LatMin + c.LatMax) / 2.0f};
}

int MapPosOfPoint(TPointF p)
{
    // Written as a negated range test so that a NaN coordinate, which fails its comparisons, also
    // gives Middle.
    if (!(p.X >= 120.0f && p.X <= 155.0f && p.Y >= 20.0f && p.Y <= 50.0f))
        return kMapPosMiddle;
    for (int i = 0; i < kMapPosCount; ++i) {
        const TLatLonCell &c = MapPosCells[static_cast<size_t>(i)];
        // Neighbouring cells share edges: longitude 130, latitude 45 gives 0, not 1.
        if (p.X >= c.LonMin && p.X <= c.LonMax && p.Y >= c.LatMin && p.Y <= c.LatMax)
            return i;
    }
    return kMapPosMiddle;
}

} // namespace tavrio
