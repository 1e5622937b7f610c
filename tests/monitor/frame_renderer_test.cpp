/*
 * Draws small synthetic layers through the frame renderer and compares single pixels with colours
 * known in advance. Each test builds its own layer, fills a TFrameRenderInput and has
 * RenderDisplayBitmap paint into a display that starts transparent, so an area left unpainted
 * shows up as well. InsetRect and DrawBaseToLayer are called directly, without a frame.
 */
#include <gtest/gtest.h>

#include "monitor/frame_renderer.h"
#include "render_pixels.h"

namespace tavrio {
namespace {

using test::AlphaAt;
using test::OpaqueBounds;
using test::TransparentImage;

// Colours encode the position and repeat after 256 pixels in x or y, so a view copied from a
// slightly wrong offset gives different values.
QImage PatternLayer()
{
    QImage layer(960, 970, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 970; ++y)
        for (int x = 0; x < 960; ++x)
            layer.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
    return layer;
}

QImage SolidImage(int w, int h, QRgb color)
{
    // fill() stores the value as it is, so a colour with partial alpha must be passed already
    // premultiplied.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

TEST(InsetRect, SitsUnderThePanelAtItsWidth)
{
    struct Case {
        QSizeF panel;
        QRect expected;
    } cases[] = {
        {{300, 40}, QRect(0, 40, 300, 290)},
        {{150, 40.2}, QRect(0, 41, 150, 145)}, // height rounded up, 290 / 2
        {{128.4, 30}, QRect(0, 30, 128, 124)}, // round(290 / (300 / 128)) = round(123.7)
        {{0, 30}, QRect()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InsetRect(c.panel), c.expected) << c.panel.width();
}

TEST(FrameRenderer, CopiesTheViewAtScaleOne)
{
    const QImage layer = PatternLayer();
    QImage display = TransparentImage(570, 690);
    TFrameRenderInput input;
    input.Layer = &layer;
    input.MapRect = MapPosRects[6];
    input.MapPosIndex = 6;
    // The check below is for exact colours, so no filtering is asked for.
    input.Smooth = false;
    RenderDisplayBitmap(display, input);
    for (const auto &[x, y] : {std::pair{0, 0}, {569, 689}, {123, 456}})
        EXPECT_EQ(
            display.pixel(x, y), layer.pixel(MapPosRects[6].Left + x, MapPosRects[6].Top + y));
}

TEST(FrameRenderer, InsetOnlyInTheQuietMiddleView)
{
    const QImage layer = SolidImage(960, 970, 0xFF102030);
    const QImage inset = SolidImage(300, 290, 0xFFFFFFFF);
    struct Case {
        const char *name;
        bool eew;
        int pos;
        TRectI rect;
        bool shown;
    } cases[] = {
        {"quiet middle", false, kMapPosMiddle, MapPosRects[kMapPosMiddle], true},
        {"EEW mode", true, kMapPosMiddle, MapPosRects[kMapPosMiddle], false},
        {"another position", false, 2, MapPosRects[2], false},
        {"index 4 but another rectangle", false, kMapPosMiddle, MapPosRects[5], false},
        // LeftTop shares the Middle view rectangle but is not the Middle position.
        {"same rectangle, other index", false, 0, MapPosRects[0], false},
    };
    for (const Case &c : cases) {
        QImage display = TransparentImage(320, 380);
        // The values follow the field order of TFrameRenderInput. A 160 x 50 panel puts the inset
        // at y = 50 with height round(290 / (300 / 160)) = 155, so (80, 100) lies inside it, (200,
        // 300) outside and (80, 40) above.
        TFrameRenderInput input{&layer, c.rect, c.eew, c.pos, &inset, QSizeF(160, 50)};
        RenderDisplayBitmap(display, input);
        EXPECT_EQ(display.pixel(80, 100) == 0xFFFFFFFF, c.shown) << c.name;
        EXPECT_EQ(display.pixel(200, 300), 0xFF102030u) << c.name;
        EXPECT_EQ(display.pixel(80, 40), 0xFF102030u) << c.name << ": above the inset";
    }
}

TEST(FrameRenderer, ScaledViewCoversTheWholeDisplay)
{
    const QImage layer = SolidImage(960, 970, 0xFF405060);
    QImage display = TransparentImage(320, 380);
    TFrameRenderInput input;
    input.Layer = &layer;
    input.EEWMode = true;
    RenderDisplayBitmap(display, input);
    EXPECT_EQ(OpaqueBounds(display), QRect(0, 0, 320, 380));
    EXPECT_EQ(display.pixel(319, 379), 0xFF405060u);
}

TEST(FrameRenderer, BaseMapReplacesTheLayer)
{
    QImage layer = SolidImage(960, 970, 0xFFFF0000);
    // Half-transparent blue in premultiplied form. Blended over the opaque red it would come out
    // opaque, with about half of the red left.
    DrawBaseToLayer(layer, SolidImage(960, 970, 0x80000080));
    EXPECT_EQ(layer.pixel(5, 5), 0x80000080u) << "cleared first, not blended";

    // Another size is stretched over the whole layer.
    DrawBaseToLayer(layer, SolidImage(96, 97, 0xFF00FF00));
    EXPECT_EQ(layer.pixel(959, 969), 0xFF00FF00u);

    DrawBaseToLayer(layer, QImage());
    EXPECT_EQ(AlphaAt(layer, 100, 100), 0) << "no base map: transparent layer";
}

} // namespace
} // namespace tavrio
