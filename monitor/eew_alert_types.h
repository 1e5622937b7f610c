#pragma once

#include <QString>

namespace tavrio {

// The sounds of an early warning, played by the window.
enum class TAlertSound {
    NewWarning, // a new warning, or its maximum intensity went up, at or above SoundOverInt
    SWaveArrived, // the countdown at home reached "到達"
    CountdownTick, // once a second in the last ten seconds of the countdown
};

// One desktop notification. Notifications with the same Key replace each other instead of
// stacking: every report of one warning shows in the same notification.
struct TDesktopNote {
    QString Key; // the warning's ReportID, or "feed" for the feed's outage notices
    QString Title;
    QString Body;
    bool Urgent = false; // a warning (critical urgency); an outage notice is normal
};

// What the window does while a warning is shown: wake the display and hold off the screen
// saver, keep the window above the others. Both end with the warning.
struct TEEWAttention {
    bool Active = false;
    bool Wake = false; // EEW Wakeup
    bool StayOnTop = false; // EEW StayOnTop
};

} // namespace tavrio
