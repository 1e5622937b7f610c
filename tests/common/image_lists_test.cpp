// The shared image lists: names by index, icons drawn at every scale, intensity icons
// in their colours.

#include <gtest/gtest.h>

#include "common/image_lists.h"
#include "common/geodesy.h"

namespace tavrio {
namespace {

// Counts the pixels whose alpha is above 128, so faint anti-aliased edges are left out. Colour
// plays no part, which lets two colour variants be compared by shape alone. A null image has no
// rows and gives 0.
int OpaquePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return n;
}

TEST(ImageLists, NamesFollowTheListOrder)
{
    const std::pair<int, const char *> small[] = {
        {0, "Close_18"},
        {1, "minus_18"},
        {11, "PlayToBackward_18"},
        {32, "Quillo_18"},
        {43, "Link_white_18"},
        {59, "PlayToForward_18"},
        {60, "Close_Black_18"},
    };
    // Each pair is checked in both directions, so a shifted entry shows up as a wrong name at its
    // index and a wrong index for its name.
    for (const auto &[index, name] : small) {
        EXPECT_EQ(TImageLists::SmallIconName(index).toStdString(), name);
        EXPECT_EQ(TImageLists::SmallIconIndex(QString::fromLatin1(name)), index);
    }
    const std::pair<int, const char *> shindo[] = {
        {0, "Shindo_0_64"},
        {1, "Shindo_-_64"},
        {2, "Shindo_00_64"},
        {7, "Shindo_5-_64"},
        {8, "Shindo_5+_64"},
        {11, "Shindo_7_64"},
        {12, "EpiCenterInfo_64"},
        {15, "Shindo_Training_64"},
    };
    for (const auto &[index, name] : shindo)
        EXPECT_EQ(TImageLists::ShindoIconName(index).toStdString(), name);
    // Valid indices run from 0 to SmallIconCount - 1; these two lie just outside either end and
    // must give an empty name.
    for (int bad : {-1, TImageLists::SmallIconCount})
        EXPECT_TRUE(TImageLists::SmallIconName(bad).isEmpty());
    EXPECT_TRUE(TImageLists::ShindoIconName(TImageLists::ShindoIconCount).isEmpty());
    EXPECT_EQ(TImageLists::SmallIconIndex(QStringLiteral("NoSuchIcon_18")), -1);
}

TEST(ImageLists, EverySmallIconIsDrawnAtEveryScale)
{
    for (int size : {18, 24, 36}) {
        for (int i = 0; i < TImageLists::SmallIconCount; ++i) {
            const QImage icon = TImageLists::SmallIcon(i, size);
            // An assertion rather than an expectation: a wrong size ends the test before pixels
            // are read from the image.
            ASSERT_EQ(icon.size(), QSize(size, size)) << i;
            // The threshold grows with the edge length: more than 9 solid pixels at size 18, 12 at
            // 24 and 18 at 36. A blank picture fails.
            EXPECT_GT(OpaquePixels(icon), size / 2)
                << TImageLists::SmallIconName(i).toStdString() << " at " << size;
            EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "transparent corner, " << i;
        }
    }
    EXPECT_TRUE(TImageLists::SmallIcon(-1, 18).isNull());
    EXPECT_TRUE(TImageLists::SmallIcon(0, 0).isNull());
    EXPECT_TRUE(TImageLists::SmallIcon(TImageLists::SmallIconCount, 18).isNull());
}

TEST(ImageLists, SmallIconsUseTheFontWhenInstalled)
{
    // The comparisons below need real glyphs, since icons drawn with a fallback shape need not
    // differ from each other.
    if (!TImageLists::HasIconFont())
        GTEST_SKIP() << "Material Icons font not installed; icons use the fallback shape";
    // Different glyphs give different pictures; colour variants share the shape.
    const QImage close = TImageLists::SmallIcon(0, 36);
    const QImage check = TImageLists::SmallIcon(3, 36);
    EXPECT_NE(close, check);
    const QImage red
        = TImageLists::SmallIcon(TImageLists::SmallIconIndex(QStringLiteral("Home_Red_18")), 36);
    const QImage plain
        = TImageLists::SmallIcon(TImageLists::SmallIconIndex(QStringLiteral("Home_18")), 36);
    // The images differ in colour, so their solid pixel counts are compared instead of the images
    // themselves.
    EXPECT_EQ(OpaquePixels(red), OpaquePixels(plain));
    // Backward play is forward play mirrored.
    const QImage forward = TImageLists::SmallIcon(
        TImageLists::SmallIconIndex(QStringLiteral("PlayToForward_18")), 36);
    const QImage backward = TImageLists::SmallIcon(
        TImageLists::SmallIconIndex(QStringLiteral("PlayToBackward_18")), 36);
    // Sums alpha in each half, so partly covered pixels count by their weight. At width 36,
    // columns 0 to 17 are left and 18 to 35 right. A right-pointing triangle has its broad base on
    // the left, so it is left-heavy; a tie gives false.
    auto leftHeavy = [](const QImage &icon) {
        int left = 0, right = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                (x < icon.width() / 2 ? left : right) += qAlpha(icon.pixel(x, y));
        return left > right;
    };
    EXPECT_TRUE(leftHeavy(forward));
    EXPECT_FALSE(leftHeavy(backward));
}

TEST(ImageLists, ShindoIconsHaveTheirClassColour)
{
    for (int i = 0; i < TImageLists::ShindoIconCount; ++i) {
        const QImage icon = TImageLists::ShindoIcon(i);
        ASSERT_EQ(icon.size(), QSize(64, 64)) << i;
        // Inside the frame, above the text: the class colour.
        const QRgb c = icon.pixel(32, 6);
        // The mask drops the alpha byte, so only red, green and blue are compared: 0xFFB40068
        // becomes 0xB40068.
        EXPECT_EQ(c & 0xFFFFFFu, TImageLists::ShindoColor(i) & 0xFFFFFFu)
            << TImageLists::ShindoIconName(i).toStdString();
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "rounded corner stays transparent, " << i;
    }
    // Intensity 7, the strongest class, in JMA's purple-red; 5 lower in yellow.
    EXPECT_EQ(TImageLists::ShindoColor(ShindoToIndex(7.0f)), 0xFFB40068u);
    EXPECT_EQ(TImageLists::ShindoColor(ShindoToIndex(4.6f)), 0xFFFFE600u);
    // Indices 7 and 8 are 5- and 5+, neighbouring classes that must remain distinguishable.
    EXPECT_NE(TImageLists::ShindoIcon(7), TImageLists::ShindoIcon(8));
    EXPECT_TRUE(TImageLists::ShindoIcon(16).isNull());
    // An index outside the list gives 0, which as a QRgb is fully transparent, whereas the class
    // colours checked above carry alpha 0xFF.
    EXPECT_EQ(TImageLists::ShindoColor(-1), 0u);
}

// Every glyph size the program asks for (map rows 28, EEW panel 32, JMA list rows 40)
// shows each class in the same colour as the 64-pixel icon, and the 64-pixel glyph is
// the icon itself.
TEST(ImageLists, ShindoGlyphsKeepTheClassColourAtEverySize)
{
    for (const int size : {22, 24, 28, 32, 40, 64, 96}) {
        // Indices 1 to 11 cover the classes from "-" to 7; the remaining entries are compared only
        // at 64 pixels, in the loop further down.
        for (int i = 1; i <= 11; ++i) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", class " << i);
            const QImage glyph = TImageLists::ShindoGlyph(i, size);
            // The size must be right before the sample is taken. Its row uses integer division
            // after multiplying: row 3 at size 22, 9 at 64 and 13 at 96.
            ASSERT_EQ(glyph.size(), QSize(size, size));
            // The top middle, between the frame line and the class text (9/64 down).
            const QColor c = glyph.pixelColor(size / 2, size * 9 / 64);
            // fromRgb ignores the alpha in its argument and makes the colour opaque, so the
            // sampled pixel must be fully opaque as well as the right colour.
            const QColor want = QColor::fromRgb(TImageLists::ShindoColor(i));
            EXPECT_EQ(c, want) << c.name().toStdString() << " != " << want.name().toStdString();
        }
    }
    for (int i = 0; i < TImageLists::ShindoIconCount; ++i)
        EXPECT_EQ(TImageLists::ShindoGlyph(i, 64), TImageLists::ShindoIcon(i)) << i;
    EXPECT_TRUE(TImageLists::ShindoGlyph(16, 32).isNull());
    EXPECT_TRUE(TImageLists::ShindoGlyph(-1, 32).isNull());
    EXPECT_TRUE(TImageLists::ShindoGlyph(3, 0).isNull());
    // Sizes 0 and 513 are refused with a null image, the same answer as an index outside the list.
    EXPECT_TRUE(TImageLists::ShindoGlyph(3, 513).isNull());
}

} // namespace
} // namespace tavrio
