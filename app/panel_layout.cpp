/*
 * Looks up the corners for the map's overlay panels, turns a corner into a point, and derives the
 * home page's sizes from two widths. Nothing here keeps state, so equal input gives equal output.
 */
#include "app/panel_layout.h"

#include <array>

namespace tavrio {

namespace {

// Keeps the list and the scale out of the way of the land shown at each position.
constexpr std::array<TPanelCorners, 9> kCorners = {{
    {0, 3},
    {0, 3},
    {3, 2},
    {3, 0},
    {0, 3},
    {2, 3},
    {3, 0},
    {3, 0},
    {1, 2},
}};

} // namespace

TPanelCorners PanelCornersOf(int mapPosIndex)
{
    if (mapPosIndex < 0 || mapPosIndex >= static_cast<int>(kCorners.size()))
        return kCorners[4];
    return kCorners[static_cast<size_t>(mapPosIndex)];
}

QPointF CornerPosition(int corner, QSizeF mapSize, QSizeF panelSize, double infoPanelHeight)
{
    const double right = mapSize.width() - panelSize.width();
    const double bottom = mapSize.height() - panelSize.height();
    switch (corner) {
    case 1:
        return {right, infoPanelHeight};
    case 2:
        return {0.0, bottom};
    case 3:
        return {right, bottom};
    default:
        return {0.0, infoPanelHeight};
    }
}

THomeLayout HomeLayoutFor(double mapWidth, double pageWidth)
{
    THomeLayout layout;
    layout.Map = QSizeF(mapWidth, mapWidth * 1.1875);
    // For a map width of 320 this is 128, and the scale panel becomes 128 x 40.
    const double scaleWidth = mapWidth / 2.5;
    layout.ScalePanel = QSizeF(scaleWidth, scaleWidth / 3.2);
    layout.ShindoListWidth = pageWidth * 0.4;
    layout.DrawerWidth = pageWidth * 0.4;
    return layout;
}

} // namespace tavrio
