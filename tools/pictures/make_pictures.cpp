// Draws the two small built-in pictures: make_pictures <output folder>
//   NIEDWHITE  the data provider's name in white on transparent, for the scale panel,
//              where it is stretched into a 112 x 30 box (drawn at twice that size);
//   NOIMAGE2   80 x 45 placeholder for a missing camera or map picture.
// Both are built from geometric shapes only, with no font, so the output does not
// depend on the fonts installed.

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "tool_support.h"

using namespace tavrio::tools;

namespace {

void Save(const QImage &image, const QString &path)
{
    QImageWriter writer(path, "png");
    writer.setQuality(0);
    if (!writer.write(image))
        throw ToolError(
            "cannot write " + path.toStdString() + ": " + writer.errorString().toStdString());
}

// Block letters N, I, E, D on a 224 x 60 canvas (strokes 9 px, letters 44 px high).
QImage NiedWhite()
{
    QImage image(224, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const double top = 8, h = 44, s = 9;
    // N
    double x = 18;
    p.drawRect(QRectF(x, top, s, h));
    p.drawRect(QRectF(x + 31, top, s, h));
    QPainterPath diag;
    diag.moveTo(x, top);
    diag.lineTo(x + s + 2, top);
    diag.lineTo(x + 40, top + h);
    diag.lineTo(x + 29, top + h);
    diag.closeSubpath();
    p.drawPath(diag);
    // I
    x = 74;
    p.drawRect(QRectF(x, top, s, h));
    // E
    x = 99;
    p.drawRect(QRectF(x, top, s, h));
    p.drawRect(QRectF(x, top, 34, s));
    p.drawRect(QRectF(x, top + (h - s) / 2, 30, s));
    p.drawRect(QRectF(x, top + h - s, 34, s));
    // D: a bar and a half-stadium outline
    x = 150;
    QPainterPath d;
    d.moveTo(x, top);
    d.lineTo(x + 18, top);
    d.arcTo(QRectF(x + 18 - h / 2 + 18, top, h, h), 90, -180);
    d.lineTo(x, top + h);
    d.closeSubpath();
    QPainterPath hole;
    hole.moveTo(x + s, top + s);
    hole.lineTo(x + 18, top + s);
    hole.arcTo(QRectF(x + 18 - (h - 2 * s) / 2 + 18, top + s, h - 2 * s, h - 2 * s), 90, -180);
    hole.lineTo(x + s, top + h - s);
    hole.closeSubpath();
    p.drawPath(d.subtracted(hole));
    return image;
}

// A light grey card with a framed picture symbol (sun and mountains) struck through.
QImage NoImage()
{
    QImage image(80, 45, QImage::Format_ARGB32);
    image.fill(QColor(0xEE, 0xEE, 0xEE));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(0x9E, 0x9E, 0x9E);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    const QRectF frame(25, 8.5, 30, 28);
    p.drawRoundedRect(frame, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(33, 16.5), 3, 3);
    QPainterPath hills;
    hills.moveTo(27, 34.5);
    hills.lineTo(36, 23);
    hills.lineTo(41, 29);
    hills.lineTo(46, 21);
    hills.lineTo(53, 34.5);
    hills.closeSubpath();
    p.drawPath(hills);
    p.setPen(QPen(QColor(0xEE, 0xEE, 0xEE), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 40), QPointF(58, 5));
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 40), QPointF(58, 5));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    try {
        Save(NiedWhite(), out + QStringLiteral("/NIEDWHITE"));
        Save(NoImage(), out + QStringLiteral("/NOIMAGE2"));
        std::printf("make_pictures: NIEDWHITE 224x60, NOIMAGE2 80x45\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
