/*
 * Decides from the tracked warning reports and the clock which sounds are due and what a desktop
 * notification says; the decisions are returned to the caller, and nothing is played here. OnFrame
 * takes a frame's reports, updates the state remembered per event ID and keeps a copy of the top
 * report. Tick works from that copy between frames to time the countdown and arrival sounds, so it
 * stays silent until a frame with reports has come. Both pass their sounds through the same gate.
 */
#include "monitor/eew_alerts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "common/geodesy.h"
#include "common/number_format.h"
#include "settings/options.h"

namespace tavrio {

namespace {

// An event is forgotten this long after it was last seen, as a report is (it then counts
// as new again).
constexpr qint64 kEventMemorySeconds = 200;
// The countdown ticks while this many seconds or fewer are left.
constexpr int kTickSeconds = 10;
// Deeper events get no countdown on the panel; the sounds follow the panel.
constexpr int kDeepestCountdownKm = 149;

const QString kTrainingMark = QStringLiteral("［訓練］");

// The MaxShindoSingle value of each icon index ShindoToIndex gives (2: class 0 ... 11: 7).
constexpr std::array<float, 12> kClassValue
    = {0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 4.5f, 5.0f, 5.5f, 6.0f, 7.0f};

} // namespace

TEEWAlertSettings EEWAlertSettingsFromOptions(TOptions *options)
{
    TEEWAlertSettings s;
    if (!options)
        return s;
    auto &eew = options->EEW();
    s.SoundOverInt = eew.SoundOverInt();
    s.AcceptableReportDelay = eew.AcceptableReportDelay();
    s.CountdownTick = eew.CountdownTick();
    s.TrainingSound = eew.TrainingSound();
    s.DesktopNotification = eew.DesktopNotification();
    return s;
}

bool IsLateReport(const TEEWRec &report, TDateTime now, int acceptableDelay)
{
    if (report.ReportTime <= 0.0)
        return false;
    // The limit itself is still in time: with 30 seconds, an age of 30000 ms is not late and 30001
    // ms is. The setting is widened to 64 bits before the multiplication so that a large value
    // cannot overflow an int.
    return MilliSecondsBetween(report.ReportTime, now) > qint64{acceptableDelay} * 1000;
}

float AlertIntensity(const TEEWRec &report)
{
    float estimate = 0.0f;
    if (report.EstShindo > 0.0f)
        estimate = kClassValue[static_cast<size_t>(ShindoToIndex(report.EstShindo))];
    return std::max(report.MaxShindoSingle, estimate);
}

QString ShindoClassText(float shindo)
{
    // Written as a negated comparison so that a NaN ends up here too, instead of reaching the
    // table lookup.
    if (!(shindo > 0.0f))
        return QStringLiteral("不明");
    static const std::array<QString, 12> kTexts
        = {QString(), QString(), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
            QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5弱"), QStringLiteral("5強"),
            QStringLiteral("6弱"), QStringLiteral("6強"), QStringLiteral("7")};
    return kTexts[static_cast<size_t>(ShindoToIndex(shindo))];
}

THomeCountdown HomeCountdown(const TEEWRec &report, TDateTime now)
{
    THomeCountdown c;
    if (report.IsCancel || report.DepthInt > kDeepestCountdownKm)
        return c;
    // The sign of ArrivalTime separates three cases: a positive value is a moment to compare with
    // now, exactly 0 counts as arrived, and a negative value leaves the kind at None. During the
    // last fraction of a second the kind is still Seconds with a value of 0 (0.4 s truncates to
    // 0), which is why Tick also asks for at least 1.
    if (report.ArrivalTime > 0.0) {
        if (now < report.ArrivalTime) {
            // Truncated as the panel counts, with the same allowance for a time stored a
            // hair under the whole second.
            c.Kind = TCountdownKind::Seconds;
            c.Seconds
                = static_cast<int>(std::trunc((report.ArrivalTime - now) * kSecondsPerDay + 1e-6));
        } else {
            c.Kind = TCountdownKind::Arrived;
        }
    } else if (report.ArrivalTime == 0.0) {
        c.Kind = TCountdownKind::Arrived;
    }
    return c;
}

TDesktopNote EEWDesktopNote(const TEEWRec &report, TDateTime now)
{
    TDesktopNote note;
    note.Key = report.ReportID;
    note.Urgent = true;
    const QString mark = report.IsTraining ? kTrainingMark : QString();
    if (report.IsCancel) {
        note.Title = QStringLiteral("緊急地震速報（取消）") + mark;
        // A cancellation may lack an epicentre name; it then gets a whole sentence of its own
        // instead of one starting with a particle.
        note.Body = report.EpicenterName.isEmpty()
            ? QStringLiteral("緊急地震速報は取り消されました")
            : report.EpicenterName + QStringLiteral("の緊急地震速報は取り消されました");
        return note;
    }
    note.Title = QStringLiteral("緊急地震速報") + mark;
    note.Body = report.EpicenterName + QStringLiteral(" M") + FormatFixed(report.Magnitude, 7, 1)
        + QStringLiteral(" 最大震度") + ShindoClassText(report.MaxShindoSingle);
    const THomeCountdown countdown = HomeCountdown(report, now);
    if (countdown.Kind == TCountdownKind::Seconds)
        note.Body += QStringLiteral("\n到達まで %1秒").arg(countdown.Seconds);
    else if (countdown.Kind == TCountdownKind::Arrived)
        note.Body += QStringLiteral("\n到達");
    return note;
}

// The pointer goes into m_events, so it holds only until EventOf adds an event or Prune removes
// one. Look the event up again after either call.
TEEWAlerts::TEventState *TEEWAlerts::FindEvent(const QString &id)
{
    for (TEventState &e : m_events)
        if (e.ID == id)
            return &e;
    return nullptr;
}

TEEWAlerts::TEventState &TEEWAlerts::EventOf(const QString &id, TDateTime now)
{
    TEventState *found = FindEvent(id);
    if (!found) {
        m_events.push_back(TEventState{});
        found = &m_events.back();
        found->ID = id;
    }
    found->LastSeen = now;
    return *found;
}

void TEEWAlerts::Prune(TDateTime now)
{
    std::erase_if(m_events, [now](const TEventState &e) {
        return SecondsBetween(e.LastSeen, now) > kEventMemorySeconds;
    });
}

bool TEEWAlerts::SoundAllowed(
    const TEEWRec &top, const TEventState &event, const TEEWAlertSettings &settings) const
{
    if (top.IsTraining && !settings.TrainingSound)
        return false;
    // Lateness was fixed when the report arrived and is not measured again here; otherwise a
    // report in good time would mute its own countdown just by growing older.
    if (event.NewestLate)
        return false;
    return AlertIntensity(top) >= settings.SoundOverInt;
}

TEEWAlertActions TEEWAlerts::OnFrame(const std::vector<std::unique_ptr<TEEWRec>> &reports,
    TDateTime now, const TEEWAlertSettings &settings)
{
    TEEWAlertActions actions;
    Prune(now);
    // Dropping the top report silences Tick, but the event states stay, so a warning that comes
    // back soon after a gap is not announced a second time.
    if (reports.empty() || !reports.front()) {
        m_top.reset();
        return actions;
    }
    const TEEWRec &top = *reports.front();

    // Whether the top report raises its event's maximum is judged against the reports
    // seen before this frame.
    float peakBefore = 0.0f;
    if (const TEventState *e = FindEvent(top.ReportID))
        peakBefore = e->Peak;

    for (const auto &report : reports) {
        if (!report)
            continue;
        TEventState &e = EventOf(report->ReportID, now);
        // The first report passes because NewestNo starts at -1. A report with a lower number that
        // turns up afterwards leaves the lateness of the newest one alone.
        if (report->IsNewReport && report->ReportNo >= e.NewestNo) {
            e.NewestNo = report->ReportNo;
            e.NewestLate = IsLateReport(*report, now, settings.AcceptableReportDelay);
        }
        if (!report->IsCancel)
            e.Peak = std::max(e.Peak, report->MaxShindoSingle);
    }

    // Looked up again because the loop may have grown m_events and moved its elements. The top
    // report went through the loop, so this finds its existing state.
    TEventState &event = EventOf(top.ReportID, now);
    if (top.IsNewReport) {
        const bool late = IsLateReport(top, now, settings.AcceptableReportDelay);
        // With an earlier peak of 4.0 and a top report of 4.5, the loop has already raised Peak to
        // 4.5; comparing with that would hide the rise, so the value saved before the loop is
        // used.
        const bool raises = !event.Sounded || top.MaxShindoSingle > peakBefore;
        // Sounded is set only when the gates let the sound through. An event held back at first
        // can therefore still sound on a later new report, even if its maximum has not risen.
        if (!top.IsCancel && raises && SoundAllowed(top, event, settings)) {
            event.Sounded = true;
            actions.Sounds.push_back(TAlertSound::NewWarning);
        }
        if (settings.DesktopNotification && !late)
            actions.Note = EEWDesktopNote(top, now);
    }
    m_top = top;
    return actions;
}

std::vector<TAlertSound> TEEWAlerts::Tick(TDateTime now, const TEEWAlertSettings &settings)
{
    std::vector<TAlertSound> sounds;
    if (!m_top)
        return sounds;
    TEventState *event = FindEvent(m_top->ReportID);
    if (!event)
        return sounds;
    const THomeCountdown countdown = HomeCountdown(*m_top, now);
    const bool allowed = SoundAllowed(*m_top, *event, settings);
    if (countdown.Kind == TCountdownKind::Seconds) {
        // Noted even while sounds are gated, since it records what the countdown did. An event
        // first seen after its arrival has no seconds behind it and gets no arrival sound.
        event->SawSeconds = true;
        // A tick for each second the panel shows, once: the engine ticks ten times a
        // second and the report's arrival time only moves with a frame.
        if (countdown.Seconds >= 1 && countdown.Seconds <= kTickSeconds
            && countdown.Seconds < event->LastTick) {
            // The second is used up before the gates are checked, so a muted tick is not made up
            // for later. LastTick starts at 11, which makes 10 the first second that can tick.
            event->LastTick = countdown.Seconds;
            if (allowed && settings.CountdownTick)
                sounds.push_back(TAlertSound::CountdownTick);
        }
    } else if (countdown.Kind == TCountdownKind::Arrived && event->SawSeconds
        && !event->ArrivedDone) {
        event->ArrivedDone = true;
        if (allowed)
            sounds.push_back(TAlertSound::SWaveArrived);
    }
    return sounds;
}

void TEEWAlerts::EndEpisode()
{
    m_top.reset();
}

} // namespace tavrio
