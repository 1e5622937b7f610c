#pragma once

#include <QTimer>
#include <QWidget>

namespace tavrio {

// A circular spinner (AniIndicator1). It animates only while visible, so a hidden
// spinner costs nothing.
class TBusySpinner final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBusySpinner)

public:
    explicit TBusySpinner(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace tavrio
