/*
 * Draws a turning arc over a pale ring; a timer that runs between the show and hide events
 * advances the angle and asks for a repaint.
 */
#include "app/busy_spinner_widget.h"

#include <QPainter>

namespace tavrio {

TBusySpinner::TBusySpinner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AniIndicator1"));
    setFixedSize(48, 48);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve ticks of 50 ms make one full turn, so a turn takes 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
    hide();
}

void TBusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 5));
    painter.drawEllipse(box);
    painter.setPen(QPen(QColor(0x20, 0xB2, 0xAA), 5, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, counter-clockwise; the minus sign makes the arc
    // turn clockwise.
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}

void TBusySpinner::showEvent(QShowEvent *)
{
    m_timer.start();
}

void TBusySpinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

} // namespace tavrio
