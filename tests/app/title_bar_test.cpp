#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QToolButton>

#include "app/title_bar_widget.h"
#include "monitor/feed_health.h"

namespace tavrio {
namespace {

TFeedHealthState Health(const char *text, bool stale)
{
    TFeedHealthState state;
    state.Text = QString::fromUtf8(text);
    state.Stale = stale;
    state.ToolTip = QStringLiteral("tip for ") + state.Text;
    return state;
}

// The window is 320 pixels wide: the feed's label must fit beside the clock in every
// state without pushing a button off the bar or being cut itself.
TEST(TitleBarTest, FeedHealthFitsBesideTheClockAtTheWindowsWidth)
{
    QFont base(QStringLiteral("Noto Sans CJK JP"));
    base.setPixelSize(12);
    const QFont saved = QApplication::font();
    QApplication::setFont(base);
    // Inside a window that cannot grow, as the main window's client area is.
    QWidget window;
    window.setFixedSize(320, TTitleBarWidget::kHeight);
    TTitleBarWidget bar(&window);
    bar.setGeometry(0, 0, 320, TTitleBarWidget::kHeight);
    window.show();
    bar.ClockLabel->setText(QStringLiteral("23:59:59"));

    struct Case {
        const char *text;
        bool stale;
    };
    const Case cases[] = {
        {"受信待ち", false},
        {"遅延 2秒", false},
        {"遅延 999秒", false},
        {"⚠ 受信なし", true},
        {"停止中", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        bar.SetFeedHealth(Health(c.text, c.stale));
        bar.layout()->activate();
        EXPECT_LE(bar.layout()->minimumSize().width(), 320);
        QLabel *label = bar.findChild<QLabel *>(QStringLiteral("FeedHealthLabel"));
        ASSERT_EQ(label, bar.FeedHealthLabel);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(label->toolTip(), QStringLiteral("tip for ") + QString::fromUtf8(c.text));
        EXPECT_EQ(label->styleSheet().contains(QStringLiteral("#C62828")), c.stale);

        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_GE(bar.ClockLabel->width(), bar.ClockLabel->sizeHint().width());
        EXPECT_GT(label->geometry().left(), bar.ClockLabel->geometry().right());
        EXPECT_LT(label->geometry().right(), bar.SpeedButton18->geometry().left());
        EXPECT_LE(bar.SpeedButton1->geometry().right(), 319);
    }
    QApplication::setFont(saved);
}

} // namespace
} // namespace tavrio
