#pragma once

#include <array>
#include <atomic>

#include <QRect>
#include <QString>

#include "common/records.h"

namespace tavrio {

// A rectangle of base-map pixels given by its edges (right and bottom exclusive), as
// the view table writes them.
struct TRectI {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    friend bool operator==(const TRectI &, const TRectI &) = default;
};

// A longitude/latitude cell; limits are inclusive.
struct TLatLonCell {
    float LonMin, LonMax, LatMin, LatMax;
};

inline constexpr int kMapPosCount = 9;
inline constexpr int kMapPosMiddle = 4;

// View rectangles (570 x 690 each) and cells of the nine map positions.
inline constexpr std::array<TRectI, kMapPosCount> MapPosRects = {{
    {260, 23, 830, 713},  // LeftTop
    {260, 23, 830, 713},  // TopMiddle
    {390, 0, 960, 690},   // RightTop
    {150, 150, 720, 840}, // LeftMiddle
    {260, 23, 830, 713},  // Middle
    {390, 110, 960, 800}, // RightMiddle
    {0, 280, 570, 970},   // LeftBottom
    {200, 280, 770, 970}, // BottomMiddle
    {390, 110, 960, 800}, // RightBottom
}};

inline constexpr std::array<TLatLonCell, kMapPosCount> MapPosCells = {{
    {120.0f, 130.0f, 40.0f, 50.0f},
    {130.0f, 142.5f, 40.0f, 50.0f},
    {142.5f, 155.0f, 40.0f, 50.0f},
    {120.0f, 132.5f, 32.5f, 40.0f},
    {132.5f, 142.5f, 32.5f, 40.0f},
    {142.5f, 155.0f, 32.5f, 40.0f},
    {120.0f, 132.5f, 20.0f, 32.5f},
    {132.5f, 140.0f, 20.0f, 32.5f},
    {140.0f, 155.0f, 20.0f, 32.5f},
}};

// Menu names of the positions, by index.
QString MapPosName(int index);
// The centre of a position's cell (what the position menu hands to RecalcMapRect).
TPointF MapPosCellCentre(int index);
// The position whose cell holds the point: the first in index order; Middle outside
// longitude 120..155 / latitude 20..50.
int MapPosOfPoint(TPointF point);

// Monitor state shown by the main window; UI thread only.
inline bool EEWMode = false;
inline int MapPosIndex = kMapPosMiddle;
inline TRectI MapRect = MapPosRects[kMapPosMiddle];

} // namespace tavrio
