#pragma once

#include <QImage>

// The small pictures the realtime layer puts on the map, drawn by code so they stay
// crisp at any size. All are square, premultiplied ARGB, transparent around the shape.
namespace tavrio {

// A red cross on a white ring: the epicentre of a warning.
QImage EpicenterMarkerImage(int size = 36);
// A house: the user's home (marker type "TypeB").
QImage HomeMarkerImage(int size = 36);
// A pin whose tip is the bottom centre of the picture (marker type "TypeA").
QImage LocationPinImage(int size = 36);

} // namespace tavrio
