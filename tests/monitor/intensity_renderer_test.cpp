/*
 * Draws small hand-made frames of sites with the intensity renderer and reads the result back from
 * pixels and from the panel model. Helpers build site records and areas at known places, each test
 * puts them in a frame, and one DrawRealShindo call paints spots and icons into the layer and
 * fills the panel. The call also changes its inputs, sorting the sites and updating the areas, so
 * several tests check those records afterwards. Icons come from a source handed to the renderer
 * before the first drawing, and the last tests cover the legend bar and the built-in icons.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/geodesy.h"
#include "common/globals.h"
#include "common/image_lists.h"
#include "monitor/intensity_renderer.h"
#include "render_pixels.h"

namespace tavrio {
namespace {

using test::AlphaAt;
using test::OpaqueBounds;
using test::StraightPixel;
using test::TransparentImage;

// Icons in one solid colour each, so a pixel tells which icon was drawn.
QRgb IconColor(int index)
{
    // Red rises and blue falls by 10 per index, so no two indices share a colour; index 3 gives
    // (30, 200, 225). The channels stay in range up to index 25.
    return qRgb(10 * index, 200, 255 - 10 * index);
}

QImage SolidIcon(int index)
{
    // The icon is one flat opaque colour, so scaling it down to the map's 24 x 24 leaves a pixel
    // that can be compared exactly.
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(IconColor(index));
    return icon;
}

// The default area index of -1 belongs to no area, so such a site gives a spot but neither an icon
// nor a panel row.
TSiteRec Site(int x, int y, int scale, int areaIndex = -1, const QString &city = QString())
{
    TSiteRec site;
    site.MapXY = {x, y};
    site.Scale = scale;
    // Two scale steps make one intensity unit: scale 20 gives 5.0 and scale 7 gives -1.5. Scales 0
    // to 4 all end at -3.0 through the clamp.
    site.Shindo = std::clamp(scale / 2.0f - 5.0f, -3.0f, 7.0f);
    site.AreaIndex = areaIndex;
    site.CityName = city;
    return site;
}

// Sets the intensity apart from the scale, for tests of icons and the panel. The site sits at (0,
// 0), where a spot, which lies up and left of its site, falls outside the layer and can't disturb
// the pixels under test.
TSiteRec SiteWithShindo(float shindo, int areaIndex, const QString &city, int scale = 0)
{
    TSiteRec site = Site(0, 0, scale, areaIndex, city);
    site.Shindo = shindo;
    return site;
}

std::vector<TAreaCodeRec> Areas(int count)
{
    std::vector<TAreaCodeRec> areas(count);
    for (int i = 0; i < count; ++i) {
        areas[i].Index = i;
        areas[i].AreaCode = 100 + i;
        areas[i].AreaName = QStringLiteral("Area%1").arg(i);
        // The 60-pixel step keeps the 24-pixel icons apart: area 0 covers x 88 to 111 and area 1
        // covers x 148 to 171.
        areas[i].MapXY = {100 + 60 * i, 500};
    }
    return areas;
}

// GoogleTest builds a new fixture object for each test, so the layer, settings and panel start
// fresh and a test may change them without restoring them.
class IntensityRendererTest : public ::testing::Test {
protected:
    IntensityRendererTest() { renderer.InitShindoImages(&SolidIcon); }

    // Both records go in by non-const reference because the drawing reorders and updates them. A
    // frame with more sites than siteCount is refused, so the default of 2000 leaves ample room.
    void Draw(TKyoshinRec &frame, std::vector<TAreaCodeRec> &areas, int siteCount = 2000)
    {
        renderer.DrawRealShindo(layer, frame, areas, siteCount, settings, panel);
    }

    TIntensityRenderer renderer;
    // Starts fully transparent, so the bounds of the opaque pixels are exactly what the renderer
    // drew.
    QImage layer = TransparentImage(960, 970);
    TSpotSettings settings;
    TShindoPanelModel panel;
};

// A spot is painted in the legend's colour at its site's intensity: column
// round((shindo + 3) x 10) of the bar under the map.
TEST(SpotColors, TheLegendsColourAtTheSitesIntensity)
{
    // One scale step is half an intensity unit, or five columns: scale 23 is 6.5, and (6.5 + 3) x
    // 10 = 95. Scale 4 is already -3.0, the left end, so scale 0 shares its column.
    const struct {
        int scale;
        int column;
    } cases[] = {{0, 0}, {4, 0}, {5, 5}, {7, 15}, {10, 30}, {19, 75}, {20, 80}, {21, 85}, {22, 90},
        {23, 95}};
    for (const auto &c : cases) {
        EXPECT_EQ(ScaleColorIndex(ScaleToShindo(c.scale)), c.column) << "scale " << c.scale;
        EXPECT_EQ(
            SpotColors[static_cast<size_t>(c.scale)], ScaleColors[static_cast<size_t>(c.column)])
            << "scale " << c.scale;
    }
    // 5強 (scale 20) is the legend's 5, not the dark red at its 7 end.
    EXPECT_EQ(SpotColors[20], 0xFFFE4000u);
    // Both ends need the clamp: -4.0 works out as column -10, and 7.0 as column 100, one past the
    // last of the 100 columns.
    EXPECT_EQ(ScaleColorIndex(-4.0), 0);
    EXPECT_EQ(ScaleColorIndex(7.0), 99);
    EXPECT_EQ(SpotIndex(-1), 0);
    EXPECT_EQ(SpotIndex(40), kMaxScale);
}

TEST_F(IntensityRendererTest, LargeSpotLiesUpAndLeftOfTheSite)
{
    TKyoshinRec frame;
    frame.RealShindo.push_back(Site(100, 200, 20));
    // With icons and panel off, the spot is the one thing that can set the bounds.
    settings.ShindoIcon = false;
    settings.ShindoPanelEnabled = false;
    auto areas = Areas(0);
    Draw(frame, areas);
    // A QRect made from two points includes both, so this is 16 x 16 pixels, and the site at (100,
    // 200) lies just outside the lower right corner.
    EXPECT_EQ(OpaqueBounds(layer), QRect(QPoint(84, 184), QPoint(99, 199)));
    EXPECT_EQ(StraightPixel(layer, 92, 192), ScaleColors[80]) << "5強 at the legend's 5";
}

TEST_F(IntensityRendererTest, SpotSizesFollowTheSetting)
{
    for (int size = 0; size < 3; ++size) {
        renderer.InitSpotBitmaps(size);
        // A clean layer for each size; otherwise the spots of earlier rounds would still count in
        // the bounds.
        layer = TransparentImage(960, 970);
        TKyoshinRec frame;
        frame.RealShindo.push_back(Site(300, 300, 12));
        auto areas = Areas(0);
        Draw(frame, areas);
        const int d = SpotSizes[size];
        EXPECT_EQ(OpaqueBounds(layer), QRect(300 - d, 300 - d, d, d)) << "size " << size;
    }
}

TEST_F(IntensityRendererTest, NoBlueSpotHidesWeakSites)
{
    TKyoshinRec frame;
    frame.RealShindo.push_back(Site(100, 100, 6));
    frame.RealShindo.push_back(Site(300, 300, 7));
    auto areas = Areas(0);
    Draw(frame, areas);
    // The copy covers 70 to 109 both ways, which holds the whole place of a 16-pixel spot for the
    // site at (100, 100), 84 to 99.
    EXPECT_TRUE(OpaqueBounds(layer.copy(70, 70, 40, 40)).isEmpty()) << "scale 6 is not drawn";
    // (292, 292) is the middle of the spot, 8 pixels up and left of the site; the column is (-1.5
    // + 3) x 10 = 15.
    EXPECT_EQ(StraightPixel(layer, 292, 292), ScaleColors[15]) << "scale 7 is intensity -1.5";
}

TEST_F(IntensityRendererTest, StrongerSpotsAreDrawnOnTop)
{
    TKyoshinRec frame;
    // The stronger site goes in first, so drawing in the order given would leave the weaker one on
    // top.
    frame.RealShindo.push_back(Site(200, 200, 18));
    frame.RealShindo.push_back(Site(204, 204, 9));
    auto areas = Areas(0);
    Draw(frame, areas);
    // The spots cover 184 to 199 and 188 to 203, so (195, 195) lies in both and shows which was
    // painted last.
    EXPECT_EQ(StraightPixel(layer, 195, 195), SpotColors[18]);
    EXPECT_EQ(frame.RealShindo.front().Scale, 9) << "the frame's sites end sorted by scale";
}

// Sorting moves the site records; the frame's pointer to the user's site must follow
// its record (the window reads it after the drawing), in either sort state.
TEST_F(IntensityRendererTest, UserSiteFollowsItsRecordThroughTheSort)
{
    const std::vector<int> orders[] = {{18, 9, 12, 7}, {7, 9, 12, 18}};
    for (const auto &scales : orders) {
        TKyoshinRec frame;
        for (size_t i = 0; i < scales.size(); ++i) {
            TSiteRec &site = frame.RealShindo.emplace_back(Site(100 + 50 * int(i), 300, scales[i]));
            // An identity that doesn't depend on the slot, so the record can be recognised after
            // the sort.
            site.Index = 40 + int(i);
        }
        // Taken after the last emplace_back, because growing the vector may move the records and
        // leave an earlier pointer dangling.
        frame.UserSiteRec = &frame.RealShindo[2]; // scale 12, Index 42
        auto areas = Areas(0);
        Draw(frame, areas);
        ASSERT_NE(frame.UserSiteRec, nullptr);
        EXPECT_EQ(frame.UserSiteRec->Index, 42);
        EXPECT_EQ(frame.UserSiteRec->Scale, 12);
        EXPECT_EQ(frame.UserSiteRec, &frame.RealShindo[2]) << "third by scale";
    }
}

// Icons with see-through parts blend over the map like any picture, inside the layer
// and where the layer's edge clips them.
TEST(IntensityRendererIcons, TranslucentIconsBlendOverTheMap)
{
    // Premultiplied half-transparent orange, the same after scaling to 24 x 24.
    const QRgb half = qRgba(0x80, 0x40, 0x00, 0x80);
    TIntensityRenderer renderer;
    renderer.InitShindoImages([&](int) {
        QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
        // The fill writes the number as the raw pixel, so it must already be premultiplied, with
        // no channel above the alpha of 0x80.
        icon.fill(half);
        return icon;
    });
    QImage icon24(24, 24, QImage::Format_ARGB32_Premultiplied);
    icon24.fill(half);

    struct Case {
        const char *name;
        TPoint centre;
    };
    // The second icon would cover x -7 to 16 and y 953 to 976, so the 960 x 970 layer cuts seven
    // columns on the left and seven rows at the bottom.
    const Case cases[] = {{"inside", {300, 300}}, {"clipped", {5, 965}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage layer(960, 970, QImage::Format_ARGB32_Premultiplied);
        layer.fill(qRgb(0x10, 0x60, 0xA0));
        QImage expected = layer.copy();
        // The expected picture is one direct blend at the icon's top left corner, half of 24
        // pixels from the centre.
        TIntensityRenderer::BlendImage(expected, icon24, c.centre.X - 12, c.centre.Y - 12);

        std::vector<TAreaCodeRec> areas(1);
        areas[0].MapXY = c.centre;
        TKyoshinRec frame;
        frame.RealShindo.push_back(SiteWithShindo(2.0f, 0, QStringLiteral("X"), 0));
        TSpotSettings settings;
        TShindoPanelModel panel;
        renderer.DrawRealShindo(layer, frame, areas, 10, settings, panel);
        EXPECT_EQ(layer, expected);
        // Equality alone would also hold if neither picture had changed, so the centre must differ
        // from the background.
        EXPECT_NE(layer.pixel(c.centre.X, c.centre.Y), qRgb(0x10, 0x60, 0xA0)) << "drawn";
    }
}

TEST_F(IntensityRendererTest, IconAndPanelThresholds)
{
    // The two minimums differ so that 0.6, intensity 1, earns an icon but no panel row, while 2.6,
    // intensity 3, earns both.
    settings.ShindoIconMin = 1;
    settings.ShindoPanelMin = 3;
    auto areas = Areas(2);
    TKyoshinRec frame;
    frame.RealShindo.push_back(SiteWithShindo(0.6f, 0, QStringLiteral("甲市")));
    frame.RealShindo.push_back(SiteWithShindo(2.6f, 1, QStringLiteral("乙市")));
    Draw(frame, areas);

    // Icons: 24 x 24, centred on the area.
    EXPECT_EQ(StraightPixel(layer, 100, 500), IconColor(3)) << "0.6 gets intensity 1";
    EXPECT_EQ(StraightPixel(layer, 160, 500), IconColor(5)) << "2.6 gets intensity 3";
    // The copy stops at x 129, before the second area's icon. Bounds count from the copy's corner,
    // so y is 500 - 12 - 400 = 88.
    EXPECT_EQ(OpaqueBounds(layer.copy(0, 400, 130, 200)), QRect(88, 88, 24, 24));

    ASSERT_TRUE(panel.Visible);
    // The heights expected here and for four rows fit 24 pixels plus 32 per row: 56 for one, 152
    // for four.
    EXPECT_EQ(panel.Height, 56);
    EXPECT_TRUE(panel.Rows[0].Visible);
    EXPECT_EQ(panel.Rows[0].ImageIndex, 5);
    EXPECT_EQ(panel.Rows[0].AreaName, QStringLiteral("Area1"));
    EXPECT_EQ(panel.Rows[0].Cities, QStringLiteral("乙市"));
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(panel.Rows[i].Visible);
}

TEST_F(IntensityRendererTest, PanelListsFourStrongestAreas)
{
    auto areas = Areas(6);
    TKyoshinRec frame;
    // Ranked, these are 5.6, 4.7, 3.2 and 2.0, areas 4, 2, 1 and 3. Area 0 with 1.0 comes fifth
    // and finds no row.
    const float shindo[] = {1.0f, 3.2f, 4.7f, 2.0f, 5.6f, 0.2f};
    for (int i = 0; i < 6; ++i)
        frame.RealShindo.push_back(SiteWithShindo(shindo[i], i, QStringLiteral("C%1").arg(i)));
    Draw(frame, areas);
    ASSERT_TRUE(panel.Visible);
    EXPECT_EQ(panel.Height, 152);
    const char *names[] = {"Area4", "Area2", "Area1", "Area3"};
    // The upper and lower halves of intensities 5 and 6 have icons of their own, so 4.7 takes icon
    // 7 and 5.6 takes icon 9, while 3.2 and 2.0 take the whole number plus 2.
    const int icons[] = {9, 7, 5, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(panel.Rows[i].Visible);
        EXPECT_EQ(panel.Rows[i].AreaName, QString::fromLatin1(names[i]));
        EXPECT_EQ(panel.Rows[i].ImageIndex, icons[i]);
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(areas[i].Index, i) << "areas are back in load order";
}

TEST_F(IntensityRendererTest, QuietFrameHidesPanelAndDrawsNoIcon)
{
    settings.ShindoIconMin = 0; // threshold -0.5: sites at 0 or below still raise nothing
    // Set beforehand so that the drawing has to hide the panel, rather than leave it hidden.
    panel.Visible = true;
    auto areas = Areas(3);
    TKyoshinRec frame;
    frame.RealShindo.push_back(SiteWithShindo(0.0f, 0, QStringLiteral("A")));
    frame.RealShindo.push_back(SiteWithShindo(-1.5f, 1, QStringLiteral("B")));
    Draw(frame, areas);
    EXPECT_FALSE(panel.Visible);
    EXPECT_TRUE(OpaqueBounds(layer).isEmpty());
}

TEST_F(IntensityRendererTest, CitiesListedPerSiteInScaleOrder)
{
    auto areas = Areas(1);
    TKyoshinRec frame;
    frame.RealShindo.push_back(SiteWithShindo(3.0f, 0, QStringLiteral("南町"), 16));
    frame.RealShindo.push_back(SiteWithShindo(1.0f, 0, QStringLiteral("北町"), 12));
    frame.RealShindo.push_back(SiteWithShindo(2.0f, 0, QStringLiteral("北町"), 14));
    frame.RealShindo.push_back(SiteWithShindo(0.2f, 0, QStringLiteral("西町"), 10));
    Draw(frame, areas);
    ASSERT_TRUE(panel.Visible);
    // By scale the sites run 10, 12, 14, 16. The one at 0.2 is too weak to be listed, and a city
    // with two sites appears twice.
    EXPECT_EQ(panel.Rows[0].Cities, QStringLiteral("北町 北町 南町"));
    EXPECT_EQ(panel.Rows[0].ImageIndex, 5);
}

TEST_F(IntensityRendererTest, SitesWithBadAreaIndexAreSkipped)
{
    auto areas = Areas(2);
    TKyoshinRec frame;
    // The sites with a bad index are the strongest, so if they counted at all they would show
    // ahead of Area1.
    frame.RealShindo.push_back(SiteWithShindo(4.0f, 7, QStringLiteral("X")));
    frame.RealShindo.push_back(SiteWithShindo(4.0f, -1, QStringLiteral("Y")));
    frame.RealShindo.push_back(SiteWithShindo(1.0f, 1, QStringLiteral("Z")));
    Draw(frame, areas);
    ASSERT_TRUE(panel.Visible);
    EXPECT_EQ(panel.Height, 56);
    EXPECT_EQ(panel.Rows[0].AreaName, QStringLiteral("Area1"));
}

TEST_F(IntensityRendererTest, FrameLargerThanSiteListIsRefused)
{
    auto areas = Areas(1);
    TKyoshinRec frame;
    frame.RealShindo.push_back(SiteWithShindo(4.0f, 0, QStringLiteral("X"), 18));
    frame.RealShindo.push_back(SiteWithShindo(4.0f, 0, QStringLiteral("X"), 18));
    Draw(frame, areas, 1);
    // Area 0 at intensity 4.0 would otherwise get an icon at (100, 500).
    EXPECT_TRUE(OpaqueBounds(layer).isEmpty());
    EXPECT_FALSE(panel.Visible);
}

TEST_F(IntensityRendererTest, ClosingStopsAfterTheSpots)
{
    auto areas = Areas(1);
    TKyoshinRec frame;
    frame.RealShindo.push_back(Site(100, 200, 18, 0, QStringLiteral("X")));
    AppClosing = true;
    Draw(frame, areas);
    // The flag is global, so it is cleared before the checks and can't cut short the drawing in
    // later tests.
    AppClosing = false;
    EXPECT_FALSE(OpaqueBounds(layer).isEmpty());
    // The site's scale of 18 means intensity 4.0, which the area would have taken over.
    EXPECT_EQ(areas[0].Shindo, 0.0f) << "the area pass did not run";
}

TEST(IntensityScale, ColourBarAndPanelPixels)
{
    QImage bar;
    TIntensityRenderer::InitColorBitmap(bar);
    ASSERT_EQ(bar.size(), QSize(100, 8));
    for (int i : {0, 20, 55, 99})
        EXPECT_EQ(StraightPixel(bar, i, 7), ScaleColors[i]) << i;

    TIntensityRenderer renderer;
    renderer.DrawScalePanel(QString()); // no logo image needed for the pixels below
    const QImage &scale = renderer.FScaleBitmap;
    ASSERT_EQ(scale.size(), QSize(256, 80));
    // Rows 30 and 46 are the white lines above and below the bar, sampled at both ends and in
    // between.
    for (int x : {28, 100, 228}) {
        EXPECT_EQ(StraightPixel(scale, x, 30), 0xFFFFFFFFu) << x;
        EXPECT_EQ(StraightPixel(scale, x, 46), 0xFFFFFFFFu) << x;
    }
    // Six ticks 40 pixels apart make five steps over the legend's range of -3 to 7, so each step
    // is two intensity units.
    for (int x : {28, 68, 108, 148, 188, 228})
        EXPECT_EQ(StraightPixel(scale, x, 50), 0xFFFFFFFFu) << "tick at " << x;
    EXPECT_EQ(AlphaAt(scale, 29, 50), 0) << "between ticks below the bar";
    EXPECT_EQ(AlphaAt(scale, 240, 38), 0) << "right of the bar";
    // Inside the bar: the scale's blue end on the left, its red end on the right.
    EXPECT_GT(qBlue(StraightPixel(scale, 30, 38)), 150);
    EXPECT_GT(qRed(StraightPixel(scale, 226, 38)), 140);
    EXPECT_FALSE(OpaqueBounds(scale.copy(0, 52, 256, 22)).isEmpty()) << "tick labels written";
}

// Without an icon source the map draws the image lists' intensity icons, so a class has
// the colour of the JMA list and the EEW panel. The icon of each class, and its 24-pixel
// stamp on the map (below 0 never gets one: the lowest icon threshold is -0.5).
TEST(IntensityIcons, MapIconsInTheClassColours)
{
    TIntensityRenderer renderer;
    renderer.InitShindoImages();
    const struct {
        int index;
        float shindo;
    } classes[] = {{1, -1.0f}, {2, 0.2f}, {3, 1.0f}, {4, 2.0f}, {5, 3.0f}, {6, 4.0f}, {7, 4.5f},
        {8, 5.0f}, {9, 5.5f}, {10, 6.0f}, {11, 6.5f}};
    for (const auto &c : classes) {
        SCOPED_TRACE(c.index);
        ASSERT_EQ(ShindoToIndex(c.shindo), c.index);
        const QColor want = QColor::fromRgb(TImageLists::ShindoColor(c.index));
        const QImage &icon = renderer.FShindoImageList[static_cast<size_t>(c.index)];
        ASSERT_EQ(icon.size(), QSize(64, 64));
        EXPECT_EQ(QColor::fromRgba(StraightPixel(icon, 32, 9)), want);
        if (c.index < 2)
            continue;

        std::vector<TAreaCodeRec> areas(1);
        areas[0].MapXY = {300, 300};
        TKyoshinRec frame;
        frame.RealShindo.push_back(SiteWithShindo(c.shindo, 0, QStringLiteral("X")));
        TSpotSettings settings;
        // The lowest minimum, so that class 2 with its intensity of 0.2 gets an icon too.
        settings.ShindoIconMin = 0;
        TShindoPanelModel panel;
        QImage layer = TransparentImage(960, 970);
        renderer.DrawRealShindo(layer, frame, areas, 10, settings, panel);
        EXPECT_EQ(OpaqueBounds(layer), QRect(288, 288, 24, 24));
        // Above the class text, inside the frame: the plain class colour.
        EXPECT_EQ(QColor::fromRgba(StraightPixel(layer, 300, 291)), want);
    }
}

} // namespace
} // namespace tavrio
