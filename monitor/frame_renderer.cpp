#include "monitor/frame_renderer.h"

#include <cmath>
#include <cstring>

#include <QPainter>

#include "common/number_format.h"
#include "monitor/eew_overlay.h"

namespace tavrio {

void DrawBaseToLayer(QImage &layer, const QImage &baseMap)
{
    if (baseMap.size() == layer.size() && baseMap.format() == layer.format()
        && layer.format() == QImage::Format_ARGB32_Premultiplied) {
        // Source-over onto transparent is the source itself.
        const qsizetype bytes = static_cast<qsizetype>(layer.width()) * 4;
        for (int y = 0; y < layer.height(); ++y)
            std::memcpy(layer.scanLine(y), baseMap.constScanLine(y), bytes);
        return;
    }
    layer.fill(Qt::transparent);
    if (baseMap.isNull())
        return;
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, layer.width(), layer.height()), baseMap);
}

QRect InsetRect(QSizeF infoPanelSize)
{
    const int width = RoundToInt(infoPanelSize.width());
    if (width <= 0)
        return {};
    const double scale = static_cast<double>(TEEWOverlay::FrameWidth) / width;
    const int height = RoundToInt(TEEWOverlay::FrameHeight / scale);
    return QRect(0, static_cast<int>(std::ceil(infoPanelSize.height())), width, height);
}

void RenderDisplayBitmap(QImage &display, const TFrameRenderInput &input)
{
    if (display.isNull() || input.Layer == nullptr)
        return;
    QPainter painter(&display);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, input.Smooth);
    const QRect source = input.MapRect.ToQRect();
    painter.drawImage(
        QRectF(0, 0, display.width(), display.height()), *input.Layer, QRectF(source));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (input.EEWMode || input.MapPosIndex != kMapPosMiddle
        || !(input.MapRect == MapPosRects[kMapPosMiddle]) || input.FrameBitmap == nullptr)
        return;
    const QRect inset = InsetRect(input.InfoPanelSize);
    if (!inset.isEmpty())
        painter.drawImage(QRectF(inset), *input.FrameBitmap);
}

} // namespace tavrio
