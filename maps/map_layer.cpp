/*
 * Colours the base maps from channel-coded images and writes place names on them. Each of the
 * three draw methods takes one copy of the settings, loads its source, lets MakeMap paint sea,
 * land, other countries and borders in that order, and then adds labels if its section is enabled.
 * The results live in global bitmaps shared with the rest of the program. The constructor draws
 * only the monitor's map; the intensity and world maps stay null until their draw methods are
 * called.
 */
#include "maps/map_layer.h"

#include <algorithm>
#include <exception>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include "common/geodesy.h"
#include "common/globals.h"
#include "common/log.h"
#include "common/number_format.h"

namespace tavrio {

namespace {

// The Japan image's size; the monitor's layer is made to match it.
constexpr int JapanMapWidth = 960;
constexpr int JapanMapHeight = 970;

// Other countries and borders both keep their value in red, so this cannot tell them apart;
// PassesChannel has to select the pixels first.
int ChannelValue(QRgb pixel, TMapChannel channel)
{
    switch (channel) {
    case mcSea:
        return qBlue(pixel);
    case mcLand:
        return qGreen(pixel);
    case mcForeign:
    case mcBorder:
        return qRed(pixel);
    }
    return 0;
}

// Straight ARGB32 so that channel values read back as stored.
QImage ReadableSource(const QImage &source)
{
    // Both formats store a plain QRgb per pixel, which the scan line casts below depend on.
    // Premultiplied data would have its channels scaled by alpha and is converted.
    if (source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32)
        return source;
    return source.convertToFormat(QImage::Format_ARGB32);
}

// A failed load is logged and returned as a null image, which MakeMap turns into an empty map.
QImage LoadSource(const QString &path)
{
    QImage image(path);
    if (image.isNull())
        AddErrorLog(QStringLiteral("TMapLayer.MakeMap"),
            QStringLiteral("image not found or unreadable: ") + path);
    return image;
}

using TProjection = TPoint (*)(TPointF);

// Shared by the three label methods, which differ in projection, in the rule for unset positions
// and in the name used for logging. An exception ends the labelling but keeps what is already
// drawn.
void DrawLabels(QImage &bitmap, const TLabelSettings &labels, TProjection project, bool worldMap,
    const QString &location)
{
    try {
        if (bitmap.isNull())
            return;
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = painter.font();
        // Sizes are device-independent pixels; the image's resolution turns them into
        // points so the glyphs come out that many pixels high.
        const double dpi = bitmap.logicalDpiY() > 0 ? bitmap.logicalDpiY() : 96.0;
        // A size of 16 at 96 dpi gives 16 * 72 / 96 = 12 points. The lower limit matters because
        // Qt rejects point sizes of zero or less.
        font.setPointSizeF(std::max(1.0, labels.FontSize * 72.0 / dpi));
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(labels.FontColor));
        // Measured against the bitmap, since metrics for the screen's resolution would misplace
        // the centred texts.
        const QFontMetricsF metrics(font, &bitmap);
        const QString naha = QStringLiteral("那覇");
        for (const TCityLabel &city : labels.Cities) {
            if (AppClosing)
                return;
            if (!city.Enabled || city.Label.isEmpty())
                continue;
            // On the Japan maps every place lies north-east of (0, 0), so a coordinate
            // of 0 or less means "not set". The world list has places west of Greenwich
            // and south of the equator; there only an unreadable position (both 0) is.
            if (worldMap ? (city.Pos.X == 0.0f && city.Pos.Y == 0.0f)
                         : (city.Pos.X <= 0.0f || city.Pos.Y <= 0.0f))
                continue;
            const TPoint p = project(city.Pos);
            // Only the point itself has to lie inside the image, so a name close to the edge can
            // be cut off.
            if (p.X < 0 || p.Y < 0 || p.X >= bitmap.width() || p.Y >= bitmap.height())
                continue;
            const double width = metrics.horizontalAdvance(city.Label);
            const double height = metrics.height();
            // The box starts with its top left corner on the point, and the shift below centres
            // it. A text of 40 by 18 at (100, 200) then covers 80 to 120 across and 191 to 209
            // down.
            QRectF box(p.X, p.Y, width, height);
            // Naha hangs to the lower right of its point so it stays clear of the
            // island chain drawn to its west.
            if (city.Label != naha)
                box.translate(-width / 2, -height / 2);
            painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, city.Label);
        }
    } catch (const std::exception &e) {
        AddErrorLog(location, QString::fromUtf8(e.what()));
    }
}

} // namespace

