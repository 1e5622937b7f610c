#pragma once

#include <utility>
#include <vector>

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

// Layer rows as [first, last] pairs.
using TRowRanges = std::vector<std::pair<int, int>>;

// RenderDisplayBitmap for a display that is kept between frames: only display rows whose
// layer rows changed are drawn again, the same pixels as drawing all of them. On the
// calling thread unless the work is large and the machine has cores to spare: a usual
// frame is a fraction of a millisecond, and handing it to a thread pool and waiting
// costs more wall time than it saves on a busy or small machine.
class TDisplayRenderer final {
public:
    // Rows scaled per painter call; above 95 QPainter hands the rows to its thread pool.
    static constexpr int BandRows = 64;

    // `changedRows`: the layer rows changed since `sinceLayerKey` (the layer's cacheKey
    // then). The whole display is drawn when the display, the layer or any input is not
    // the one drawn last time, or `changedRows` is null.
    void Render(QImage &display, const TFrameRenderInput &input, const TRowRanges *changedRows,
        qint64 sinceLayerKey);
    // Display rows drawn by the last Render, as [first, last] pairs.
    const TRowRanges &LastDrawnRows() const { return m_drawn; }

private:
    void DrawRows(QImage &display, const TFrameRenderInput &input, const TRowRanges &rows) const;

    bool m_valid = false;
    qint64 m_displayKey = 0;
    qint64 m_layerKey = 0;
    const QImage *m_layer = nullptr;
    const QImage *m_frameBitmap = nullptr;
    TRectI m_mapRect;
    bool m_inset = false;
    QRect m_insetRect;
    bool m_smooth = true;
    TRowRanges m_drawn;
};

// Where the inset goes on the display bitmap for an information panel of that size;
// empty when the panel has no width.
QRect InsetRect(QSizeF infoPanelSize);

} // namespace tavrio
