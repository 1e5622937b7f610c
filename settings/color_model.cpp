/*
 * Converts packed ARGB colours to and from hue, saturation and lightness in 0 to 1, paints the
 * picker's track images, and parses and formats single channel entries. TColorPickerModel keeps
 * the packed colour, its HSL form and its alpha side by side. Its setters all end in SetColor,
 * which ignores a repeat, re-derives the other forms and marks the model dirty. Loading or
 * resetting the original colour clears that mark again.
 */
#include "settings/color_model.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace tavrio {

namespace {

int Channel(double unit)
{
    // std::nearbyint rounds halves to even in the default rounding mode.
    return std::clamp(static_cast<int>(std::nearbyint(unit * 255.0)), 0, 255);
}

// Gives one channel from its place t on the hue circle: it climbs from p to q over the first
// sixth, stays at q up to one half, falls back to p by two thirds and stays there. Callers shift a
// hue in 0 to 1 by at most a third, so a single wrap is enough.
double HueToChannel(double p, double q, double t)
{
    if (t < 0.0)
        t += 1.0;
    if (t > 1.0)
        t -= 1.0;
    if (t < 1.0 / 6.0)
        return p + (q - p) * 6.0 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

// Each part has to be within 0 to 255 already; a larger one would spill into its neighbour's bits.
quint32 Argb(int a, int r, int g, int b)
{
    return (static_cast<quint32>(a) << 24) | (static_cast<quint32>(r) << 16)
        | (static_cast<quint32>(g) << 8) | static_cast<quint32>(b);
}

double Clamp01(double value)
{
    // std::clamp would hand NaN through, and converting that to int in Channel is undefined.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

THsl RgbToHsl(TRgb rgb)
{
    const double r = rgb.R / 255.0;
    const double g = rgb.G / 255.0;
    const double b = rgb.B / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    THsl hsl;
    hsl.L = (max + min) / 2.0;
    // Greys have no spread, so hue and saturation keep THsl's initial values and the divisions by
    // d below are never reached with zero.
    if (max == min)
        return hsl;
    const double d = max - min;
    // The divisor is the widest spread possible at this lightness, so pale colours can be fully
    // saturated too: 255, 128, 128 has lightness of about 0.75 and saturation 1.
    hsl.S = hsl.L > 0.5 ? d / (2.0 - max - min) : d / (max + min);
    // The largest channel picks the sector, counted in sixths of the circle. Adding 6 keeps reds
    // that lean to blue from going negative: 255, 0, 128 gives about 5.5, which becomes a hue of
    // about 0.916.
    if (max == r)
        hsl.H = (g - b) / d + (g < b ? 6.0 : 0.0);
    else if (max == g)
        hsl.H = (b - r) / d + 2.0;
    else
        hsl.H = (r - g) / d + 4.0;
    hsl.H /= 6.0;
    return hsl;
}

TRgb HslToRgb(THsl hsl)
{
    const double h = Clamp01(hsl.H);
    const double s = Clamp01(hsl.S);
    const double l = Clamp01(hsl.L);
    if (s == 0.0)
        return {Channel(l), Channel(l), Channel(l)};
    // q is the highest and p the lowest channel level, with l midway between them. Hue 0,
    // saturation 1 and lightness 0.5 give q 1 and p 0, which comes out as pure red.
    const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = 2.0 * l - q;
    return {Channel(HueToChannel(p, q, h + 1.0 / 3.0)), Channel(HueToChannel(p, q, h)),
        Channel(HueToChannel(p, q, h - 1.0 / 3.0))};
}

THsl ColorToHsl(quint32 color)
{
    return RgbToHsl({static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
        static_cast<int>(color & 0xFF)});
}

quint32 HslToColor(THsl hsl, double alpha)
{
    const TRgb rgb = HslToRgb(hsl);
    return Argb(Channel(Clamp01(alpha)), rgb.R, rgb.G, rgb.B);
}

QString ColorCode(quint32 color)
{
    return QStringLiteral("%1").arg(color, 8, 16, QChar(u'0')).toUpper();
}

quint32 LabelColorFor(quint32 color)
{
    // Alpha plays no part, as ColorToHsl drops it. Pure red has lightness 0.5 and so gets a black
    // label.
    return ColorToHsl(color).L > 0.45 ? 0xFF000000u : 0xFFFFFFFFu;
}

QImage ColorTrackImage(TBitmapType type, THsl hsl, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    const int n = std::max(1, size.width());
    for (int x = 0; x < size.width(); ++x) {
        // Divided by the width, so the last column stops one step short of the end: 0.99 at a
        // width of 100.
        const double t = static_cast<double>(x) / n;
        quint32 pixel = 0xFF000000u;
        switch (type) {
        case btRed:
        case btGreen:
        case btBlue: {
            // The two other channels fade from 255 towards 0, so the track runs from white on the
            // left to the pure primary on the right.
            const int c = static_cast<int>(std::nearbyint(255.0 - t * 255.0));
            pixel = type == btRed ? Argb(255, 255, c, c)
                : type == btGreen ? Argb(255, c, 255, c)
                                  : Argb(255, c, c, 255);
            break;
        }
        case btSaturation:
            pixel = HslToColor({hsl.H, t, hsl.L}, 1.0);
            break;
        case btLuminance:
            pixel = HslToColor({hsl.H, hsl.S, t}, 1.0);
            break;
        }
        for (int y = 0; y < size.height(); ++y)
            reinterpret_cast<QRgb *>(image.scanLine(y))[x] = pixel;
    }
    return image;
}

QImage HueTrackImage(QSize size, bool vertical)
{
    QImage image(size, QImage::Format_ARGB32);
    const int n = std::max(1, vertical ? size.height() : size.width());
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Hue 1 would be the same red as hue 0; stopping one step short avoids showing it
            // twice.
            const double t = static_cast<double>(vertical ? y : x) / n;
            line[x] = HslToColor({t, 1.0, 0.5}, 1.0);
        }
    }
    return image;
}

QImage AlphaTrackImage(quint32 color, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    constexpr int kCell = 4;
    // A new QImage has undefined pixels, so the chequer has to cover the whole area before the
    // gradient is blended over it.
    for (int y = 0; y < size.height(); y += kCell)
        for (int x = 0; x < size.width(); x += kCell)
            painter.fillRect(x, y, kCell, kCell,
                ((x / kCell + y / kCell) % 2) != 0 ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
    QLinearGradient gradient(0, 0, size.width(), 0);
    // The colour's own alpha is overridden, so the track looks the same whatever alpha is
    // currently set. Both end stops share the same RGB and differ only in opacity.
    const QColor opaque = QColor::fromRgb(color | 0xFF000000u);
    QColor clear = opaque;
    clear.setAlpha(0);
    gradient.setColorAt(0.0, clear);
    gradient.setColorAt(1.0, opaque);
    painter.fillRect(QRect(QPoint(0, 0), size), gradient);
    return image;
}

QImage SaturationLightnessImage(double hue, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    // Dividing by size minus one lets the edge pixels reach exactly 0 and 1, unlike the tracks
    // above. The lower bound of 1 prevents zero divided by zero in an image one pixel wide or
    // high.
    const double w = std::max(1, size.width() - 1);
    const double h = std::max(1, size.height() - 1);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double l = 1.0 - y / h;
        for (int x = 0; x < size.width(); ++x)
            line[x] = HslToColor({hue, x / w, l}, 1.0);
    }
    return image;
}

std::optional<int> ParseColorEntry(const QString &text, bool hex)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 8)
        return std::nullopt;
    // Checked by hand so that a sign, or the x of a 0x prefix, is refused before toInt sees it.
    // Leading zeros are fine: "00000255" reads as 255 in decimal.
    for (QChar c : trimmed) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool hexLetter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit && !(hex && hexLetter))
            return std::nullopt;
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok, hex ? 16 : 10);
    if (!ok || value < 0 || value > 255)
        return std::nullopt;
    return value;
}