// The map is drawn at once, so the settings callback is already called during construction and
// must be ready by then.
TMapLayer::TMapLayer(TSettingsSource settings, TMapImageSources images)
    : m_settings(std::move(settings))
    , m_images(std::move(images))
{
    // MakeMap replaces this image with one of the source's size, so these constants do not decide
    // the final size.
    JapanMapBitmap = QImage(JapanMapWidth, JapanMapHeight, QImage::Format_ARGB32_Premultiplied);
    DrawMap();
}

// The bitmaps are globals and outlive the layer, so they are emptied here and later readers find
// null images. A second layer would share the same three bitmaps and empty them too.
TMapLayer::~TMapLayer()
{
    JapanMapBitmap = QImage();
    ShindoMapBitmap = QImage();
    WorldMapBitmap = QImage();
}

TMapLayerSettings TMapLayer::CurrentSettings() const
{
    // Calling an empty std::function throws, so an unset source is checked first and answered with
    // the defaults.
    return m_settings ? m_settings() : TMapLayerSettings{};
}

void TMapLayer::DrawMap()
{
    const TMapLayerSettings settings = CurrentSettings();
    // Labels must follow MakeMap, which swaps in a whole new bitmap and would discard anything
    // drawn earlier.
    MakeMap(settings.JapanMap, JapanMapBitmap, LoadSource(m_images.JapanImage), true);
    if (settings.LabelOnMap.Enabled)
        DrawJapanLabel(JapanMapBitmap, settings.LabelOnMap);
}

void TMapLayer::DrawShindoMap()
{
    const TMapLayerSettings settings = CurrentSettings();
    // Uses the same image and colours as the monitor's map; only the label section differs.
    MakeMap(settings.JapanMap, ShindoMapBitmap, LoadSource(m_images.JapanImage), true);
    if (settings.LabelOnShindoMap.Enabled)
        DrawShindoLabel(ShindoMapBitmap, settings.LabelOnShindoMap);
}

void TMapLayer::DrawWorldMap()
{
    const TMapLayerSettings settings = CurrentSettings();
    // Sea and land take the colours of the JapanMap settings here too. The false leaves out other
    // countries and borders.
    MakeMap(settings.JapanMap, WorldMapBitmap, LoadSource(m_images.WorldImage), false);
    if (settings.LabelOnWorldMap.Enabled)
        DrawWorldLabel(WorldMapBitmap, settings.LabelOnWorldMap);
}

// Runs evenly from color1 at entry 0 to color2 at entry 255 and is always opaque, whatever alpha
// the colours have. Red from 80 to 26 gives 53 at entry 128: 80 - 54 * 128 / 255 = 52.9.
TGradientTable TMapLayer::MakeGradientTable(quint32 color1, quint32 color2)
{
    TGradientTable table{};
    const auto channel = [](int c1, int c2, int i) {
        return std::clamp(RoundToInt(static_cast<double>(c2 - c1) * i / 255.0 + c1), 0, 255);
    };
    for (int i = 0; i < 256; ++i)
        table[i] = qRgba(channel(qRed(color1), qRed(color2), i),
            channel(qGreen(color1), qGreen(color2), i), channel(qBlue(color1), qBlue(color2), i),
            255);
    return table;
}

// The classes overlap on purpose of the painting order: a border pixel has green as well, so it is
// first coloured as land and then lightened. A pixel with both blue and green counts as sea and as
// land, and land wins because it is painted later.
bool TMapLayer::PassesChannel(QRgb pixel, TMapChannel channel)
{
    switch (channel) {
    case mcSea:
        return qBlue(pixel) != 0;
    case mcLand:
        return qGreen(pixel) != 0;
    case mcForeign:
        return qRed(pixel) != 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
    case mcBorder:
        return qRed(pixel) != 0 && qGreen(pixel) != 0 && qBlue(pixel) == 0;
    }
    return false;
}

void TMapLayer::FillChannel(
    const QImage &source, QImage &target, TMapChannel channel, quint32 color)
{
    const QImage src = ReadableSource(source);
    // The smaller of both sizes bounds the loops, so neither image is accessed beyond its edge.
    const int w = std::min(src.width(), target.width());
    const int h = std::min(src.height(), target.height());
    for (int y = 0; y < h; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(target.scanLine(y));
        for (int x = 0; x < w; ++x)
            if (PassesChannel(in[x], channel))
                out[x] = color;
    }
}

