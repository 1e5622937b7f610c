#pragma once

#include <optional>

#include <QImage>
#include <QSize>
#include <QString>

namespace tavrio {

// Colours are 32-bit ARGB values, 0xAARRGGBB.

// What the track of a colour slider shows: white to the pure colour for the three
// components, the saturation or lightness run of the current hue for the other two.
enum TBitmapType { btRed, btGreen, btBlue, btSaturation, btLuminance };

// Hue, saturation and lightness, each 0..1 (hue 1 is the full turn, the same as 0).
struct THsl {
    double H = 0.0;
    double S = 0.0;
    double L = 0.0;
};

struct TRgb {
    int R = 0;
    int G = 0;
    int B = 0;
};

// The standard conversions; alpha is not part of them. HslToRgb rounds each component to
// the nearest integer (halves to even), so an RGB triple taken to HSL and back is the same
// triple: a picker opened on a colour and applied unchanged hands back the same 32 bits.
THsl RgbToHsl(TRgb rgb);
TRgb HslToRgb(THsl hsl);
THsl ColorToHsl(quint32 color);
// Alpha 0..1, rounded to 0..255.
quint32 HslToColor(THsl hsl, double alpha);

// The colour as eight upper-case hexadecimal digits, "80FFFFFF".
QString ColorCode(quint32 color);
// Black text on light colours (lightness above 0.45), white on dark ones.
quint32 LabelColorFor(quint32 color);

// A slider's track picture, `size` pixels, the value running along the width. For the
// component types the track runs from white to the pure colour; for saturation and
// lightness it is the HSL run with the other two held at `hsl`. Opaque.
QImage ColorTrackImage(TBitmapType type, THsl hsl, QSize size);
// The hue run at full saturation and half lightness, along the width, or along the height
// when `vertical`.
QImage HueTrackImage(QSize size, bool vertical);
// The alpha run of `color` over a chequer pattern, transparent at the left.
QImage AlphaTrackImage(quint32 color, QSize size);
// Saturation along the width (0 at the left), lightness up the height (1 at the top) for
// one hue.
QImage SaturationLightnessImage(double hue, QSize size);

// A picker entry box: a whole number 0..255, in decimal or (`hex`) hexadecimal without a
// prefix. Anything else is refused.
std::optional<int> ParseColorEntry(const QString &text, bool hex);
// Decimal "127", or two upper-case hexadecimal digits "7F".
QString FormatColorEntry(int value, bool hex);

// The state of the colour picker. The current colour is held as hue, saturation,
// lightness and alpha (the colour square's four values); the colour is the RGB of that
// HSL. Every control of the picker edits or shows this. Pure state, no widgets.
class TColorPickerModel {
public:
    // The colour the picker was opened with; the picker is unchanged afterwards.
    void SetOrgColor(quint32 color);
    // The one way the colour changes. Nothing happens when `color` is the colour last set;
    // otherwise the square takes the colour's HSL and the picker is marked changed. Returns
    // whether anything happened.
    bool SetColor(quint32 color);
    // Back to the colour it was opened with, unchanged.
    void Reset();

    // Edits of one of the square's values; each ends in SetColor of the resulting colour.
    bool SetHue(double hue);
    bool SetSaturation(double saturation);
    bool SetLightness(double lightness);
    // The colour square: both at once.
    bool SetSaturationLightness(double saturation, double lightness);
    bool SetAlpha(double alpha);
    // An entry box: `tag` 0 red, 1 green, 2 blue, 3 alpha; `value` 0..255.
    bool SetComponent(int tag, int value);

    // The colour the square gives, the one Apply hands back.
    quint32 Color() const { return HslToColor(m_hsl, m_alpha); }
    // The colour last set.
    quint32 LastColor() const { return m_color; }
    quint32 OrgColor() const { return m_orgColor; }
    THsl Hsl() const { return m_hsl; }
    double Alpha() const { return m_alpha; }
    bool Dirty() const { return m_dirty; }

private:
    bool m_hasColor = false;
    quint32 m_color = 0;
    quint32 m_orgColor = 0;
    THsl m_hsl;
    double m_alpha = 1.0;
    bool m_dirty = false;
};

} // namespace tavrio
