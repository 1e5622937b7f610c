#pragma once

#include <QFrame>
#include <QPoint>

class QLabel;
class QToolButton;

namespace tavrio {

struct TFeedHealthState;

// The window's own title bar (Layout1 with its fill Rectangle1): drawer button, program
// name, clock with the realtime feed's health beside it, and at the right the
// screenshot, map, minimise and close buttons. A press with the left button drags the
// window; the release reports where it ended.
class TTitleBarWidget final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTitleBarWidget)

public:
    static constexpr int kHeight = 32;

    explicit TTitleBarWidget(QWidget *parent = nullptr);

    // Shows the feed's lag, or the warning while it is stale, with the details as the
    // label's tooltip.
    void SetFeedHealth(const TFeedHealthState &state);

    QToolButton *SpeedButton6 = nullptr; // drawer
    QLabel *Label1 = nullptr;
    QLabel *ClockLabel = nullptr;
    QLabel *FeedHealthLabel = nullptr;
    QToolButton *SpeedButton18 = nullptr; // screenshot
    QToolButton *SpeedButton14 = nullptr; // map section
    QToolButton *SpeedButton2 = nullptr; // minimise
    QToolButton *SpeedButton1 = nullptr; // close

Q_SIGNALS:
    void released(); // Rectangle1MouseUp
    void screenshotRightPressed(); // SpeedButton18 pressed with the right button

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_dragging = false;
    QPoint m_dragOffset;
    bool m_feedStale = false;
};

} // namespace tavrio