void TMapLayer::ApplyGradient(
    const QImage &source, QImage &target, TMapChannel channel, const TGradientTable &table)
{
    const QImage src = ReadableSource(source);
    const int w = std::min(src.width(), target.width());
    const int h = std::min(src.height(), target.height());
    for (int y = 0; y < h; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(target.scanLine(y));
        // The index is reversed: full strength 255 picks entry 0, the first colour, and weaker
        // values move towards the second. Passing pixels are never 0 in their own channel, so the
        // highest index used is 254.
        for (int x = 0; x < w; ++x)
            if (PassesChannel(in[x], channel))
                out[x] = table[255 - ChannelValue(in[x], channel)];
    }
}

void TMapLayer::MakeMap(
    const TMapSettings &settings, QImage &target, const QImage &source, bool isJapanMap)
{
    try {
        if (source.isNull()) {
            target = QImage();
            return;
        }
        const QImage src = ReadableSource(source);
        // Built straight and premultiplied once at the end: plain colours keep their own
        // alpha, and the border blend works on the colour as set.
        QImage work(src.size(), QImage::Format_ARGB32);
        // Fills every pixel first, as a new QImage has undefined contents. Pixels that no later
        // step paints, such as other countries when switched off, keep this colour even if the sea
        // uses a gradient.
        work.fill(settings.SeaMonoColor);

        if (settings.IsSeaMono)
            FillChannel(src, work, mcSea, settings.SeaMonoColor);
        else
            ApplyGradient(src, work, mcSea,
                MakeGradientTable(settings.SeaGradColor1, settings.SeaGradColor2));

        if (settings.IsJapanMono)
            FillChannel(src, work, mcLand, settings.JapanMonoColor);
        else
            ApplyGradient(src, work, mcLand,
                MakeGradientTable(settings.JapanGradColor1, settings.JapanGradColor2));

        if (isJapanMap && settings.IsForeignDraw) {
            if (settings.IsForeignMono)
                FillChannel(src, work, mcForeign, settings.ForeignMonoColor);
            else
                ApplyGradient(src, work, mcForeign,
                    MakeGradientTable(settings.ForeignGradColor1, settings.ForeignGradColor2));
        }

        if (isJapanMap && settings.IsKenkyoDraw) {
            const double blend = settings.KenkyoBlend;
            for (int y = 0; y < src.height(); ++y) {
                const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
                auto *out = reinterpret_cast<QRgb *>(work.scanLine(y));
                for (int x = 0; x < src.width(); ++x) {
                    // The weight is the red value times the blend setting. At red 255 and blend
                    // 0.30, a green of 128 becomes 0.3 * 255 + 0.7 * 128 = 166, and the pixel's
                    // alpha is kept.
                    if (!PassesChannel(in[x], mcBorder))
                        continue;
                    // Borders lighten what lies below them towards white.
                    const double w = qRed(in[x]) / 255.0 * blend;
                    const auto mix = [w](int v) {
                        return std::clamp(RoundToInt(w * 255.0 + v * (1.0 - w)), 0, 255);
                    };
                    const QRgb c = out[x];
                    out[x] = qRgba(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)), qAlpha(c));
                }
            }
        }
        work.convertTo(QImage::Format_ARGB32_Premultiplied);
        // The target changes only now that the work image is complete, so an exception on the way
        // leaves the previous map in place.
        target = std::move(work);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMapLayer.MakeMap"), QString::fromUtf8(e.what()));
    }
}

void TMapLayer::DrawJapanLabel(QImage &bitmap, const TLabelSettings &labels)
{
    DrawLabels(bitmap, labels, &LatLonToMapXY, false, QStringLiteral("TMapLayer.DrawJapanLabel"));
}

void TMapLayer::DrawShindoLabel(QImage &bitmap, const TLabelSettings &labels)
{
    DrawLabels(bitmap, labels, &LatLonToMapXY, false, QStringLiteral("TMapLayer.DrawShindoLabel"));
}

// Passes true so that negative longitudes and latitudes count as real positions, unlike in the two
// Japan variants.
void TMapLayer::DrawWorldLabel(QImage &bitmap, const TLabelSettings &labels)
{
    DrawLabels(bitmap, labels, &LatLonToWorldXY, true, QStringLiteral("TMapLayer.DrawWorldLabel"));
}

} // namespace tavrio
