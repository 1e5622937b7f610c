#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QWindow>

#include "app/realtime_map_widget.h"
#include "test_support.h"

namespace tavrio {
namespace {

constexpr QRgb kBackground = 0xFF204060;

// A picture with opaque and translucent pixels alike, as a sea colour with alpha gives.
QImage NoisyPicture(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = (x / 16 + y / 16) % 3 == 0 ? 128 : 255;
            line[x] = qPremultiply(qRgba(static_cast<int>(random.bounded(256)),
                static_cast<int>(random.bounded(256)), static_cast<int>(random.bounded(256)),
                alpha));
        }
    }
    return image;
}

// The map as the window has it: a paint box over a coloured background with a
// translucent panel over its corner.
struct MapOnScreen {
    MapOnScreen()
    {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(kBackground));
        window.setPalette(palette);
        window.setFixedSize(320, 240);
        box = new TBufferPaintBox(&window);
        box->setGeometry(0, 0, 320, 240);
        panel = new QFrame(box);
        panel->setGeometry(0, 0, 160, 50);
        panel->setStyleSheet(QStringLiteral("QFrame { background: rgba(0, 0, 0, 128); }"));
        box->Buffer() = NoisyPicture(QSize(320, 240), 1);
        box->SetRepaintReady(true);
    }

    // What the box must show: the background, the picture over it one to one, the
    // panel over both, as one stretched drawing of the picture gives them.
    QImage Expected() const
    {
        QImage expected(box->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(kBackground);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, box->width(), box->height()), box->Buffer());
        painter.fillRect(panel->geometry(), QColor(0, 0, 0, 128));
        return expected;
    }

    QImage OnScreen() const
    {
        return window.windowHandle()->screen()->grabWindow(window.winId()).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
    }

    QWidget window;
    TBufferPaintBox *box = nullptr;
    QFrame *panel = nullptr;
};

TEST(BufferPaintBoxTest, ShowsItsPictureOneToOneUnderItsPanels)
{
    MapOnScreen map;
    const QImage grabbed
        = map.window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(grabbed, map.Expected());
}

// The monitor repaints only the rows a frame drew again; the rest of the screen keeps
// what was painted before.
TEST(BufferPaintBoxTest, ARepaintedBandShowsTheNewRowsAndLeavesTheOthers)
{
    MapOnScreen map;
    map.window.show();
    ASSERT_TRUE(test::PumpUntil([&] { return map.OnScreen() == map.Expected(); }));
    const QImage before = map.Expected();

    map.box->Buffer() = NoisyPicture(map.box->Buffer().size(), 2);
    const QRect band(0, 30, 320, 40); // under the panel and beside it
    map.box->update(band);
    const QImage after = map.Expected();
    ASSERT_TRUE(test::PumpUntil([&] { return map.OnScreen().copy(band) == after.copy(band); }));
    const QImage screen = map.OnScreen();
    EXPECT_EQ(screen.copy(0, 0, 320, 30), before.copy(0, 0, 320, 30));
    EXPECT_EQ(screen.copy(0, 70, 320, 170), before.copy(0, 70, 320, 170));
}

// The intensity list's panel is taller than the rows QPainter fills on this thread; its
// bands give the pixels of one translucent fill, after a partial repaint too.
TEST(BufferPaintBoxTest, ATallTranslucentPanelShowsAsOneFill)
{
    MapOnScreen map;
    auto *panel = new TTranslucentPanel(map.box);
    panel->setGeometry(20, 10, 200, 221);
    const QColor colour = QColor::fromRgba(0x80FFFFFF);
    panel->SetBackground(colour);
    const auto expected = [&] {
        QImage image = map.Expected();
        QPainter painter(&image);
        painter.fillRect(panel->geometry(), colour);
        return image;
    };
    const QImage grabbed
        = map.window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(grabbed, expected());

    map.window.show();
    ASSERT_TRUE(test::PumpUntil([&] { return map.OnScreen() == expected(); }));
    map.box->Buffer() = NoisyPicture(map.box->Buffer().size(), 5);
    const QRect band(0, 37, 320, 150);
    map.box->update(band);
    const QImage after = expected();
    EXPECT_TRUE(test::PumpUntil([&] { return map.OnScreen().copy(band) == after.copy(band); }));
}

// A picture of another size than the box (the colour scale) is stretched over it, and a
// change to the picture, in place or by a new one, shows at the next paint.
TEST(BufferPaintBoxTest, APictureOfAnotherSizeIsStretchedOverTheBox)
{
    MapOnScreen map;
    delete map.panel;
    const auto expected = [&map] {
        QImage image(map.box->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(kBackground);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 320, 240), map.box->Buffer());
        return image;
    };
    const auto grabbed = [&map] {
        return map.window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    map.box->Buffer() = NoisyPicture(QSize(64, 20), 3);
    EXPECT_EQ(grabbed(), expected());

    {
        QPainter painter(&map.box->Buffer());
        painter.fillRect(QRect(10, 5, 30, 8), QColor(255, 0, 0, 200));
    }
    const QImage changed = expected();
    EXPECT_EQ(grabbed(), changed);

    map.box->Buffer() = NoisyPicture(QSize(64, 20), 4);
    EXPECT_NE(expected(), changed);
    EXPECT_EQ(grabbed(), expected());
}

} // namespace
} // namespace tavrio
