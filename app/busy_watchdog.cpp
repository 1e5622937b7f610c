/*
 * Pairs each start of the busy indicator with a delayed hide, which a normal end withdraws by its
 * key.
 */
#include "app/busy_watchdog.h"

#include <QRandomGenerator>

namespace tavrio {

TBusyWatchdog::TBusyWatchdog(TShowSpinner show, TQueueAction queue, TWithdrawAction withdraw)
    : m_show(std::move(show))
    , m_queue(std::move(queue))
    , m_withdraw(std::move(withdraw))
{
}

void TBusyWatchdog::AniIndicatorStart()
{
    m_visible = true;
    // The bounds give 1 to 100000, since 0 is kept for "nothing pending".
    if (m_show)
        m_show(true);
    // A random key, so that withdrawing this watchdog cannot hit another producer's
    // action by accident.
    m_index = QRandomGenerator::global()->bounded(1, 100001);
    // If nothing could be queued, the key is dropped so that the end has nothing to withdraw.
    if (!m_queue
        || !m_queue(
            kWatchdogMs, [this](const QString &message) { ForceAniIndicatorEnd(message); },
            QString(), m_index))
        m_index = 0;
}

void TBusyWatchdog::AniIndicatorEnd()
{
    m_visible = false;
    if (m_show)
        m_show(false);
    if (m_index > 0) {
        if (m_withdraw)
            m_withdraw(m_index);
        m_index = 0;
    }
}

void TBusyWatchdog::ForceAniIndicatorEnd(const QString &)
{
    // The normal end came first, so there is nothing left to hide.
    if (!m_visible)
        return;
    m_visible = false;
    if (m_show)
        m_show(false);
    m_index = 0;
}

} // namespace tavrio
