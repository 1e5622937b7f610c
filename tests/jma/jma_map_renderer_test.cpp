// The details page's maps, checked on their pixels: marks inside the crop, the
// strongest on top, the world map's latitude limits and the no-image picture.

#include <gtest/gtest.h>

#include <QPainter>

#include "common/geodesy.h"
#include "jma/jma_details.h"
#include "jma/jma_map_renderer.h"
#include "jma_fixtures.h"
#include "maps/map_layer.h"
#include "test_support.h"

namespace tavrio {
namespace {

class JmaMaps : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_layer = new TMapLayer();
        s_layer->DrawShindoMap();
        s_layer->DrawWorldMap();
    }
    static void TearDownTestSuite()
    {
        delete s_layer;
        s_layer = nullptr;
    }
    TJmaDrawAssets Assets(const std::vector<TAreaCodeRec> *areas = nullptr) const
    {
        TJmaDrawAssets assets = MakeJmaDrawAssets(ShindoMapBitmap, WorldMapBitmap);
        if (areas)
            assets.Areas = areas;
        return assets;
    }
    static TShindListRec Mark(int code, int image)
    {
        TShindListRec mark;
        mark.AreaCode = code;
        mark.ImageIndex = image;
        return mark;
    }
    static inline TMapLayer *s_layer = nullptr;
};

bool ContainsMark(QRect rect, TPoint p)
{
    return rect.contains(QRect(p.X - 9, p.Y - 9, 18, 18));
}

TEST_F(JmaMaps, CropHoldsEveryMarkAndTheEpicentre)
{
    struct TCase {
        const char *Name;
        std::vector<int> Codes;
        TPointF Epicenter;
    };
    // Area codes of the built-in table: one area, a few neighbours, and Hokkaido to
    // Okinawa (wider than the image's proportions).
    const TCase cases[] = {
        {"one area", {741}, {130.7f, 32.6f}},
        {"neighbours", {741, 743, 732, 770}, {130.7f, 32.6f}},
        {"whole country", {100, 741, 800}, {130.7f, 32.6f}},
        {"no epicentre", {350, 301}, {}},
    };
    const TJmaDrawAssets assets = Assets();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TShindListRec> marks;
        for (int code : c.Codes)
            marks.push_back(Mark(code, 5));
        const TJmaDrawNow drawn = DrawNow(assets, &marks, c.Epicenter);
        ASSERT_FALSE(drawn.Bitmap.isNull());
        const QRect crop = DrawEpicenter(drawn.Rect, 2.0, drawn.Bitmap.size());
        EXPECT_NEAR(static_cast<double>(crop.width()) / crop.height(), 2.0, 0.02);
        int placed = 0;
        for (const TShindListRec &mark : drawn.Marks) {
            if (mark.DispXY == TPoint{})
                continue;
            ++placed;
            EXPECT_TRUE(ContainsMark(crop, mark.DispXY)) << mark.AreaCode;
        }
        EXPECT_EQ(placed, static_cast<int>(c.Codes.size())) << "every code is in the table";
        const TPoint p = LatLonToMapXY(c.Epicenter);
        if (c.Epicenter.X > 0) {
            EXPECT_TRUE(ContainsMark(crop, p));
            // The epicentre mark is really drawn there, and the crop copies it.
            const QImage image = CropBitmap(drawn.Bitmap, crop);
            const QImage clean = CropBitmap(assets.ShindoBase, crop);
            int changed = 0;
            for (int dy = -9; dy < 9; ++dy)
                for (int dx = -9; dx < 9; ++dx) {
                    const QPoint at(p.X + dx - crop.left(), p.Y + dy - crop.top());
                    changed += image.pixel(at) != clean.pixel(at) ? 1 : 0;
                }
            EXPECT_GT(changed, 20);
        }
    }
}

TEST_F(JmaMaps, StrongestIntensityIsDrawnOnTop)
{
    // Two areas at the same spot; the intensity 7 comes first in tree order but must be
    // the one left visible.
    std::vector<TAreaCodeRec> areas(2);
    areas[0].AreaCode = 1;
    areas[0].MapXY = {300, 400};
    areas[1].AreaCode = 2;
    areas[1].MapXY = {300, 400};
    const TJmaDrawAssets assets = Assets(&areas);
    const std::vector<TShindListRec> marks{Mark(1, 11), Mark(2, 5)};
    const TJmaDrawNow drawn = DrawNow(assets, &marks, {});
    ASSERT_FALSE(drawn.Bitmap.isNull());
    EXPECT_EQ(drawn.Marks.back().ImageIndex, 11);

    QImage expected = assets.ShindoBase.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&expected);
        // Weaker first: where the icons' antialiased corners overlap, the result shows
        // the order too.
        painter.drawImage(QRect(291, 391, 18, 18), assets.ShindoIcons[5]);
        painter.drawImage(QRect(291, 391, 18, 18), assets.ShindoIcons[11]);
    }
    for (int y = 391; y < 409; ++y)
        for (int x = 291; x < 309; ++x)
            ASSERT_EQ(drawn.Bitmap.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(drawn.Bitmap.pixel(300, 400), expected.pixel(300, 400));
    EXPECT_NE(assets.ShindoIcons[11].pixel(9, 9), assets.ShindoIcons[5].pixel(9, 9));
}

