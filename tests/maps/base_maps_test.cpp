// The base-map images: sizes, layer coding and known places in the program's own
// projections.

#include <gtest/gtest.h>

#include "common/geodesy.h"
#include "resource_reader.h"

namespace tavrio::test {
namespace {

// Pixels of the map images are turned back into the layer they stand for and compared with what is
// known to lie there. Places go through LatLonToMapXY or LatLonToWorldXY first, so a shift in
// either the projection or the picture shows up as a wrong layer at a named place. The Japan map
// tells its layers apart by which colour channels are non-zero, the world map by green for land
// and blue for sea. Further tests scan whole images or single rows for faults that a few places
// would miss.
enum class Layer { Sea, Japan, Foreign, Border, Land };

// The order matters: a border pixel has green too and would count as Japan if it were not tested
// first. So (200,200,0) is Border, (0,120,0) Japan, (120,0,0) Foreign, and what is left, black
// included, is Sea.
Layer JapanLayer(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r && g && !b)
        return Layer::Border;
    if (g)
        return Layer::Japan;
    if (r && !b)
        return Layer::Foreign;
    return Layer::Sea;
}

// EXPECT_EQ on two results compares pointers; equal layers pass through the same return statement
// and so give the same literal.
const char *Name(Layer l)
{
    switch (l) {
    case Layer::Sea:
        return "sea";
    case Layer::Japan:
        return "Japan";
    case Layer::Foreign:
        return "other country";
    case Layer::Border:
        return "border";
    case Layer::Land:
        return "land";
    }
    return "?";
}

struct Place {
    const char *name;
    // Longitude comes first, in the order the TPointF for the projections is filled.
    float lon, lat;
    Layer layer;
};

TEST(BaseMaps, JapanMapHasTheLayersAtKnownPlaces)
{
    const QImage map = ResourceImage(QStringLiteral("MAPDATA"));
    ASSERT_EQ(map.size(), QSize(960, 970));
    EXPECT_FALSE(map.hasAlphaChannel());
    const Place places[] = {
        {"central Tokyo", 139.6917f, 35.6895f, Layer::Japan},
        {"Sapporo", 141.3544f, 43.0621f, Layer::Japan},
        {"Naha", 127.6809f, 26.2124f, Layer::Japan},
        {"Ishigaki", 124.1557f, 24.3448f, Layer::Japan},
        {"Etorofu (drawn as Japan)", 147.6f, 44.9f, Layer::Japan},
        {"Seoul", 126.978f, 37.5665f, Layer::Foreign},
        {"Busan", 129.0756f, 35.1796f, Layer::Foreign},
        {"north of Vladivostok", 131.95f, 43.2f, Layer::Foreign},
        {"off Sanriku", 143.5f, 39.5f, Layer::Sea},
        {"Sea of Japan", 135.0f, 40.0f, Layer::Sea},
        {"Tokyo-Kanagawa border on the Tama", 139.57f, 35.625f, Layer::Border},
    };
    for (const Place &p : places) {
        const TPoint xy = LatLonToMapXY(TPointF{p.lon, p.lat});
        // Checked before the pixel is read, since QImage has no valid colour to give for a
        // position outside the image.
        ASSERT_TRUE(map.rect().contains(xy.X, xy.Y)) << p.name;
        EXPECT_EQ(Name(JapanLayer(map.pixel(xy.X, xy.Y))), Name(p.layer))
            << p.name << " at " << xy.X << "," << xy.Y;
    }
}

TEST(BaseMaps, JapanMapPixelsBelongToExactlyOneLayer)
{
    const QImage map
        = ResourceImage(QStringLiteral("MAPDATA")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(map.isNull());
    int border = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) {
            const QRgb c = map.pixel(x, y);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            // Sea pixels carry blue only; land pixels never carry blue; every pixel is
            // in some layer, so none falls back to the plain background.
            ASSERT_TRUE((b && !r && !g) || (!b && (r || g))) << x << "," << y;
            // The assertion above has already ruled out blue here, so this is the same border test
            // as in JapanLayer.
            border += (r && g) ? 1 : 0;
        }
    // Without this, a map with no border lines at all would pass the loop.
    EXPECT_GT(border, 0);
}

TEST(BaseMaps, SeaLightensTowardsTheCoastAndJapanDarkensInland)
{
    const QImage map = ResourceImage(QStringLiteral("MAPDATA"));
    ASSERT_FALSE(map.isNull());
    // There is no bounds check here, so the points passed in must lie on the map.
    auto at = [&](float lon, float lat) {
        const TPoint xy = LatLonToMapXY(TPointF{lon, lat});
        return map.pixel(xy.X, xy.Y);
    };
    // Close off the Sanriku coast vs. far out in the Pacific.
    EXPECT_GT(qBlue(at(142.2f, 39.6f)), qBlue(at(147.0f, 36.0f)));
    // A coastal town of Hokkaido vs. the Daisetsu mountains inland.
    EXPECT_GT(qGreen(at(141.0f, 42.35f)), qGreen(at(142.9f, 43.66f)));
}

TEST(BaseMaps, WorldMapHasLandAndSeaAtKnownPlaces)
{
    const QImage map = ResourceImage(QStringLiteral("WORLDMAP"));
    ASSERT_EQ(map.size(), QSize(1440, 932));
    EXPECT_TRUE(map.hasAlphaChannel());
    const Place places[] = {
        {"central Honshu", 138.5f, 36.2f, Layer::Land},
        {"London (west of 0, wrapped)", -0.1276f, 51.5072f, Layer::Land},
        {"Moscow", 37.6f, 55.75f, Layer::Land},
        {"Denver", -104.99f, 39.74f, Layer::Land},
        {"Alice Springs (southern)", 133.88f, -23.7f, Layer::Land},
        {"Brasilia", -47.9f, -15.8f, Layer::Land},
        {"Pacific on the date line", 180.0f, 0.0f, Layer::Sea},
        {"Atlantic west of the seam", -40.0f, 30.0f, Layer::Sea},
        {"Indian Ocean", 80.0f, -20.0f, Layer::Sea},
    };
    for (const Place &p : places) {
        const TPoint xy = LatLonToWorldXY(TPointF{p.lon, p.lat});
        ASSERT_TRUE(map.rect().contains(xy.X, xy.Y)) << p.name;
        const QRgb c = map.pixel(xy.X, xy.Y);
        EXPECT_EQ(qAlpha(c), 255) << p.name;
        // Border stands for "neither green nor blue" here. No place in the list expects it, so
        // such a pixel fails.
        const Layer got = qGreen(c) ? Layer::Land : (qBlue(c) ? Layer::Sea : Layer::Border);
        EXPECT_EQ(Name(got), Name(p.layer)) << p.name << " at " << xy.X << "," << xy.Y;
    }
}

TEST(BaseMaps, WorldMapHasNoFalseCoastAtTheEdges)
{
    // Antarctica lies south of the map; a clamped outline would paint land along the
    // bottom row. Outlines crossing the seam must not smear a band across the map.
    const QImage map = ResourceImage(QStringLiteral("WORLDMAP"));
    ASSERT_FALSE(map.isNull());
    int landOnBottomRow = 0;
    for (int x = 0; x < map.width(); ++x)
        landOnBottomRow += qGreen(map.pixel(x, map.height() - 1)) ? 1 : 0;
    // For the asserted width of 1440 the limit is 72 columns.
    EXPECT_LT(landOnBottomRow, map.width() / 20); // only the tip of South America
    int landOnEquator = 0;
    for (int x = 0; x < map.width(); ++x)
        landOnEquator += qGreen(map.pixel(x, 662)) ? 1 : 0;
    // Row 662 is read as the equator. The limit is 480 of 1440 columns, which a band smeared
    // across the map would exceed.
    EXPECT_LT(landOnEquator, map.width() / 3);
}

TEST(BaseMaps, PicturesLoad)
{
    const QImage logo = ResourceImage(QStringLiteral("NIEDWHITE"));
    ASSERT_FALSE(logo.isNull());
    EXPECT_TRUE(logo.hasAlphaChannel());
    // Cross-multiplied to compare 112:30 without rounding: 224 by 60 passes, as 224 * 30 and 60 *
    // 112 are both 6720.
    EXPECT_EQ(logo.width() * 30, logo.height() * 112); // the scale panel's box shape
    int white = 0, clear = 0;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) {
            const QRgb c = logo.pixel(x, y);
            // White must be fully opaque, while a clear pixel counts whatever its colour. A logo
            // flattened onto a background would have no clear pixels left.
            white += (qAlpha(c) == 255 && qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255)
                ? 1
                : 0;
            clear += qAlpha(c) == 0 ? 1 : 0;
        }
    EXPECT_GT(white, 500);
    EXPECT_GT(clear, 5000);

    const QImage noImage = ResourceImage(QStringLiteral("NOIMAGE2"));
    // Also catches a failed load, as a null image has size 0 by 0.
    EXPECT_EQ(noImage.size(), QSize(80, 45));
}

} // namespace
} // namespace tavrio::test
