/*
 * Checks the warning overlay by drawing into transparent images and reading single pixels or the
 * bounds of what was painted. The gradient tests come first, because the alpha arithmetic they fix
 * explains the shaded ring expected later from DrawPSWave. The next tests cover which wave fronts
 * appear for a given depth and radius, and where the epicentre and user markers lie. The last one
 * fills a layer with position-dependent colours and checks the inset that MakeFrame cuts from it.
 * Layers are 960 x 970 throughout, and the expected coordinates depend on that size.
 */
#include <gtest/gtest.h>

#include "monitor/eew_overlay.h"
#include "render_pixels.h"

namespace tavrio {
namespace {

using test::AlphaAt;
using test::OpaqueBounds;
using test::StraightPixel;
using test::TransparentImage;

// The expected values follow (alpha - 2/3 of rim) * 3, with 0 at or below the threshold, cut to
// one byte. For rim 96 the threshold is 64, so 80 gives 16 * 3 = 48 and 96 gives 32 * 3 = 96. For
// rim 0 nothing is cut off and large values wrap: 255 * 3 = 765, less 512, is 253.
TEST(GradientBitmap, AlphaRework)
{
    struct Case {
        int alpha, rim, expected;
        const char *name;
    } cases[] = {
        {57, 96, 0, "inner part below 2/3 of the rim opacity vanishes"},
        {64, 96, 0, "the threshold itself is 0"},
        {80, 96, 48, "outer third ramps up three times as fast"},
        {96, 96, 96, "the rim keeps its opacity"},
        {100, 0, 44, "start 0: 300 wraps to 44"},
        {255, 0, 253, "start 0: 765 wraps to 253"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TEEWOverlay::ReworkAlpha(c.alpha, c.rim), c.expected) << c.name;
}

TEST(GradientBitmap, DefaultsGiveASoftRing)
{
    // Odd size: the centre is at 100.5, pixel centres on row 100 lie on the axis.
    const QImage disc = TEEWOverlay::GetGradientBitmap(201, 201, 0xFF0000FF, 96, 0);
    ASSERT_EQ(disc.size(), QSize(201, 201));
    EXPECT_EQ(AlphaAt(disc, 100, 100), 0) << "centre";
    // The pixel centre is 60 from the middle, so d = 60 / 100.5 and the alpha before the rework is
    // round(96 * 0.597) = 57. That is below the threshold of 64 and becomes 0.
    EXPECT_EQ(AlphaAt(disc, 160, 100), 0) << "60 % of the radius is fully transparent";
    EXPECT_EQ(AlphaAt(disc, 40, 100), 0) << "and on the other side";
    // At 99/100.5 of the radius: round(96 * 0.985) = 95, (95 - 64) * 3 = 93.
    EXPECT_EQ(AlphaAt(disc, 199, 100), 93);
    // Compared without premultiplication, since at alpha 93 the stored colour bytes would be
    // scaled down.
    EXPECT_EQ(StraightPixel(disc, 199, 100) & 0xFFFFFF, 0x0000FFu) << "colour bytes unchanged";
    EXPECT_EQ(AlphaAt(disc, 0, 0), 0) << "outside the ellipse";
}

TEST(GradientBitmap, WrapAroundWithReversedOpacities)
{
    // Radius 255.5; the pixel 155 right of the centre has d = 155 / 255.5, so its alpha
    // before the rework is round(255 - 255 d) = 100, which becomes 300 mod 256 = 44.
    const QImage disc = TEEWOverlay::GetGradientBitmap(511, 511, 0xFFFF0000, 0, 255);
    ASSERT_FALSE(disc.isNull());
    EXPECT_EQ(AlphaAt(disc, 410, 255), 44);
    EXPECT_EQ(AlphaAt(disc, 255, 255), 253) << "the opaque centre wraps too";
}

TEST(GradientBitmap, EmptySizeGivesNoBitmap)
{
    // One zero side is enough for a null image, which callers can test for with isNull.
    EXPECT_TRUE(TEEWOverlay::GetGradientBitmap(0, 10, 0xFF0000FF, 96, 0).isNull());
}

// Whether some pixel near (x, y) carries the colour's dominant channel.
bool FrontNear(const QImage &layer, int x, int y, bool blue)
{
    // Searches 5 x 5 pixels, so that rounding and the smoothing of the line do not decide the
    // result.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QRgb p = StraightPixel(layer, x + dx, y + dy);
            // Blue stands for the P front and red for the S front. Demanding a strong channel and
            // a weak opposite one keeps one front from being taken for the other.
            if (qAlpha(p) > 0
                && (blue ? qBlue(p) > 200 && qRed(p) < 50 : qRed(p) > 200 && qBlue(p) < 50))
                return true;
        }
    return false;
}

TEST(EEWOverlay, WhichFrontsAreDrawn)
{
    // Each row gives radii in kilometres and on the map separately: the 1500 km limit is tested
    // through the kilometre values, while the map values say where a front has to appear.
    struct Case {
        const char *name;
        int depth;
        float pKm, sKm, pMap, sMap;
        bool pDrawn, sDrawn;
    } cases[] = {
        {"shallow: both fronts", 10, 120, 70, 100, 60, true, true},
        {"200 km deep: no fronts", 200, 120, 70, 100, 60, false, false},
        {"149 km deep still has fronts", 149, 120, 70, 100, 60, true, true},
        {"P past 1500 km: neither", 10, 1600, 900, 300, 170, false, false},
        {"no S radius yet: P only", 10, 30, 0, 30, 0, true, false},
    };
    TEEWOverlay overlay;
    for (const Case &c : cases) {
        QImage layer = TransparentImage(960, 970);
        TKyoshinRec frame;
        auto report = std::make_unique<TEEWRec>();
        // The centre of the layer, so that even the largest circle, radius 300, lies wholly inside
        // it.
        report->EpicenterXY = {480, 485};
        report->DepthInt = c.depth;
        report->PWaveRadius = c.pKm;
        report->SWaveRadius = c.sKm;
        report->PWaveRadiusInMap = c.pMap;
        report->SWaveRadiusInMap = c.sMap;
        frame.EEWList.push_back(std::move(report));
        overlay.DrawREEWInfo(layer, frame, TOverlaySettings{});
        // P is looked for above the epicentre and S below it. In the first row that means (480,
        // 385) and (480, 545).
        EXPECT_EQ(FrontNear(layer, 480, 485 - static_cast<int>(c.pMap), true), c.pDrawn) << c.name;
        // With a map radius of 0 the search would land on the epicentre itself, which the marker
        // covers.
        if (c.sMap > 0) {
            EXPECT_EQ(FrontNear(layer, 480, 485 + static_cast<int>(c.sMap), false), c.sDrawn)
                << c.name;
        }
        // The epicentre marker is always there, 36 x 36 around the point.
        const QRect marker = OpaqueBounds(layer.copy(480 - 20, 485 - 20, 40, 40));
        EXPECT_TRUE(QRect(2, 2, 36, 36).contains(marker) && !marker.isEmpty()) << c.name;
    }
}

TEST(EEWOverlay, BothFrontsOffDrawsMarkersOnly)
{
    TEEWOverlay overlay;
    QImage layer = TransparentImage(960, 970);
    TKyoshinRec frame;
    auto report = std::make_unique<TEEWRec>();
    report->EpicenterXY = {300, 300};
    report->PWaveRadius = 100;
    report->PWaveRadiusInMap = 80;
    frame.EEWList.push_back(std::move(report));
    TOverlaySettings settings;
    settings.PWave.Visible = false;
    settings.SWave.Visible = false;
    overlay.DrawREEWInfo(layer, frame, settings);
    // The radii are positive, so only the Visible switches keep the circle away. What remains must
    // fit the marker's square, which starts at 300 - 18 = 282.
    EXPECT_TRUE(QRect(282, 282, 36, 36).contains(OpaqueBounds(layer)));
}

TEST(EEWOverlay, FillChoosesRingOrEvenShade)
{
    TEEWRec report;
    report.EpicenterXY = {400, 400};
    report.PWaveRadius = 200;
    report.PWaveRadiusInMap = 100;
    TOverlaySettings settings;
    settings.PWave.Fill = true;

    settings.PWave.FillFocusOnOuter = false;
    QImage even = TransparentImage(960, 970);
    TEEWOverlay overlay;
    // DrawPSWave is called directly because DrawREEWInfo would also paint the marker over the
    // centre pixel that is checked next.
    overlay.DrawPSWave(even, report, settings);
    EXPECT_EQ(AlphaAt(even, 400, 400), 96) << "even fill at start / 255";
    EXPECT_EQ(AlphaAt(even, 460, 400), 96);

    settings.PWave.FillFocusOnOuter = true;
    QImage ring = TransparentImage(960, 970);
    overlay.DrawPSWave(ring, report, settings);
    EXPECT_EQ(AlphaAt(ring, 400, 400), 0) << "ring: clear centre";
    EXPECT_EQ(AlphaAt(ring, 460, 400), 0) << "ring: clear at 60 %";
    // Near 98 % of the radius the alpha before the rework is about 94, and (94 - 64) * 3 = 90,
    // hence the bound of 80.
    EXPECT_GT(AlphaAt(ring, 498, 400), 80) << "ring: shaded rim";
    EXPECT_EQ(AlphaAt(ring, 520, 400), 0) << "no outline outside";
}

TEST(EEWOverlay, UserMarkers)
{
    TEEWOverlay overlay;
    QImage layer = TransparentImage(960, 970);
    overlay.DrawUserLocation(layer, {500, 400}, 0);
    const QRect pin = OpaqueBounds(layer);
    // The last argument picks the marker. The pin (0) stands on the point, so its square reaches
    // from 400 - 36 = 364 down to 400; the home (1) is centred and starts at 400 - 18 = 382.
    EXPECT_TRUE(QRect(482, 364, 36, 36).contains(pin)) << "pin within 482..518 x 364..400";
    EXPECT_GE(pin.bottom(), 397) << "the tip reaches the point";

    layer = TransparentImage(960, 970);
    overlay.DrawUserLocation(layer, {500, 400}, 1);
    const QRect home = OpaqueBounds(layer);
    EXPECT_TRUE(QRect(482, 382, 36, 36).contains(home)) << "home centred on the point";
    EXPECT_TRUE(home.contains(500, 400));

    // The first coordinates beyond the left, right and bottom edges. Such a point draws nothing at
    // all, not even the part of the marker that would reach into the layer.
    for (TPoint outside : {TPoint{-1, 400}, TPoint{960, 400}, TPoint{500, 970}}) {
        layer = TransparentImage(960, 970);
        overlay.DrawUserLocation(layer, outside, 1);
        EXPECT_TRUE(OpaqueBounds(layer).isEmpty());
    }
}

TEST(EEWOverlay, InsetCopiesIslandsAndCutsCorner)
{
    QImage layer(960, 970, QImage::Format_ARGB32_Premultiplied);
    // Colours each pixel by its position, so that a copy shifted by one pixel in either direction
    // no longer matches.
    for (int y = 0; y < 970; ++y)
        for (int x = 0; x < 960; ++x)
            layer.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, 7));
    TEEWOverlay overlay;
    overlay.MakeFrame(layer);
    const QImage &inset = overlay.FFrameBitmap;
    ASSERT_EQ(inset.size(), QSize(300, 290));
    // Maps an inset position to its source. The 300 x 290 inset starts at (40, 680) in the layer,
    // so its last row, 680 + 289 = 969, is also the layer's last.
    const auto copied = [&](int row, int col) { return layer.pixel(40 + col, 680 + row); };
    // The rows trace the outline: full width down to row 112, then a cut corner whose white edge
    // has moved left to column 232 at row 200 and to column 163 at the bottom. Beyond the edge the
    // inset is transparent.
    struct Case {
        int row, col;
        const char *name;
        std::optional<QRgb> literal; // empty: copies the layer
    } cases[] = {
        {0, 0, "top left copies", std::nullopt},
        {0, 299, "right frame line", 0xFFFFFFFF},
        {112, 298, "last full row copies", std::nullopt},
        {200, 231, "left of the edge 232 copies", std::nullopt},
        {200, 232, "the edge is white", 0xFFFFFFFF},
        {200, 233, "and the pixel after it", 0xFFFFFFFF},
        {200, 250, "right of the edge is transparent", 0x00000000},
        {289, 163, "bottom line up to its edge", 0xFFFFFFFF},
        {289, 164, "bottom line beyond", 0x00000000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(inset.pixel(c.col, c.row), c.literal.value_or(copied(c.row, c.col))) << c.name;
}

} // namespace
} // namespace tavrio
