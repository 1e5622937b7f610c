#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include <QPainter>

#include "bench/render_scene.h"
#include "render_pixels.h"

// The monitor keeps its layer and display bitmap from one second to the next and redraws
// only what changed. Whatever the sequence of frames, each must come out exactly as if it
// had been drawn afresh: the same bytes on the layer and on the display.
namespace tavrio {
namespace {

using scene::FrameKind;

// The display as one painter call draws it (the way it was drawn before rows were
// redrawn on their own): the reference for the display renderer.
QImage ReferenceDisplay(QSize size, const TFrameRenderInput &input)
{
    QImage display = test::TransparentImage(size.width(), size.height());
    QPainter painter(&display);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, input.Smooth);
    painter.drawImage(QRectF(0, 0, display.width(), display.height()), *input.Layer,
        QRectF(input.MapRect.ToQRect()));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (input.EEWMode || input.MapPosIndex != kMapPosMiddle
        || !(input.MapRect == MapPosRects[kMapPosMiddle]) || input.FrameBitmap == nullptr)
        return display;
    const QRect inset = InsetRect(input.InfoPanelSize);
    if (!inset.isEmpty())
        painter.drawImage(QRectF(inset), *input.FrameBitmap);
    return display;
}

// The first pixel where two images differ, for the failure message.
std::string FirstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "first at " + std::to_string(x) + "," + std::to_string(y);
    return "none";
}

// Sites move one step up or down: the ones whose index leaves `every` with remainder
// `phase`.
void Churn(TKyoshinRec &frame, int every, int phase)
{
    for (TSiteRec &site : frame.RealShindo) {
        if (site.Index % every != phase)
            continue;
        site.Scale = site.Scale >= 20 ? 19 : site.Scale + 1;
        site.Shindo = std::clamp(site.Scale / 2.0f - 5.0f, -3.0f, 7.0f);
    }
}

// What a step does to both scenes before the frame is drawn (settings, base map, home).
using TSceneChange = std::function<void(scene::Scene &)>;

// How a step must be drawn: whole (the last frame cannot be trusted), in part, or as
// the compositor finds cheaper (in part when it is made to draw in part).
enum class TDrawn { Whole, Part, Either };

struct TStep {
    FrameKind kind;
    std::function<void(TKyoshinRec &)> frame; // changes to the frame; may be empty
    TSceneChange change; // may be empty
    TDrawn drawn;
};

struct TSequence {
    const char *name;
    std::vector<TStep> steps;
};

void GrowFronts(TKyoshinRec &frame)
{
    for (auto &report : frame.EEWList) {
        report->PWaveRadiusInMap += 2.7f;
        report->SWaveRadiusInMap += 1.6f;
    }
}

void FillFronts(scene::Scene &s)
{
    s.overlaySettings.PWave.Fill = true;
    s.overlaySettings.SWave.Fill = true;
    s.overlaySettings.SWave.FillFocusOnOuter = true; // the shaded ring
}

// 300 sites fewer, and every fifth of the rest moved a few pixels.
void NewSiteList(TKyoshinRec &frame)
{
    frame.RealShindo.resize(frame.RealShindo.size() - 300);
    for (TSiteRec &site : frame.RealShindo)
        if (site.Index % 5 == 0)
            site.MapXY = {site.MapXY.X + 3, site.MapXY.Y - 2};
}

// `count` sites moved onto and around `point`, each a few pixels from the last.
void MoveSitesTo(TKyoshinRec &frame, TPoint point, int count)
{
    for (TSiteRec &site : frame.RealShindo) {
        if (count-- <= 0)
            return;
        site.MapXY = {point.X - 12 + (count % 8) * 3, point.Y - 12 + (count / 8) * 5};
        site.Scale = 8 + count % 10;
        site.Shindo = std::clamp(site.Scale / 2.0f - 5.0f, -3.0f, 7.0f);
    }
}

// Two sites with spots under one site index.
void SameIndexTwice(TKyoshinRec &frame)
{
    TSiteRec *first = nullptr;
    for (TSiteRec &site : frame.RealShindo) {
        if (site.Scale < TSpotSettings{}.NoBlueSpot)
            continue;
        if (!first) {
            first = &site;
            continue;
        }
        site.Index = first->Index;
        return;
    }
}

