/*
 * Checks how the map layer turns a source image into a coloured map and writes city labels on it.
 * The channels of a source pixel carry the layers, and a channel value v picks entry 255 - v of a
 * gradient table, so the expected colours build on the gradient test at the top. The first tests
 * call static functions on images in memory; later ones construct a layer and look at the global
 * bitmaps it fills, both while it lives and after its destruction.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/geodesy.h"
#include "maps/map_layer.h"
#include "render_pixels.h"

namespace tavrio {
namespace {

using test::StraightPixel;

// The table blends linearly from colour 1 at entry 0 to colour 2 at entry 255. The last row shows
// the rounding: green 0x73 = 115 falls to 115 * 128 / 255 = 57.7 at entry 127 and is expected as
// 58 = 0x3A, where cutting off would give 0x39.
TEST(MapLayerGradient, TableEndsAndMiddle)
{
    struct Case {
        const char *name;
        quint32 color1, color2;
        int index;
        QRgb expected;
    } cases[] = {
        {"black to white, entry 128 is grey 128", 0xFF000000, 0xFFFFFFFF, 128, 0xFF808080},
        {"entry 0 is colour 1", 0xFF50A0FF, 0xFF1A54FF, 0, 0xFF50A0FF},
        {"entry 255 is colour 2", 0xFF50A0FF, 0xFF1A54FF, 255, 0xFF1A54FF},
        {"the colours' alphas are ignored", 0x00000000, 0x10FFFFFF, 255, 0xFFFFFFFF},
        {"falling channels round to nearest", 0xFF26733E, 0xFF000000, 127, 0xFF133A1F},
    };
    for (const Case &c : cases) {
        const TGradientTable table = TMapLayer::MakeGradientTable(c.color1, c.color2);
        EXPECT_EQ(table[c.index], c.expected) << c.name;
    }
}

// A source image with one pixel per layer kind; the channel values are what the real
// images carry (0 = layer absent, 1..255 = gradient position).
struct SourcePixel {
    const char *name;
    QRgb source;
    QRgb japanDefaults; // expected on a Japan map with default settings
};

// Tests below pick pixels out of this table by position (1, 3, 5 and 6), so a new row belongs at
// the end. Sea at 128 reads entry 255 - 128 = 127. With full red, Japan's 0x26 = 38 moves 30 % of
// the way to white: 38 + 0.3 * 217 = 103 = 0x67.
const SourcePixel kPixels[] = {
    {"empty pixel keeps the sea background", qRgb(0, 0, 0), 0xFF3070FF},
    {"sea at 255 is sea colour 1", qRgb(0, 0, 255), 0xFF50A0FF},
    {"sea at 128 is table entry 127", qRgb(0, 0, 128), 0xFF357AFF},
    {"Japan at 255 is Japan colour 1", qRgb(0, 255, 0), 0xFF26733E},
    {"Japan over sea paints Japan", qRgb(0, 128, 200), 0xFF133A1F},
    {"other countries plain", qRgb(200, 0, 0), 0xFF2B56FF},
    {"full border lightens Japan by 30 %", qRgb(255, 255, 0), 0xFF679D78},
};

QImage SourceRow()
{
    QImage source(std::size(kPixels), 1, QImage::Format_ARGB32);
    for (int i = 0; i < static_cast<int>(std::size(kPixels)); ++i)
        source.setPixel(i, 0, kPixels[i].source);
    return source;
}

TEST(MapLayerMakeMap, DefaultsColourEveryLayer)
{
    QImage target;
    TMapLayer::MakeMap(TMapSettings{}, target, SourceRow(), true);
    ASSERT_EQ(target.size(), QSize(std::size(kPixels), 1));
    EXPECT_EQ(target.format(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < static_cast<int>(std::size(kPixels)); ++i)
        EXPECT_EQ(StraightPixel(target, i, 0), kPixels[i].japanDefaults) << kPixels[i].name;
}

TEST(MapLayerMakeMap, SwitchesAndMapKind)
{
    const QImage source = SourceRow();
    // Both pixels have red set; green decides what red means. Without green it is another country,
    // with green it is a border drawn over Japan.
    const int foreign = 5;
    const int border = 6;

    TMapSettings noForeign;
    noForeign.IsForeignDraw = false;
    QImage target;
    TMapLayer::MakeMap(noForeign, target, source, true);
    EXPECT_EQ(StraightPixel(target, foreign, 0), 0xFF3070FFu) << "foreign off shows plain sea";

    // A world map has no foreign or border layers: the border pixel is plain land.
    TMapLayer::MakeMap(TMapSettings{}, target, source, false);
    // Red has no effect here. The foreign pixel has no blue or green either and stays background,
    // while the border pixel's green 255 gives entry 0, Japan colour 1.
    EXPECT_EQ(StraightPixel(target, foreign, 0), 0xFF3070FFu);
    EXPECT_EQ(StraightPixel(target, border, 0), 0xFF26733Eu);

    TMapSettings mono;
    mono.IsSeaMono = true;
    mono.SeaMonoColor = 0x80FF0000; // a plain colour keeps its own alpha
    mono.IsJapanMono = true;
    mono.IsKenkyoDraw = false;
    mono.IsForeignMono = false;
    TMapLayer::MakeMap(mono, target, source, true);
    // The map stores premultiplied colours, so this half transparent red is held with a smaller
    // red value; StraightPixel has to undo that for the comparison to hold.
    EXPECT_EQ(StraightPixel(target, 1, 0), 0x80FF0000u);
    EXPECT_EQ(StraightPixel(target, 3, 0), 0xFF008000u);
    EXPECT_EQ(StraightPixel(target, border, 0), 0xFF008000u) << "borders off";
    EXPECT_EQ(StraightPixel(target, foreign, 0),
        TMapLayer::MakeGradientTable(0xFF778899, 0xFF404040)[255 - 200]);
}

// With black as the Japan colour and red at 255, the resulting grey is simply the blend setting
// scaled to 0..255.
TEST(MapLayerMakeMap, BorderBlendScalesWithRedAndSetting)
{
    QImage source(1, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgb(255, 255, 0));
    TMapSettings settings;
    settings.IsJapanMono = true;
    settings.JapanMonoColor = 0xFF000000;
    for (const auto &[blend, grey] : {std::pair{0.0f, 0}, {0.5f, 128}, {1.0f, 255}}) {
        settings.KenkyoBlend = blend;
        QImage target;
        TMapLayer::MakeMap(settings, target, source, true);
        // round(0.5 * 255) = round(127.5) = 128: halves go to even.
        EXPECT_EQ(StraightPixel(target, 0, 0), qRgb(grey, grey, grey)) << blend;
    }
}

TEST(MapLayerMakeMap, MissingImageLeavesMapEmpty)
{
    QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
    // The 10 x 10 target must come back null: a missing source clears an older map instead of
    // leaving it standing.
    TMapLayer::MakeMap(TMapSettings{}, target, QImage(), true);
    EXPECT_TRUE(target.isNull());

    QTemporaryDir dir;
    TMapImageSources images{
        dir.filePath(QStringLiteral("none.png")), dir.filePath(QStringLiteral("none.png"))};
    {
        TMapLayer layer({}, images);
        EXPECT_TRUE(JapanMapBitmap.isNull());
        layer.DrawWorldMap();
        EXPECT_TRUE(WorldMapBitmap.isNull());
    }
}

TEST(MapLayer, BuildsThreeMapsFromImageFilesAndFreesThem)
{
    QTemporaryDir dir;
    QImage japan(96, 97, QImage::Format_RGB32);
    japan.fill(qRgb(0, 0, 255));
    QImage world(144, 93, QImage::Format_ARGB32);
    world.fill(qRgba(0, 255, 0, 255));
    const QString japanPath = dir.filePath(QStringLiteral("japan.png"));
    const QString worldPath = dir.filePath(QStringLiteral("world.png"));
    ASSERT_TRUE(japan.save(japanPath));
    ASSERT_TRUE(world.save(worldPath));
    int reads = 0;
    {
        // The layer asks this callback for settings at each draw, so reads must outlive the layer.
        // Labels are off so that no text can cover the pixels compared below.
        TMapLayer layer(
            [&reads] {
                ++reads;
                TMapLayerSettings s;
                s.LabelOnMap.Enabled = false;
                return s;
            },
            {japanPath, worldPath});
        EXPECT_EQ(JapanMapBitmap.size(), QSize(96, 97));
        EXPECT_EQ(StraightPixel(JapanMapBitmap, 5, 5), 0xFF50A0FFu);
        layer.DrawShindoMap();
        layer.DrawWorldMap();
        EXPECT_EQ(ShindoMapBitmap.size(), QSize(96, 97));
        EXPECT_EQ(WorldMapBitmap.size(), QSize(144, 93));
        EXPECT_EQ(StraightPixel(WorldMapBitmap, 5, 5), 0xFF26733Eu);
        // One read comes from the constructor's Japan map, one from DrawShindoMap and one from
        // DrawWorldMap.
        EXPECT_EQ(reads, 3) << "settings are read afresh for every draw";
    }
    // The bitmaps are globals; the end of the block above destroyed the layer, and that emptied
    // them.
    EXPECT_TRUE(JapanMapBitmap.isNull());
    EXPECT_TRUE(ShindoMapBitmap.isNull());
    EXPECT_TRUE(WorldMapBitmap.isNull());
}

TEST(MapLayer, RealJapanImageIsMapSized)
{
    if (!QFile::exists(QStringLiteral(":/MAPDATA")))
        GTEST_SKIP() << "the built-in Japan map image is not there yet";
    TMapLayer layer;
    EXPECT_EQ(JapanMapBitmap.size(), QSize(960, 970));
}

// Labels: a box as large as the text, centred on the projected point, except Naha.
QRect LabelBounds(const TCityLabel &city, bool world)
{
    // One label on an otherwise transparent image makes the opaque pixels the label's own extent;
    // an empty rectangle means nothing was drawn.
    QImage bitmap = test::TransparentImage(world ? 1440 : 960, world ? 932 : 970);
    TLabelSettings labels;
    labels.FontColor = 0xFFFFFFFF;
    labels.Cities = {city};
    if (world)
        TMapLayer::DrawWorldLabel(bitmap, labels);
    else
        TMapLayer::DrawJapanLabel(bitmap, labels);
    return test::OpaqueBounds(bitmap);
}

TEST(MapLayerLabels, CentredExceptNaha)
{
    // TPointF takes longitude first, then latitude.
    const TPointF sapporo{141.3543f, 43.062f};
    const TPoint p = LatLonToMapXY(sapporo);
    const QRect centred = LabelBounds({true, QStringLiteral("札幌"), sapporo}, false);
    ASSERT_FALSE(centred.isEmpty());
    EXPECT_NEAR(centred.center().x(), p.X, 3);
    EXPECT_NEAR(centred.center().y(), p.Y, 5);

    const TPointF naha{127.6809f, 26.2124f};
    const TPoint q = LatLonToMapXY(naha);
    const QRect hanging = LabelBounds({true, QStringLiteral("那覇"), naha}, false);
    ASSERT_FALSE(hanging.isEmpty());
    // Naha's text starts at the point and runs right and down from it, with a pixel of slack at
    // the edges.
    EXPECT_GE(hanging.left(), q.X - 1);
    EXPECT_GE(hanging.top(), q.Y - 1);
    EXPECT_LT(hanging.left(), q.X + 6);
}

TEST(MapLayerLabels, WhichPositionsCountAsUnset)
{
    // On the Japan map a zero longitude is enough to mean unset. The world map needs both
    // coordinates to be zero, and negative values are real positions there.
    struct Case {
        const char *name;
        TCityLabel city;
        bool world;
        bool drawn;
    } cases[] = {
        {"Japan: zero longitude", {true, QStringLiteral("東京"), {0.0f, 35.0f}}, false, false},
        {"Japan: disabled", {false, QStringLiteral("東京"), {139.69f, 35.69f}}, false, false},
        {"Japan: empty text", {true, QString(), {139.69f, 35.69f}}, false, false},
        {"Japan: outside the map", {true, QStringLiteral("遠方"), {170.0f, 35.0f}}, false, false},
        {"world: west of Greenwich", {true, QStringLiteral("ロンドン"), {-0.2416788f, 51.53f}},
            true, true},
        {"world: south of the equator", {true, QStringLiteral("リマ"), {-92.31f, -13.24f}}, true,
            true},
        {"world: both zero is unset", {true, QStringLiteral("不明"), {0.0f, 0.0f}}, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!LabelBounds(c.city, c.world).isEmpty(), c.drawn) << c.name;
}

} // namespace
} // namespace tavrio