QString FormatColorEntry(int value, bool hex)
{
    // Hex entries are padded to two digits, so 10 becomes "0A"; decimal ones are not padded.
    if (hex)
        return QStringLiteral("%1").arg(value, 2, 16, QChar(u'0')).toUpper();
    return QString::number(value);
}

// ---------------------------------------------------------------------------------------

void TColorPickerModel::SetOrgColor(quint32 color)
{
    m_orgColor = color;
    // Always taken afresh, even when it equals the colour last shown.
    m_hasColor = false;
    SetColor(color);
    // Has to follow SetColor, which has just set the flag; a freshly loaded colour counts as
    // unedited.
    m_dirty = false;
}

bool TColorPickerModel::SetColor(quint32 color)
{
    // Returning before m_hsl is re-derived keeps the exact hue, saturation or lightness a setter
    // has just stored. When the colour does differ, those are replaced by values computed from its
    // 8-bit channels.
    if (m_hasColor && color == m_color)
        return false;
    m_hasColor = true;
    m_color = color;
    m_hsl = ColorToHsl(color);
    m_alpha = static_cast<double>(color >> 24) / 255.0;
    m_dirty = true;
    return true;
}

void TColorPickerModel::Reset()
{
    // If the colour is already the original one, this returns early and m_hsl and m_alpha stay as
    // they are.
    SetColor(m_orgColor);
    m_dirty = false;
}

bool TColorPickerModel::SetHue(double hue)
{
    m_hsl.H = Clamp01(hue);
    return SetColor(Color());
}

bool TColorPickerModel::SetSaturation(double saturation)
{
    m_hsl.S = Clamp01(saturation);
    return SetColor(Color());
}

bool TColorPickerModel::SetLightness(double lightness)
{
    m_hsl.L = Clamp01(lightness);
    return SetColor(Color());
}

bool TColorPickerModel::SetSaturationLightness(double saturation, double lightness)
{
    // Both are stored before the single SetColor. Two separate setter calls could re-derive the
    // first value from rounded channels before the second arrives.
    m_hsl.S = Clamp01(saturation);
    m_hsl.L = Clamp01(lightness);
    return SetColor(Color());
}

bool TColorPickerModel::SetAlpha(double alpha)
{
    m_alpha = Clamp01(alpha);
    return SetColor(Color());
}

bool TColorPickerModel::SetComponent(int tag, int value)
{
    if (tag < 0 || tag > 3 || value < 0 || value > 255)
        return false;
    // Tags 0, 1 and 2 are red, green and blue at shifts 16, 8 and 0; tag 3 is alpha at 24.
    const int shift = tag == 3 ? 24 : 16 - 8 * tag;
    const quint32 mask = 0xFFu << shift;
    // Replaces one byte of the packed colour without going through HSL, so the other three stay
    // exact: 0xFF102030 with tag 1 and value 0x80 becomes 0xFF108030.
    return SetColor((m_color & ~mask) | (static_cast<quint32>(value) << shift));
}

} // namespace tavrio