const std::vector<TSequence> &Sequences()
{
    using K = FrameKind;
    using D = TDrawn;
    static const std::vector<TSequence> sequences = {
        {"quiet to quiet",
            {{K::Quiet, {}, {}, D::Whole}, {K::Quiet, {}, {}, D::Part},
                {K::Quiet, [](TKyoshinRec &f) { Churn(f, 50, 3); }, {}, D::Part}}},
        {"quiet to shaking and back",
            {{K::Quiet, {}, {}, D::Whole}, {K::ShallowEEW, {}, {}, D::Either},
                {K::Quiet, {}, {}, D::Either}}},
        {"a strong second changing everywhere",
            {{K::ThreeReports, {}, {}, D::Whole},
                {K::ThreeReports, [](TKyoshinRec &f) { Churn(f, 3, 1); }, {}, D::Either},
                {K::ThreeReports, [](TKyoshinRec &f) { Churn(f, 10, 4); }, {}, D::Either}}},
        {"warning on and off",
            {{K::Quiet, {}, {}, D::Whole}, {K::ThreeReports, {}, {}, D::Either},
                {K::DeepEEW, {}, {}, D::Either}, {K::Quiet, {}, {}, D::Either}}},
        {"fronts grow",
            {{K::ThreeReports, {}, {}, D::Whole}, {K::ThreeReports, GrowFronts, {}, D::Either}}},
        {"filled fronts",
            {{K::ShallowEEW, {}, FillFronts, D::Whole}, {K::ShallowEEW, GrowFronts, {}, D::Either},
                {K::Quiet, {}, {}, D::Either}}},
        {"spot size changed",
            {{K::ShallowEEW, {}, {}, D::Whole},
                {K::ShallowEEW, {}, [](scene::Scene &s) { s.intensity.InitSpotBitmaps(1); },
                    D::Whole},
                {K::ShallowEEW, {}, {}, D::Part}}},
        {"weak spots shown",
            {{K::Quiet, {}, {}, D::Whole},
                {K::Quiet, {}, [](scene::Scene &s) { s.spotSettings.NoBlueSpot = 3; }, D::Either}}},
        {"icons switched off",
            {{K::ShallowEEW, {}, {}, D::Whole},
                {K::ShallowEEW, {}, [](scene::Scene &s) { s.spotSettings.ShindoIcon = false; },
                    D::Either}}},
        {"site list changed",
            {{K::ShallowEEW, {}, {}, D::Whole}, {K::ShallowEEW, NewSiteList, {}, D::Either}}},
        {"home moved",
            {{K::Quiet, {}, {}, D::Whole},
                {K::Quiet, {},
                    [](scene::Scene &s) {
                        s.home = {640, 330};
                    },
                    D::Whole},
                {K::Quiet, {}, {}, D::Part}}},
        {"spots come and go on the home marker",
            {{K::Quiet, {}, {}, D::Whole},
                {K::Quiet, [](TKyoshinRec &f) { MoveSitesTo(f, scene::Scene().home, 40); }, {},
                    D::Either},
                {K::Quiet, {}, {}, D::Part}}},
        {"base map redrawn",
            {{K::ShallowEEW, {}, {}, D::Whole},
                {K::ShallowEEW, {},
                    [](scene::Scene &s) {
                        QPainter(&s.base).fillRect(500, 300, 200, 150, QColor(200, 40, 40));
                    },
                    D::Whole}}},
        {"layer drawn over by someone else",
            {{K::ShallowEEW, {}, {}, D::Whole},
                {K::ShallowEEW, {}, [](scene::Scene &s) { DrawBaseToLayer(s.layer, s.base); },
                    D::Whole},
                {K::ShallowEEW, {}, {}, D::Part}}},
        {"a site listed twice",
            {{K::ShallowEEW, {}, {}, D::Whole}, {K::ShallowEEW, SameIndexTwice, {}, D::Whole},
                {K::ShallowEEW, {}, {}, D::Whole}, {K::ShallowEEW, {}, {}, D::Part}}},
        {"display smoothing off",
            {{K::Quiet, {}, [](scene::Scene &s) { s.smooth = false; }, D::Whole},
                {K::Quiet, [](TKyoshinRec &f) { Churn(f, 60, 2); }, {}, D::Part}}},
    };
    return sequences;
}

// Each sequence twice: as the monitor draws (in part or whole, whichever is cheaper) and
// made to draw in part whenever it can, so the piecewise drawing is checked on strong
// seconds too.
class LayerCompositorSequence : public ::testing::TestWithParam<std::tuple<size_t, bool>> { };

