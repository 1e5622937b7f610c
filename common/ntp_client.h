#pragma once

#include <atomic>
#include <functional>

#include <QString>

#include "common/date_time.h"
#include "common/worker_thread.h"

namespace tavrio {

// The clock settings, read on the UI thread.
struct TNtpSettings {
    QString NTPServerURL;
    int NTPPort = 123;
    // Kept because settings files carry it; the clock runs on Japan time from UTC
    // either way, so nothing reads it.
    bool UTCEnabled = false;
};

// Called on the UI thread. Returns the current settings.
using TNtpSettingsSource = std::function<TNtpSettings()>;
// Called on the UI thread with the clock text and whether it is shown bold.
using TClockDisplay = std::function<void(const QString &text, bool bold)>;

// Keeps TimeOffset following a network time server: exchanges 15, 30, 180 and 600 s
// apart after start, then every 1800 s, and shows the corrected time four times a
// second. The offset is the server's time minus the system clock, both UTC, so it
// stays a few milliseconds whatever the computer's zone. Created stopped; the owner
// calls Start. Destruction stops and joins.
class TNTPClient final {
public:
    // `settings` is called on the UI thread at each exchange.
    TNTPClient(TNtpSettingsSource settings, TClockDisplay display);
    ~TNTPClient();
    TNTPClient(const TNTPClient &) = delete;
    TNTPClient &operator=(const TNTPClient &) = delete;

    void Start();
    // Wakes the thread and joins it. An exchange in flight is abandoned at once.
    void Stop();

    // One pass of the loop without its sleep: an exchange when due (or at once when the
    // system clock has been set back past the schedule), then the clock display.
    // Returns false when the loop should end.
    bool Step();
    void DoNow();
    void SetNextTime();
    // On the UI thread: shows the clock as it is now.
    void UpdateClock();

    TDateTime NextTime() const { return FNextTime; }
    int Count() const { return FCount; }

    // 8000 ms in the program; tools and tests may shorten it before Start.
    void SetReceiveTimeOut(int ms) { m_receiveTimeOut = ms; }

private:
    void Execute();
    // On the clock thread: hands the clock to the UI thread when its text or weight
    // differs from what was last shown.
    void ShowClockIfChanged();

    TNtpSettingsSource m_settings;
    TClockDisplay m_display;
    TDateTime FNextTime = 0.0;
    std::atomic<int> FCount{0};
    bool FErrorNext = false;
    int m_receiveTimeOut = 8000;
    // What the display was last given (nothing yet: an empty text); the clock thread's own.
    QString m_shownText;
    bool m_shownBold = false;

    // Last: the thread ends before the members it uses go.
    TWorkerThread m_worker;
};

} // namespace tavrio
