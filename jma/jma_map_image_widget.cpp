/*
 * Paints the map picture on white with the overlay box above it. SetBitmap, Clear and SetOverlay
 * store their state and request a repaint; paintEvent works out the layout from the current widget
 * size each time.
 */
#include "jma/jma_map_image_widget.h"

#include <QPainter>

#include "jma/jma_map_renderer.h"

namespace tavrio {

TJmaMapImage::TJmaMapImage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
}

void TJmaMapImage::SetBitmap(const QImage &bitmap, bool centredUnscaled)
{
    m_bitmap = bitmap;
    m_centred = centredUnscaled;
    update();
}

void TJmaMapImage::Clear()
{
    m_bitmap = QImage();
    m_overlay = TJmaOverlayText{};
    update();
}

void TJmaMapImage::SetOverlay(const TJmaOverlayText &overlay)
{
    m_overlay = overlay;
    update();
}

QRectF TJmaMapImage::OverlayRect() const
{
    return QRectF(4 * m_scale, 4 * m_scale, 108 * m_scale, 44 * m_scale);
}

void TJmaMapImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_bitmap.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF size = m_bitmap.size();
        if (!m_centred)
            size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        // Spare room is split evenly: a 400 x 200 picture in a 300 x 300 widget becomes 300 x 150
        // and starts at y = 75. An unscaled picture larger than the widget loses equal strips on
        // both sides.
        const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2,
            size.width(), size.height());
        painter.drawImage(target, m_bitmap);
    }
    if (m_overlay.Visible)
        DrawOverlayBox(painter, OverlayRect(), m_overlay.Time, m_overlay.Place, 12.0 * m_scale);
}

} // namespace tavrio
