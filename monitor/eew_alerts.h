#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "common/date_time.h"
#include "common/records.h"
#include "monitor/eew_alert_types.h"

// When an early warning makes a sound or shows a desktop notification. Pure decisions on
// the reports the monitor tracks and the corrected clock; the window carries them out.
// UI thread (the monitor's tick).
namespace tavrio {

class TOptions;

// The EEW settings the alerts read.
struct TEEWAlertSettings {
    // Lowest intensity (on the scale of MaxShindoSingle: 4.5 is "5弱") that sounds.
    float SoundOverInt = 0.0f;
    // A report older than this many seconds when it arrives is shown, nothing more.
    int AcceptableReportDelay = 30;
    bool CountdownTick = true;
    bool TrainingSound = true;
    bool DesktopNotification = true;
};

// The EEW section's values; the defaults without settings.
TEEWAlertSettings EEWAlertSettingsFromOptions(TOptions *options);

// Whether a report came too late for alerts: `now` minus its ReportTime is more than
// `acceptableDelay` seconds. A report without a time is not late.
bool IsLateReport(const TEEWRec &report, TDateTime now, int acceptableDelay);

// The intensity a report alerts with: the larger of its maximum and the estimate at home,
// the estimate (an instrumental intensity) taken as the class it shows, so an estimate of
// 3.7 counts as "4" (4.0) and one of 4.6 as "5弱" (4.5).
float AlertIntensity(const TEEWRec &report);

// The class text of an intensity on the MaxShindoSingle scale: "0" to "7" with "5弱",
// "5強", "6弱", "6強"; "不明" for none (0 or less).
QString ShindoClassText(float shindo);

enum class TCountdownKind {
    None, // no countdown: unknown, switched off, a deep focus, a cancellation
    Seconds, // whole seconds left
    Arrived, // "到達"
};

// The countdown at home as the EEW panel shows it.
struct THomeCountdown {
    TCountdownKind Kind = TCountdownKind::None;
    int Seconds = 0;
};
THomeCountdown HomeCountdown(const TEEWRec &report, TDateTime now);

// The desktop notification of a report: keyed by its ReportID so the reports of one
// warning replace each other, urgent.
TDesktopNote EEWDesktopNote(const TEEWRec &report, TDateTime now);

struct TEEWAlertActions {
    std::vector<TAlertSound> Sounds;
    std::optional<TDesktopNote> Note;
};

// The alerts of the warnings being shown. The monitor hands it each frame's reports in
// their display order (the top report first, its IsNewReport, EstShindo and ArrivalTime
// set) and calls Tick every 100 ms; both say what to play and show.
//
// Rules, for the top report only:
// - Gates for every sound: a training report sounds only with TrainingSound; the event's
//   newest report must not have been late when it arrived; its AlertIntensity must be at
//   least SoundOverInt.
// - NewWarning: a new report of an event that has not sounded yet, or one whose maximum
//   intensity is above that of every earlier report of the event. Never a cancellation.
// - CountdownTick (with CountdownTick on): once for each whole second 10..1 left until the
//   S wave reaches home, counted down only: a later estimate that gives more time again
//   stays silent until the count passes below the last second ticked.
// - SWaveArrived: once per event, when its countdown goes from seconds to "到達".
// - Desktop notification (with DesktopNotification on): each new report of the top event
//   that was not late, a cancellation included.
// Events are remembered for 200 s after they were last seen, like the reports.
class TEEWAlerts final {
public:
    TEEWAlertActions OnFrame(const std::vector<std::unique_ptr<TEEWRec>> &reports, TDateTime now,
        const TEEWAlertSettings &settings);
    // The countdown sounds due at `now` for the top report of the last frame.
    std::vector<TAlertSound> Tick(TDateTime now, const TEEWAlertSettings &settings);
    // EEW mode ended: no countdown until the next frame with reports.
    void EndEpisode();

private:
    struct TEventState {
        QString ID;
        TDateTime LastSeen = 0.0;
        int NewestNo = -1; // the newest report number seen
        bool NewestLate = false; // whether it was late when it arrived
        float Peak = 0.0f; // highest MaxShindoSingle of the reports seen
        bool Sounded = false; // NewWarning played for the event
        int LastTick = 11; // the last countdown second ticked
        bool SawSeconds = false; // its countdown showed seconds
        bool ArrivedDone = false;
    };

    TEventState &EventOf(const QString &id, TDateTime now);
    TEventState *FindEvent(const QString &id);
    bool SoundAllowed(
        const TEEWRec &top, const TEventState &event, const TEEWAlertSettings &settings) const;
    void Prune(TDateTime now);

    std::vector<TEventState> m_events;
    std::optional<TEEWRec> m_top;
};

} // namespace tavrio
