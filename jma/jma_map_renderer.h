#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "common/records.h"

class QPainter;

// The maps of the JMA details page, drawn into QImage without widgets: intensity marks
// by forecast area over the intensity base map, the epicentre alone, the epicentre on
// the world map, and the no-image picture. Every function here may run on a worker
// thread: the pictures it needs (base maps, icons) are prepared on the UI thread first.
namespace tavrio {

// Everything the drawing takes from the UI side, copied once.
struct TJmaDrawAssets {
    QImage ShindoBase; // the intensity base map (960 x 970)
    QImage WorldBase; // the world base map (1440 x 932)
    std::array<QImage, 12> ShindoIcons; // intensity images 0..11 at 18 x 18
    QImage Epicenter18;
    QImage Epicenter36;
    QImage NoImage; // the NOIMAGE2 picture at its natural size
    const std::vector<TAreaCodeRec> *Areas = nullptr; // forecast areas with map positions
};

// The built-in forecast area table, loaded once (any thread).
const std::vector<TAreaCodeRec> &JmaAreaCodeList();
// Icons and the no-image picture; base maps are the caller's. UI thread (icons are
// drawn with fonts).
TJmaDrawAssets MakeJmaDrawAssets(const QImage &shindoBase, const QImage &worldBase);

struct TJmaDrawNow {
    QImage Bitmap; // the whole base map with the marks; null when there is nothing to draw
    QRect Rect; // the part worth showing
    std::vector<TShindListRec> Marks; // sorted, with DispXY of those that were placed
};

// Marks (areas by intensity, weakest first so the strongest end on top) and the
// epicentre over the intensity base map. Without marks, an epicentre outside the map
// gives nothing. Failures are logged as "TJmaDetailsForm.DrawNow".
TJmaDrawNow DrawNow(
    const TJmaDrawAssets &assets, const std::vector<TShindListRec> *list, TPointF epicenter);

// Fits a crop rectangle to the map image's proportions (`ratio` = width / height),
// first widening it to the left by a quarter so the drawing clears the overlay box.
QRect DrawEpicenter(QRect rect, double ratio, QSize mapSize);

// The part `rect` of `bitmap`; areas outside the bitmap take its top-left colour.
QImage CropBitmap(const QImage &bitmap, QRect rect);

// The finished intensity map for the area marks (`marks` empty: a null image).
// Logged as "TJmaDetailsForm.DrawShindo".
QImage DrawShindo(const TJmaDrawAssets &assets, const std::vector<TShindListRec> &marks,
    TPointF epicenter, QSize imageSize);
// The epicentre alone; null when it is not on the map.
QImage DrawEpicenterMap(const TJmaDrawAssets &assets, TPointF epicenter, QSize imageSize);
// The epicentre on the world map; null outside latitudes -56..83. Logged as
// "TJmaDetailsForm.DrawWorldMap".
QImage DrawWorldMap(const TJmaDrawAssets &assets, TPointF epicenter, QSize imageSize);
// White, with the no-image picture in the centre at its natural size.
QImage NoImagePicture(const TJmaDrawAssets &assets, QSize imageSize);

// The translucent box over the map's top-left corner with the origin time and place.
void DrawOverlayBox(QPainter &painter, const QRectF &box, const QString &time, const QString &place,
    double fontPixelSize);

} // namespace tavrio