TEST_P(LayerCompositorSequence, EveryFrameAsIfDrawnAfresh)
{
    const TSequence &sequence = Sequences()[std::get<0>(GetParam())];
    const bool inPart = std::get<1>(GetParam());
    scene::Scene kept; // the monitor's way: layer and display kept between frames
    scene::Scene fresh; // the reference: each frame drawn afresh
    if (inPart)
        kept.compositor.WholeRedrawShare = 101;
    int step = 0;
    for (const TStep &s : sequence.steps) {
        SCOPED_TRACE(std::string(sequence.name) + ", step " + std::to_string(step++));
        if (s.change) {
            s.change(kept);
            s.change(fresh);
        }
        auto a = scene::MakeFrame(s.kind);
        if (s.frame)
            s.frame(*a);
        auto b = scene::CopyFrame(*a);

        kept.Render(*a);
        fresh.RenderLayerAfresh(*b);
        if (s.drawn == TDrawn::Whole) {
            EXPECT_TRUE(kept.compositor.LastWasFull());
        } else if (s.drawn == TDrawn::Part || inPart) {
            EXPECT_FALSE(kept.compositor.LastWasFull());
        }
        ASSERT_TRUE(kept.layer == fresh.layer)
            << "layer: " << FirstDifference(kept.layer, fresh.layer);
        const QImage display = ReferenceDisplay(kept.display.size(), fresh.DisplayInput(*b));
        ASSERT_TRUE(kept.display == display)
            << "display: " << FirstDifference(kept.display, display);
        EXPECT_EQ(kept.panel.Visible, fresh.panel.Visible);
        EXPECT_EQ(kept.panel.Height, fresh.panel.Height);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, LayerCompositorSequence,
    ::testing::Combine(::testing::Range<size_t>(0, Sequences().size()), ::testing::Bool()),
    [](const auto &param) {
        std::string name = Sequences()[std::get<0>(param.param)].name;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name + (std::get<1>(param.param) ? "_in_part" : "");
    });

// The same second again: nothing is redrawn, and the display is left alone.
TEST(LayerCompositor, AnUnchangedSecondRedrawsNothing)
{
    scene::Scene s;
    auto first = scene::MakeFrame(FrameKind::Quiet);
    s.Render(*first);
    auto again = scene::MakeFrame(FrameKind::Quiet);
    s.Render(*again);
    EXPECT_FALSE(s.compositor.LastWasFull());
    EXPECT_EQ(s.compositor.LastDirtyTiles(), 0);
    EXPECT_TRUE(s.view.LastDrawnRows().empty());
}

// One site whose value changes: the tiles under its old and new spot, no more.
TEST(LayerCompositor, OneChangedSiteRedrawsItsSquareOnly)
{
    scene::Scene s;
    s.spotSettings.NoBlueSpot = 0;
    s.spotSettings.ShindoIcon = false; // its area's icon stays out of it
    auto first = scene::MakeFrame(FrameKind::Quiet);
    s.Render(*first);
    auto next = scene::MakeFrame(FrameKind::Quiet);
    TSiteRec &site = next->RealShindo[100];
    site.Scale = site.Scale == 20 ? 19 : site.Scale + 1;
    s.Render(*next);
    EXPECT_FALSE(s.compositor.LastWasFull());
    // A 16-pixel spot lies on at most 3 x 3 tiles of 8 pixels.
    EXPECT_GT(s.compositor.LastDirtyTiles(), 0);
    EXPECT_LE(s.compositor.LastDirtyTiles(), 9);
    EXPECT_FALSE(s.view.LastDrawnRows().empty());
    EXPECT_LT(s.view.LastDrawnRows().back().second - s.view.LastDrawnRows().front().first, 30);
}

// Where a front was drawn must be inside what the overlay reports, or the next frame
// would leave a piece of it behind.
TEST(EEWOverlayBounds, EveryPixelOfAFrontIsReported)
{
    struct Case {
        const char *name;
        TPoint centre;
        float radius;
        bool fill;
        bool ring;
    } cases[] = {
        {"small outline", {300, 400}, 6.4f, false, false},
        {"outline off a tile", {333, 517}, 47.3f, false, false},
        {"large outline", {480, 485}, 301.7f, false, false},
        {"outline over the edge", {20, 950}, 88.2f, false, false},
        {"even fill", {410, 390}, 55.5f, true, false},
        {"shaded ring", {610, 300}, 73.9f, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEEWOverlay overlay;
        TOverlaySettings settings;
        settings.PWave.Visible = false;
        settings.SWave.Fill = c.fill;
        settings.SWave.FillFocusOnOuter = c.ring;
        TEEWRec report;
        report.EpicenterXY = c.centre;
        report.DepthInt = 10;
        report.PWaveRadius = 100.0f;
        report.SWaveRadiusInMap = c.radius;
        QImage layer = test::TransparentImage(960, 970);
        std::vector<QRect> drawn;
        overlay.DrawPSWave(layer, report, settings, &drawn);
        ASSERT_FALSE(drawn.empty());
        int outside = 0;
        int painted = 0;
        for (int y = 0; y < layer.height(); ++y)
            for (int x = 0; x < layer.width(); ++x) {
                if (test::AlphaAt(layer, x, y) == 0)
                    continue;
                ++painted;
                const bool inside = std::any_of(
                    drawn.begin(), drawn.end(), [&](const QRect &r) { return r.contains(x, y); });
                outside += inside ? 0 : 1;
            }
        EXPECT_GT(painted, 0);
        EXPECT_EQ(outside, 0);
    }
}

// The display's rows are drawn in bands on the calling thread; the pictures are those of
// one painter call at every scale, smoothed or not, with and without the inset.
TEST(DisplayRenderer, BandsGiveThePictureOfOneCall)
{
    QImage layer(960, 970, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < layer.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x)
            line[x] = qRgba((x * 7) & 0xFF, (y * 5) & 0xFF, (x ^ y) & 0xFF, 255);
    }
    QImage inset(300, 290, QImage::Format_ARGB32_Premultiplied);
    inset.fill(qRgba(20, 200, 90, 255));
    struct Case {
        const char *name;
        QSize size;
        bool smooth;
        bool eew;
    } cases[] = {
        {"scale one", {570, 690}, true, false},
        {"smaller", {320, 380}, true, false},
        {"twice the size", {1140, 1380}, true, true},
        {"odd size, nearest", {457, 601}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFrameRenderInput input;
        input.Layer = &layer;
        input.FrameBitmap = &inset;
        input.InfoPanelSize = QSizeF(160, 52);
        input.Smooth = c.smooth;
        input.EEWMode = c.eew;
        QImage display = test::TransparentImage(c.size.width(), c.size.height());
        RenderDisplayBitmap(display, input);
        const QImage reference = ReferenceDisplay(c.size, input);
        EXPECT_TRUE(display == reference) << FirstDifference(display, reference);
    }
}

// Kept between frames, the display is drawn again only where its layer changed; a
// display that was drawn over or replaced meanwhile is drawn whole.
TEST(DisplayRenderer, RedrawsTheRowsOfChangedLayerRows)
{
    QImage layer = test::TransparentImage(960, 970);
    layer.fill(qRgba(10, 60, 120, 255));
    QImage inset(300, 290, QImage::Format_ARGB32_Premultiplied);
    inset.fill(qRgba(250, 250, 250, 255));
    TFrameRenderInput input;
    input.Layer = &layer;
    input.FrameBitmap = &inset;
    input.InfoPanelSize = QSizeF(160, 52);
    QImage display = test::TransparentImage(320, 380);
    TDisplayRenderer renderer;
    renderer.Render(display, input, nullptr, 0);
    ASSERT_EQ(renderer.LastDrawnRows(), (TRowRanges{{0, 379}}));

    const qint64 before = layer.cacheKey();
    QPainter(&layer).fillRect(400, 300, 30, 20, QColor(255, 0, 0));
    const TRowRanges changed{{300, 319}};
    renderer.Render(display, input, &changed, before);
    ASSERT_EQ(renderer.LastDrawnRows().size(), 1u);
    EXPECT_LT(renderer.LastDrawnRows()[0].second - renderer.LastDrawnRows()[0].first, 30);
    EXPECT_TRUE(display == ReferenceDisplay(display.size(), input));

    // Rows the inset is made from: the rows under the inset as well.
    const qint64 beforeInset = layer.cacheKey();
    inset.fill(qRgba(0, 0, 0, 255));
    const TRowRanges islands{{900, 905}};
    renderer.Render(display, input, &islands, beforeInset);
    EXPECT_TRUE(display == ReferenceDisplay(display.size(), input));

    // Changes counted from another state of the layer, or a display drawn over.
    renderer.Render(display, input, &changed, before);
    EXPECT_EQ(renderer.LastDrawnRows(), (TRowRanges{{0, 379}}));
    display.fill(Qt::black);
    renderer.Render(display, input, &changed, layer.cacheKey());
    EXPECT_EQ(renderer.LastDrawnRows(), (TRowRanges{{0, 379}}));
    EXPECT_TRUE(display == ReferenceDisplay(display.size(), input));
}

} // namespace
} // namespace tavrio
