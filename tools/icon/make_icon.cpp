// Draws the program's icon: make_icon <output folder>
//
// Writes tavrio.svg and tavrio-<n>.png for n in 16, 24, 32, 48, 64, 128, 256 and 512.
// The artwork is a seismogram trace over wave rings spreading from an epicentre, on a
// dark rounded square. Both forms come from the one list of shapes below, so the
// vector and the pixel icons agree; no font is used.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <cstdio>
#include <vector>

#include "tool_support.h"

using namespace tavrio::tools;

namespace {

// All coordinates are on a 256 x 256 canvas.
constexpr double kCanvas = 256;
// Corner radius of the tile, used for the background and for the clip in both output forms.
constexpr double kCorner = 52;
// Centre of the dot and of all rings. y grows downwards in SVG and in QPainter alike, so this lies
// in the lower left.
const QPointF kEpicentre(84, 170);
constexpr double kEpicentreRadius = 20;
struct TRing {
    double Radius;
    double Opacity;
};
// Opacity falls as the radius grows, so the waves fade outwards. The two largest rings leave the
// canvas (84 - 106 = -22 on the left), which is why both Svg and Png clip the rings to the tile.
const std::vector<TRing> kRings = {{46, 0.85}, {76, 0.55}, {106, 0.32}, {136, 0.18}};
constexpr double kRingWidth = 10;
// Rests on y = 100 at both ends; smaller y is higher, so {120, 38} is the tallest peak. The ends
// at 24 and 232 leave room for the round caps, which add half of kTraceWidth.
const std::vector<QPointF> kTrace = {{24, 100}, {66, 100}, {82, 70}, {100, 140}, {120, 38},
    {140, 128}, {156, 82}, {172, 108}, {186, 100}, {232, 100}};
constexpr double kTraceWidth = 11;

// Kept as "#rrggbb" text because Svg pastes the colours into attributes and Png hands them to
// QColor, and both read this form.
const char *const kTop = "#1f4a78";
const char *const kBottom = "#0f2238";
const char *const kRingColour = "#ff8a5c";
const char *const kEpicentreColour = "#ff4d2e";
const char *const kTraceColour = "#ffffff";

// QString::number ignores the locale, so the decimal sign is a point as SVG requires. 'g' drops
// trailing zeros: 52.0 gives "52" and 0.85 gives "0.85".
QString Number(double v)
{
    return QString::number(v, 'g', 6);
}

// Writes the shapes in painting order, since later SVG elements cover earlier ones: background,
// rings, dot, trace. Png follows the same order, and a change to one has to be made in the other.
QByteArray Svg()
{
    QString s;
    s += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                        "viewBox=\"0 0 256 256\">\n");
    s += QStringLiteral("  <defs>\n"
                        "    <linearGradient id=\"bg\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
                        "      <stop offset=\"0\" stop-color=\"%1\"/>\n"
                        "      <stop offset=\"1\" stop-color=\"%2\"/>\n"
                        "    </linearGradient>\n"
                        "    <clipPath id=\"tile\"><rect width=\"256\" height=\"256\" rx=\"%3\"/>"
                        "</clipPath>\n"
                        "  </defs>\n")
             .arg(QLatin1String(kTop), QLatin1String(kBottom), Number(kCorner));
    s += QStringLiteral("  <rect width=\"256\" height=\"256\" rx=\"%1\" fill=\"url(#bg)\"/>\n")
             .arg(Number(kCorner));
    // The group carries the clip, colour and stroke width once; each circle adds only its own
    // radius and opacity.
    s += QStringLiteral("  <g clip-path=\"url(#tile)\" fill=\"none\" stroke=\"%1\" "
                        "stroke-width=\"%2\">\n")
             .arg(QLatin1String(kRingColour), Number(kRingWidth));
    for (const TRing &ring : kRings)
        s += QStringLiteral("    <circle cx=\"%1\" cy=\"%2\" r=\"%3\" stroke-opacity=\"%4\"/>\n")
                 .arg(Number(kEpicentre.x()), Number(kEpicentre.y()), Number(ring.Radius),
                     Number(ring.Opacity));
    s += QStringLiteral("  </g>\n");
    s += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
             .arg(Number(kEpicentre.x()), Number(kEpicentre.y()), Number(kEpicentreRadius),
                 QLatin1String(kEpicentreColour));
    // Builds the "x,y x,y" list of a polyline, beginning "24,100 66,100 82,70".
    QStringList points;
    for (const QPointF &p : kTrace)
        points << Number(p.x()) + u',' + Number(p.y());
    s += QStringLiteral("  <polyline points=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
                        "stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n")
             .arg(points.join(u' '), QLatin1String(kTraceColour), Number(kTraceWidth));
    s += QStringLiteral("</svg>\n");
    return s.toUtf8();
}

// Draws the shapes afresh at the wanted size, so small icons are antialiased from the geometry and
// not shrunk from a larger bitmap.
QImage Png(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; this also leaves the area outside the rounded corners
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // kCanvas is a double, so the division keeps its fraction: size 16 scales by 0.0625 and the 11
    // unit trace becomes about 0.69 pixels wide.
    p.scale(size / kCanvas, size / kCanvas);

    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, kCanvas, kCanvas), kCorner, kCorner);
    QLinearGradient gradient(0, 0, 0, kCanvas);
    gradient.setColorAt(0, QColor(kTop));
    gradient.setColorAt(1, QColor(kBottom));
    p.fillPath(tile, gradient);

    // Limits the clip to the rings; restore also brings back the pen and brush from before them.
    p.save();
    p.setClipPath(tile);
    for (const TRing &ring : kRings) {
        QColor colour(kRingColour);
        colour.setAlphaF(static_cast<float>(ring.Opacity));
        p.setPen(QPen(colour, kRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(kEpicentre, ring.Radius, ring.Radius);
    }
    p.restore();

    // Without this the default pen would draw an outline around the dot, which the SVG does not
    // have.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kEpicentreColour));
    p.drawEllipse(kEpicentre, kEpicentreRadius, kEpicentreRadius);

    QPen trace(QColor(kTraceColour), kTraceWidth);
    trace.setJoinStyle(Qt::RoundJoin);
    trace.setCapStyle(Qt::RoundCap);
    p.setPen(trace);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF(QList<QPointF>(kTrace.begin(), kTrace.end())));
    // Ends painting before the image is handed to the caller.
    p.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Created before argc is checked because Qt removes the options it knows, such as -platform,
    // from argc and argv.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    try {
        WriteAll(out + QStringLiteral("/tavrio.svg"), Svg());
        for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
            const QString path = out + QStringLiteral("/tavrio-%1.png").arg(size);
            QImageWriter writer(path, "png");
            // PNG is lossless, so quality only sets the compression effort; 0 asks for the
            // smallest file.
            writer.setQuality(0);
            // A failed write ends the loop by the exception; files written before it stay in the
            // folder.
            if (!writer.write(Png(size)))
                throw ToolError(
                    "cannot write " + path.toStdString() + ": " + writer.errorString().toStdString());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
