#include "app/title_bar_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWindow>

#include "monitor/feed_health.h"

namespace tavrio {

QToolButton *MakeFlatButton(QWidget *parent, const QString &objectName, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFixedSize(28, 28);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: white; border: none; font-size: 16px; }"
                       "QToolButton:hover { background: rgba(255,255,255,40); border-radius: 4px; }"
                       "QToolButton:disabled { color: rgba(255,255,255,90); }"));
    return button;
}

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

// Line icons drawn at every scale the icon is asked for, so they stay sharp.
class TDrawnIconEngine final : public QIconEngine {
public:
    explicit TDrawnIconEngine(QString kind)
        : m_kind(std::move(kind))
    {
    }
    QIconEngine *clone() const override { return new TDrawnIconEngine(m_kind); }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor color(Qt::white);
        if (mode == QIcon::Disabled)
            color.setAlpha(90);
        const double s = rect.width() / 18.0;
        painter->translate(rect.topLeft());
        painter->scale(s, s);
        painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        if (m_kind == u"camera") {
            QPainterPath body;
            body.addRoundedRect(QRectF(2, 5, 14, 10), 2, 2);
            painter->drawPath(body);
            painter->drawLine(QPointF(6.5, 5), QPointF(7.5, 3));
            painter->drawLine(QPointF(7.5, 3), QPointF(10.5, 3));
            painter->drawLine(QPointF(10.5, 3), QPointF(11.5, 5));
            painter->drawEllipse(QPointF(9, 10), 2.8, 2.8);
        } else if (m_kind == u"map") {
            painter->drawEllipse(QPointF(9, 9), 5.5, 5.5);
            painter->drawLine(QPointF(9, 1), QPointF(9, 5));
            painter->drawLine(QPointF(9, 13), QPointF(9, 17));
            painter->drawLine(QPointF(1, 9), QPointF(5, 9));
            painter->drawLine(QPointF(13, 9), QPointF(17, 9));
            painter->setBrush(color);
            painter->drawEllipse(QPointF(9, 9), 1.5, 1.5);
        } else if (m_kind == u"menu") {
            for (double y : {4.5, 9.0, 13.5})
                painter->drawLine(QPointF(3, y), QPointF(15, y));
        } else if (m_kind == u"minimise") {
            painter->drawLine(QPointF(4, 12), QPointF(14, 12));
        } else if (m_kind == u"close") {
            painter->drawLine(QPointF(4.5, 4.5), QPointF(13.5, 13.5));
            painter->drawLine(QPointF(13.5, 4.5), QPointF(4.5, 13.5));
        } else if (m_kind == u"back") {
            painter->drawLine(QPointF(3, 9), QPointF(15, 9));
            painter->drawLine(QPointF(3, 9), QPointF(8, 4));
            painter->drawLine(QPointF(3, 9), QPointF(8, 14));
        } else if (m_kind == u"up") {
            painter->drawLine(QPointF(9, 15), QPointF(9, 3));
            painter->drawLine(QPointF(9, 3), QPointF(4, 8));
            painter->drawLine(QPointF(9, 3), QPointF(14, 8));
        } else if (m_kind == u"refresh") {
            painter->drawArc(QRectF(3.5, 3.5, 11, 11), 60 * 16, 300 * 16);
            painter->drawLine(QPointF(12, 2.5), QPointF(12.5, 5.5));
            painter->drawLine(QPointF(12.5, 5.5), QPointF(9.5, 6));
        }
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(
        const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size * scale);
        pm.fill(Qt::transparent);
        pm.setDevicePixelRatio(scale);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    QString m_kind;
};

} // namespace

QIcon DrawnIcon(const QString &kind)
{
    return QIcon(new TDrawnIconEngine(kind));
}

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