TEST_F(JmaMaps, MarksOutsideTheTableOrTheScaleAreNotDrawn)
{
    const TJmaDrawAssets assets = Assets();
    const QImage clean = assets.ShindoBase.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Codes that are not in the table place nothing: the view falls back to the whole map.
    const std::vector<TShindListRec> unknown{Mark(0, 11), Mark(999999, 11)};
    const TJmaDrawNow none = DrawNow(assets, &unknown, {});
    ASSERT_FALSE(none.Bitmap.isNull());
    EXPECT_EQ(none.Rect, QRect(QPoint(0, 0), assets.ShindoBase.size()));
    EXPECT_EQ(none.Bitmap, clean);
    // An area placed with an image that is no intensity (12 and up) frames the view but
    // is not drawn.
    const std::vector<TShindListRec> info{Mark(741, 12)};
    const TJmaDrawNow framed = DrawNow(assets, &info, {});
    const TPoint at = framed.Marks[0].DispXY;
    EXPECT_TRUE(ContainsMark(framed.Rect, at));
    EXPECT_LE(framed.Rect.width(), 360);
    EXPECT_EQ(framed.Bitmap, clean);
}

TEST_F(JmaMaps, EpicentreMapNeedsAnEpicentreOnTheMap)
{
    const TJmaDrawAssets assets = Assets();
    EXPECT_TRUE(DrawEpicenterMap(assets, {}, QSize(320, 160)).isNull());
    EXPECT_TRUE(DrawEpicenterMap(assets, {-70.6f, -33.9f}, QSize(320, 160)).isNull());
    const QImage map = DrawEpicenterMap(assets, {137.27f, 37.495f}, QSize(320, 160));
    ASSERT_FALSE(map.isNull());
    // The 320 x 160 minimum view, widened by a quarter and fitted to 2:1.
    EXPECT_EQ(map.size(), QSize(400, 200));
}

TEST_F(JmaMaps, WorldMapOnlyWithinItsLatitudes)
{
    const TJmaDrawAssets assets = Assets();
    EXPECT_TRUE(DrawWorldMap(assets, {-70.0f, -60.0f}, QSize(320, 160)).isNull());
    EXPECT_TRUE(DrawWorldMap(assets, {0.0f, 84.0f}, QSize(320, 160)).isNull());
    const QImage map = DrawWorldMap(assets, {87.4f, 28.6f}, QSize(320, 160));
    ASSERT_FALSE(map.isNull());
    EXPECT_EQ(map.size(), QSize(480, 240));
    const QImage south = DrawWorldMap(assets, {169.2f, -20.7f}, QSize(320, 160));
    EXPECT_EQ(south.size(), QSize(480, 240));
}

TEST_F(JmaMaps, NoImagePicture)
{
    const TJmaDrawAssets assets = Assets();
    ASSERT_EQ(assets.NoImage.size(), QSize(80, 45));
    const QImage picture = NoImagePicture(assets, QSize(320, 160));
    ASSERT_EQ(picture.size(), QSize(320, 160));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(319, 159), qRgb(255, 255, 255));
    const QImage noImage = assets.NoImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int same = 0;
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 80; ++x)
            same += picture.pixel(120 + x, 57 + y) == noImage.pixel(x, y) ? 1 : 0;
    EXPECT_GT(same, 80 * 45 * 9 / 10);
}

TEST_F(JmaMaps, FitKeepsTheImageProportions)
{
    const QSize map(960, 970);
    struct TCase {
        QRect In;
        double Ratio;
        QRect Out;
    };
    const TCase cases[] = {
        // 400 x 200, widened by 100 on the left: 500 x 200 is wider than 2:1, so it grows
        // by 25 above and below.
        {QRect(300, 300, 400, 200), 2.0, QRect(200, 275, 500, 250)},
        // 320 x 320 -> 400 x 320, grows 120 on each side, then shifted inside.
        {QRect(0, 300, 320, 320), 2.0, QRect(0, 300, 640, 320)},
        // Near the bottom edge: grown by 152 (152.5 rounded to even) and shifted up.
        {QRect(500, 900, 600, 70), 2.0, QRect(350, 596, 750, 374)},
    };
    for (const TCase &c : cases) {
        const QRect out = DrawEpicenter(c.In, c.Ratio, map);
        EXPECT_EQ(out, c.Out) << c.In.x() << "," << c.In.y();
    }
}

} // namespace
} // namespace tavrio
