#pragma once

#include <QImage>
#include <QSizeF>

#include "monitor/map_positions.h"

// The last step of a monitor frame, without any widget: the visible part of the
// realtime layer scaled onto the window's display bitmap, with the islands inset in the
// default view. The same code serves the window, screenshots and tests.
namespace tavrio {

struct TFrameRenderInput {
    const QImage *Layer = nullptr; // the realtime layer, premultiplied ARGB
    TRectI MapRect = MapPosRects[kMapPosMiddle];
    bool EEWMode = false;
    int MapPosIndex = kMapPosMiddle;
    const QImage *FrameBitmap = nullptr; // the islands inset, 300 x 290
    QSizeF InfoPanelSize; // the information panel, display-bitmap pixels
    // Bilinear scaling; off gives nearest-pixel scaling at about half the cost.
    bool Smooth = true;
};

// Clears the layer to transparent and draws the base map over it, stretched to the
// layer's size (a plain copy when the sizes match, which is the usual case).
void DrawBaseToLayer(QImage &layer, const QImage &baseMap);

// Draws MapRect of the layer over the whole display bitmap and, when no warning is shown
// and the map is in the Middle view, the inset under the information panel at its width.
void RenderDisplayBitmap(QImage &display, const TFrameRenderInput &input);

// Where the inset goes on the display bitmap for an information panel of that size;
// empty when the panel has no width.
QRect InsetRect(QSizeF infoPanelSize);

} // namespace tavrio
