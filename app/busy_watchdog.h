#pragma once

#include <functional>

#include <QString>

#include "common/records.h"

namespace tavrio {

// The busy indicator's rules: shown on start, hidden on end, and a delayed action 30 s
// later hides it anyway, so a spinner whose end was forgotten never stays. UI thread.
class TBusyWatchdog final {
public:
    // Queues an action due `delayMs` after the corrected now, withdrawable by `index`.
    using TQueueAction
        = std::function<bool(qint64 delayMs, TExecuteProc proc, const QString &message, int index)>;
    // Asks the delayed-action thread to withdraw the action with this index.
    using TWithdrawAction = std::function<void(int index)>;
    // Shows or hides the spinner.
    using TShowSpinner = std::function<void(bool visible)>;

    static constexpr qint64 kWatchdogMs = 30000;

    TBusyWatchdog(TShowSpinner show, TQueueAction queue, TWithdrawAction withdraw);

    void AniIndicatorStart();
    void AniIndicatorEnd();
    // The watchdog's action; the message is not used.
    void ForceAniIndicatorEnd(const QString &message = QString());

    bool Visible() const { return m_visible; }
    // The index of the pending watchdog, 0 when none is remembered. Only the latest
    // start's watchdog is remembered; an earlier one still fires after its 30 s.
    int AniIndicatorIndex() const { return m_index; }

private:
    TShowSpinner m_show;
    TQueueAction m_queue;
    TWithdrawAction m_withdraw;
    bool m_visible = false;
    int m_index = 0;
};

} // namespace tavrio
