// Automatic level correction of camera pictures.

#include <gtest/gtest.h>

#include <QImage>

#include "volcano/auto_levels.h"

namespace tavrio {
namespace {

// A grey picture whose inner part holds levels low..high in equal shares, with a
// border of another level that the histogram must not see.
QImage GreyRamp(int size, int low, int high, int border)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(qRgb(border, border, border));
    int n = 0;
    for (int y = 8; y <= size - 8; ++y)
        for (int x = 8; x <= size - 8; ++x, ++n) {
            const int v = low + n % (high - low + 1);
            image.setPixel(x, y, qRgba(v, v, v, 200));
        }
    return image;
}

TEST(AutoLevels, TableStretchesTheUsedRange)
{
    const auto table = AutoLevelTable(50, 150, 32);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[50], 0);
    EXPECT_EQ(table[100], 128); // 50/100 * 256
    EXPECT_EQ(table[149], 253); // trunc(99/100 * 256) = 253
    EXPECT_EQ(table[150], 255); // 256 clamped
    EXPECT_EQ(table[255], 255);
}

TEST(AutoLevels, NarrowRangeLeavesLevelsAsTheyAre)
{
    const auto table = AutoLevelTable(100, 120, 32);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(table[static_cast<size_t>(v)], v) << v;
    const QImage narrow = GreyRamp(64, 100, 120, 100);
    const QImage corrected = DoAutoLevels(narrow, 32);
    EXPECT_EQ(corrected, narrow.convertToFormat(QImage::Format_ARGB32));
}

TEST(AutoLevels, PictureIsStretchedByItsInnerHistogramAndKeepsAlpha)
{
    // The border is black and white in turns; only the inner 60..180 counts.
    QImage image = GreyRamp(64, 60, 180, 0);
    for (int x = 0; x < 64; x += 2)
        image.setPixel(x, 0, qRgb(255, 255, 255));
    const QImage corrected = DoAutoLevels(image, 32);
    ASSERT_EQ(corrected.size(), image.size());
    const auto table = AutoLevelTable(60, 180, 32);
    for (const QPoint p :
        {QPoint(8, 8), QPoint(20, 30), QPoint(56, 56), QPoint(0, 0), QPoint(2, 0)}) {
        const QRgb before = image.pixel(p);
        const QRgb after = corrected.pixel(p);
        EXPECT_EQ(qRed(after), table[static_cast<size_t>(qRed(before))]) << p.x() << "," << p.y();
        EXPECT_EQ(qAlpha(after), qAlpha(before));
    }
    EXPECT_EQ(qRed(corrected.pixel(8, 8)), 0); // level 60 is the new black
}

TEST(AutoLevels, TooSmallOrEmptyPicturesComeBackUnchanged)
{
    for (const QSize size : {QSize(15, 40), QSize(40, 15), QSize(1, 1)}) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(qRgb(90, 100, 110));
        const QImage corrected = DoAutoLevels(image, 32);
        EXPECT_EQ(corrected, image) << size.width() << "x" << size.height();
    }
    EXPECT_TRUE(DoAutoLevels(QImage(), 32).isNull());
    // 16 pixels leave one inside the border: a histogram of one level, not stretched.
    QImage sixteen(16, 16, QImage::Format_ARGB32);
    sixteen.fill(qRgb(40, 40, 40));
    EXPECT_EQ(DoAutoLevels(sixteen, 32), sixteen);
}

} // namespace
} // namespace tavrio
