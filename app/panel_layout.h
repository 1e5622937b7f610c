#pragma once

#include <QPointF>
#include <QSizeF>

// Where the overlay panels sit on the realtime map, and the sizes the 320-pixel window
// derives from its map width. All values are logical pixels.
namespace tavrio {

// Corners of the map: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
struct TPanelCorners {
    int ShindoList = 0; // the "現在の震度" panel
    int Scale = 3; // the colour scale
};

// The corners for a map position (0..8); an unknown position gets those of Middle.
TPanelCorners PanelCornersOf(int mapPosIndex);

// Top-left of a panel in a corner. The top corners start under the info panel, which
// always holds the top-left of the map.
QPointF CornerPosition(int corner, QSizeF mapSize, QSizeF panelSize, double infoPanelHeight);

// Sizes of the home page for a map width and the width of the page area.
struct THomeLayout {
    QSizeF Map; // width x 1.1875
    QSizeF ScalePanel; // width / 2.5, that / 3.2
    double ShindoListWidth = 0; // page width x 0.4
    double DrawerWidth = 0; // page width x 0.4
};
THomeLayout HomeLayoutFor(double mapWidth, double pageWidth);

} // namespace tavrio
