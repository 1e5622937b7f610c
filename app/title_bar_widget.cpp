#include "app/title_bar_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

#include "common/drawn_icon.h"
#include "common/page_bar_widget.h"
#include "monitor/feed_health.h"

namespace tavrio {

namespace {

// The lag is a footnote to the clock: small and dimmed. The warning is white on red, so
// it reads at a glance against the green bar, where red or amber text alone would not.
// The warning's font is a pixel smaller so that it fits the 320-pixel bar in bold; its
// side margins are contents margins, as a style sheet padding widens a label by more.
const char *const kFeedQuietStyle = "color: rgba(255,255,255,200);";
const char *const kFeedStaleStyle = "color: white; background: #C62828; border-radius: 3px;";
constexpr int kFeedQuietPixels = 11;
constexpr int kFeedStalePixels = 10;
constexpr int kFeedStaleMargin = 2;

} // namespace

TTitleBarWidget::TTitleBarWidget(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Layout1"));
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x20, 0xB2, 0xAA)); // light sea green
    setPalette(palette);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    SpeedButton6 = MakeFlatButton(this, QStringLiteral("SpeedButton6"), QStringLiteral("メニュー"));
    SpeedButton6->setIcon(DrawnIcon(QStringLiteral("menu")));
    layout->addWidget(SpeedButton6);
    Label1 = new QLabel(QStringLiteral("Tavrio"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont nameFont = Label1->font();
    nameFont.setPixelSize(15);
    nameFont.setBold(true);
    Label1->setFont(nameFont);
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(Label1);
    layout->addSpacing(4);
    ClockLabel = new QLabel(QStringLiteral("--:--:--"), this);
    ClockLabel->setObjectName(QStringLiteral("ClockLabel"));
    QFont clockFont = ClockLabel->font();
    clockFont.setPixelSize(13);
    ClockLabel->setFont(clockFont);
    ClockLabel->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(ClockLabel);
    FeedHealthLabel = new QLabel(this);
    FeedHealthLabel->setObjectName(QStringLiteral("FeedHealthLabel"));
    QFont healthFont = FeedHealthLabel->font();
    healthFont.setPixelSize(kFeedQuietPixels);
    FeedHealthLabel->setFont(healthFont);
    FeedHealthLabel->setStyleSheet(QString::fromLatin1(kFeedQuietStyle));
    FeedHealthLabel->setContentsMargins(0, 1, 0, 1);
    // As high as its text, so the warning is a badge rather than a red band.
    FeedHealthLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(FeedHealthLabel, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    SpeedButton18 = MakeFlatButton(
        this, QStringLiteral("SpeedButton18"), QStringLiteral("スクリーンショット"));
    SpeedButton18->setIcon(DrawnIcon(QStringLiteral("camera")));
    SpeedButton18->installEventFilter(this);
    layout->addWidget(SpeedButton18);
    SpeedButton14
        = MakeFlatButton(this, QStringLiteral("SpeedButton14"), QStringLiteral("地図移動"));
    SpeedButton14->setIcon(DrawnIcon(QStringLiteral("map")));
    layout->addWidget(SpeedButton14);
    SpeedButton2 = MakeFlatButton(this, QStringLiteral("SpeedButton2"), QStringLiteral("最小化"));
    SpeedButton2->setIcon(DrawnIcon(QStringLiteral("minimise")));
    layout->addWidget(SpeedButton2);
    SpeedButton1 = MakeFlatButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("閉じる"));
    SpeedButton1->setIcon(DrawnIcon(QStringLiteral("close")));
    layout->addWidget(SpeedButton1);
}

void TTitleBarWidget::SetFeedHealth(const TFeedHealthState &state)
{
    FeedHealthLabel->setText(state.Text);
    FeedHealthLabel->setToolTip(state.ToolTip);
    // A new style sheet re-polishes the label; only the change of state needs one.
    if (state.Stale != m_feedStale) {
        m_feedStale = state.Stale;
        FeedHealthLabel->setStyleSheet(
            QString::fromLatin1(m_feedStale ? kFeedStaleStyle : kFeedQuietStyle));
        QFont font = FeedHealthLabel->font();
        font.setPixelSize(m_feedStale ? kFeedStalePixels : kFeedQuietPixels);
        font.setBold(m_feedStale);
        FeedHealthLabel->setFont(font);
        const int margin = m_feedStale ? kFeedStaleMargin : 0;
        FeedHealthLabel->setContentsMargins(margin, 1, margin, 1);
    }
}

bool TTitleBarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SpeedButton18 && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        Q_EMIT screenshotRightPressed();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TTitleBarWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QWidget *top = window();
    // The window system moves the window itself where it can (Wayland needs this);
    // elsewhere the window follows the mouse.
    if (top->windowHandle() && top->windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - top->frameGeometry().topLeft();
}

void TTitleBarWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
}

void TTitleBarWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    Q_EMIT released();
}

} // namespace tavrio
