#pragma once

#include <QImage>
#include <QString>

// The two shared image lists that buttons and list rows take their pictures from, by
// index. The small icons are glyphs of the Material Icons font, drawn on demand at the
// requested size (18, 24 or 36 pixels for the scales 1, 1.33 and 2) so they stay crisp;
// the 64-pixel intensity icons are drawn by code in the JMA intensity colours.
namespace tavrio {

class TImageLists final {
public:
    static constexpr int SmallIconCount = 61;
    static constexpr int ShindoIconCount = 16;
    static constexpr int ShindoIconSize = 64;

    // Names as the lists know them ("Close_18", "Shindo_5-_64"); empty for a bad index.
    static QString SmallIconName(int index);
    static QString ShindoIconName(int index);
    // Index of a name, -1 when there is none.
    static int SmallIconIndex(const QString &name);

    // A square transparent picture of pixelSize pixels, or a null image for a bad index
    // or size. Without the icon font a plain shape in the icon's colour stands in.
    static QImage SmallIcon(int index, int pixelSize);
    // 64 x 64 intensity icon (index as ShindoToIndex gives, plus the information icons
    // 12 to 15), or a null image for a bad index.
    static QImage ShindoIcon(int index);
    // The same intensity icon drawn at pixelSize x pixelSize (1..512), or a null image
    // for a bad index or size. Every intensity glyph of the program comes from here or
    // from ShindoIcon, so a class has one colour wherever it is shown.
    static QImage ShindoGlyph(int index, int pixelSize);

    // The JMA colour of an intensity icon's background, 0 for a bad index.
    static QRgb ShindoColor(int index);
    // True when the Material Icons font was found and has the icon's glyph.
    static bool HasIconFont();
};

} // namespace tavrio
