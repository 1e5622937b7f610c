/*
 * Paints three square marker pictures with QPainter, each on a fresh transparent canvas.
 * Coordinates and pen widths are fractions of the requested size, so a shape keeps its proportions
 * when the size changes. Later strokes cover earlier ones, so the order of the drawing calls is
 * part of each picture.
 */
#include "monitor/map_markers.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrio {

namespace {

QImage Blank(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A QImage built from a size starts with uninitialised pixels; without this fill, noise could
    // show around the shape.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage EpicenterMarkerImage(int size)
{
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const double w = s / 9.0;
    const QRectF ring(w, w, s - 2 * w, s - 2 * w);
    // At size 36, w is 4: the 6.4 pixel pen reaches 3.2 beyond the ring's edge at 4, so the stroke
    // stays inside the picture.
    painter.setPen(QPen(QColor(255, 255, 255), w * 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    // A white outline under the red cross keeps it readable on the red S-wave front.
    const double a = s * 0.25;
    const double b = s * 0.75;
    painter.setPen(QPen(QColor(255, 255, 255), w * 2.2, Qt::SolidLine, Qt::RoundCap));
    // Both white strokes come before the red ones; otherwise the second outline would cut through
    // the first red stroke at the crossing.
    painter.drawLine(QPointF(a, a), QPointF(b, b));
    painter.drawLine(QPointF(a, b), QPointF(b, a));
    painter.setPen(QPen(QColor(230, 0, 0), w * 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(a, a), QPointF(b, b));
    painter.drawLine(QPointF(a, b), QPointF(b, a));
    painter.setPen(QPen(QColor(230, 0, 0), w * 0.8));
    painter.drawEllipse(ring);
    return image;
}

QImage HomeMarkerImage(int size)
{
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPainterPath house;
    house.moveTo(s * 0.5, s * 0.1);
    house.lineTo(s * 0.92, s * 0.5);
    house.lineTo(s * 0.8, s * 0.5);
    house.lineTo(s * 0.8, s * 0.9);
    house.lineTo(s * 0.2, s * 0.9);
    house.lineTo(s * 0.2, s * 0.5);
    house.lineTo(s * 0.08, s * 0.5);
    house.closeSubpath();
    painter.setPen(QPen(QColor(255, 255, 255), s / 18.0));
    painter.setBrush(QColor(255, 140, 0));
    painter.drawPath(house);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    // The door ends at 0.62 + 0.28 = 0.9, the floor line of the house.
    painter.drawRect(QRectF(s * 0.42, s * 0.62, s * 0.16, s * 0.28));
    return image;
}

QImage LocationPinImage(int size)
{
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPainterPath pin;
    pin.moveTo(s * 0.5, s); // the tip marks the place
    pin.cubicTo(s * 0.35, s * 0.7, s * 0.18, s * 0.55, s * 0.18, s * 0.35);
    // Starts at (0.18, 0.35), where the curve ended; the negative sweep runs clockwise over the
    // top to (0.82, 0.35).
    pin.arcTo(QRectF(s * 0.18, s * 0.03, s * 0.64, s * 0.64), 180, -180);
    pin.cubicTo(s * 0.82, s * 0.55, s * 0.65, s * 0.7, s * 0.5, s);
    painter.setPen(QPen(QColor(255, 255, 255), s / 18.0));
    painter.setBrush(QColor(220, 30, 30));
    painter.drawPath(pin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QPointF(s * 0.5, s * 0.35), s * 0.12, s * 0.12);
    return image;
}

} // namespace tavrio
