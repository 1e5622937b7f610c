#include <gtest/gtest.h>

#include <QDir>

#include "bench/render_scene.h"
#include "render_pixels.h"

// Whole frames compared with pictures kept in tests/monitor/golden/. The scene is built
// by formula (bench/render_scene.h), so a difference means the drawing changed.
// After an intended change, regenerate with
//   TAVRIO_UPDATE_GOLDEN=1 build/<folder>/tests/tavrio_monitor_tests --gtest_filter='GoldenFrame*'
// look at the new pictures, and commit them with the change.
namespace tavrio {
namespace {

using scene::FrameKind;

QString GoldenPath(const char *name)
{
    return QStringLiteral(TAVRIO_SOURCE_DIR "/tests/monitor/golden/") + QString::fromLatin1(name)
        + QStringLiteral(".png");
}

// Smoothing and antialiasing may differ in the last bit between Qt builds: a pixel
// counts as different beyond 6 levels in a channel, and a few such pixels are allowed.
int DifferingPixels(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            const int diff = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            count += diff > 6 ? 1 : 0;
        }
    return count;
}

struct GoldenCase {
    const char *name;
    FrameKind kind;
};

class GoldenFrame : public ::testing::TestWithParam<GoldenCase> { };

TEST_P(GoldenFrame, MatchesThePicture)
{
    scene::Scene s;
    auto frame = scene::MakeFrame(GetParam().kind);
    s.Render(*frame);
    const QString path = GoldenPath(GetParam().name);
    if (qEnvironmentVariableIntValue("TAVRIO_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(s.display.save(path)) << path.toStdString();
        GTEST_SKIP() << "golden picture written: " << path.toStdString();
    }
    const QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << "missing " << path.toStdString()
                                  << " (set TAVRIO_UPDATE_GOLDEN=1 to write it)";
    ASSERT_EQ(golden.size(), s.display.size());
    const int differing = DifferingPixels(golden, s.display);
    if (differing > 40) {
        const QString actual = QStringLiteral(TAVRIO_BINARY_DIR "/")
            + QString::fromLatin1(GetParam().name) + QStringLiteral("_actual.png");
        s.display.save(actual);
        FAIL() << differing << " pixels differ from " << path.toStdString() << "; this frame is in "
               << actual.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, GoldenFrame,
    ::testing::Values(GoldenCase{"quiet", FrameKind::Quiet},
        GoldenCase{"shallow_eew", FrameKind::ShallowEEW},
        GoldenCase{"deep_eew", FrameKind::DeepEEW}),
    [](const auto &param) { return std::string(param.param.name); });

// What the goldens show, checked on pixels so a regenerated picture cannot quietly lose
// it: the inset only in the quiet frame, fronts only around the shallow event.
TEST(GoldenScene, FramesShowWhatTheyShould)
{
    scene::Scene quiet;
    auto frame = scene::MakeFrame(FrameKind::Quiet);
    quiet.Render(*frame);
    const QRect inset = InsetRect(QSizeF(160, 52));
    // The inset's white frame line runs down its right edge; scaled, it still shows
    // much lighter than the sea around it.
    EXPECT_GT(qRed(quiet.display.pixel(inset.right(), inset.top() + 20)), 120);
    EXPECT_LT(qRed(quiet.display.pixel(inset.right() + 3, inset.top() + 20)), 100);

    for (const FrameKind kind : {FrameKind::ShallowEEW, FrameKind::DeepEEW}) {
        // The same frame with and without fronts: only the shallow event has them.
        scene::Scene with;
        scene::Scene without;
        without.overlaySettings.PWave.Visible = false;
        without.overlaySettings.SWave.Visible = false;
        auto a = scene::MakeFrame(kind);
        auto b = scene::MakeFrame(kind);
        const TEEWRec report = *a->EEWList.front();
        with.Render(*a);
        without.Render(*b);
        const int x = report.EpicenterXY.X;
        for (const float r : {report.PWaveRadiusInMap, report.SWaveRadiusInMap}) {
            const int y = report.EpicenterXY.Y - int(r);
            const bool front
                = with.layer.copy(x - 1, y - 1, 3, 3) != without.layer.copy(x - 1, y - 1, 3, 3);
            EXPECT_EQ(front, kind == FrameKind::ShallowEEW) << "radius " << r;
        }
    }
}

} // namespace
} // namespace tavrio
