/*
 * Paints simple line icons as vector strokes through a QIconEngine instead of loading images.
 * DrawnIcon wraps an engine in a QIcon, and the pixmap requests end in the same paint method that
 * draws directly. Shapes are laid out on a grid 18 units wide that paint scales to the target
 * rectangle.
 */
#include "common/drawn_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace tavrio {

namespace {

// Line icons drawn at every scale the icon is asked for, so they stay sharp.
class TDrawnIconEngine final : public QIconEngine {
public:
    explicit TDrawnIconEngine(QString kind)
        : m_kind(std::move(kind))
    {
    }
    // Gives a copied icon its own engine, which the caller owns; the kind is the whole state to
    // carry over.
    QIconEngine *clone() const override { return new TDrawnIconEngine(m_kind); }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The painter belongs to the caller, so its transform, pen and brush are put back by the
        // restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor color(Qt::white);
        if (mode == QIcon::Disabled)
            color.setAlpha(90);
        // Only the width sets the scale. A rect 36 wide gives s = 2, so the point (9, 9) lands 18
        // from the corner and the 1.6 pen becomes 3.2 thick.
        const double s = rect.width() / 18.0;
        // Must come before the scaling, or the offset of the rect would be multiplied by s as
        // well.
        painter->translate(rect.topLeft());
        painter->scale(s, s);
        painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        // The names are matched with case, and an unknown kind draws nothing, leaving the icon
        // transparent.
        if (m_kind == u"camera") {
            QPainterPath body;
            body.addRoundedRect(QRectF(2, 5, 14, 10), 2, 2);
            painter->drawPath(body);
            painter->drawLine(QPointF(6.5, 5), QPointF(7.5, 3));
            painter->drawLine(QPointF(7.5, 3), QPointF(10.5, 3));
            painter->drawLine(QPointF(10.5, 3), QPointF(11.5, 5));
            painter->drawEllipse(QPointF(9, 10), 2.8, 2.8);
        } else if (m_kind == u"map") {
            painter->drawEllipse(QPointF(9, 9), 5.5, 5.5);
            painter->drawLine(QPointF(9, 1), QPointF(9, 5));
            painter->drawLine(QPointF(9, 13), QPointF(9, 17));
            painter->drawLine(QPointF(1, 9), QPointF(5, 9));
            painter->drawLine(QPointF(13, 9), QPointF(17, 9));
            // Filling starts only now, so the ring above stays hollow and just the centre dot is
            // solid.
            painter->setBrush(color);
            painter->drawEllipse(QPointF(9, 9), 1.5, 1.5);
        } else if (m_kind == u"menu") {
            for (double y : {4.5, 9.0, 13.5})
                painter->drawLine(QPointF(3, y), QPointF(15, y));
        } else if (m_kind == u"minimise") {
            painter->drawLine(QPointF(4, 12), QPointF(14, 12));
        } else if (m_kind == u"close") {
            painter->drawLine(QPointF(4.5, 4.5), QPointF(13.5, 13.5));
            painter->drawLine(QPointF(13.5, 4.5), QPointF(4.5, 13.5));
        } else if (m_kind == u"back") {
            painter->drawLine(QPointF(3, 9), QPointF(15, 9));
            painter->drawLine(QPointF(3, 9), QPointF(8, 4));
            painter->drawLine(QPointF(3, 9), QPointF(8, 14));
        } else if (m_kind == u"up") {
            painter->drawLine(QPointF(9, 15), QPointF(9, 3));
            painter->drawLine(QPointF(9, 3), QPointF(4, 8));
            painter->drawLine(QPointF(9, 3), QPointF(14, 8));
        } else if (m_kind == u"refresh") {
            // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc
            // starts at 60 and runs 300 degrees, leaving a gap at the upper right for the arrow
            // head.
            painter->drawArc(QRectF(3.5, 3.5, 11, 11), 60 * 16, 300 * 16);
            painter->drawLine(QPointF(12, 2.5), QPointF(12.5, 5.5));
            painter->drawLine(QPointF(12.5, 5.5), QPointF(9.5, 6));
        }
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(
        const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Size 24 at scale 1.5 gives 36 real pixels. With the ratio set before the painter opens,
        // paint still works in a rect of 24.
        QPixmap pm(size * scale);
        // A new pixmap's content is undefined until it is filled.
        pm.fill(Qt::transparent);
        pm.setDevicePixelRatio(scale);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    QString m_kind;
};

} // namespace

QIcon DrawnIcon(const QString &kind)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TDrawnIconEngine(kind));
}

} // namespace tavrio
