// When a warning sounds and when it shows a desktop notification: the decisions on the
// reports and the clock, without a window.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/date_time.h"
#include "maps/eew_panel.h"
#include "monitor/eew_alerts.h"

using namespace tavrio;

namespace {

const TDateTime kT0 = EncodeDateTime(2024, 1, 1, 16, 10, 30);
// NaN is unequal even to itself, so code that reads this value must ask std::isnan, and must do so
// before any other comparison.
constexpr double kNoCountdown = std::nan("");

using Sounds = std::vector<TAlertSound>;

// Joins the sounds in the order given, so one string comparison covers kind, number and order, and
// silence is the empty string. Whatever is neither of the first two kinds is written as
// CountdownTick; a further kind needs its own branch.
std::string Names(const Sounds &sounds)
{
    std::string out;
    for (const TAlertSound s : sounds) {
        if (!out.empty())
            out += ',';
        out += s == TAlertSound::NewWarning  ? "NewWarning"
            : s == TAlertSound::SWaveArrived ? "SWaveArrived"
                                             : "CountdownTick";
    }
    return out;
}

// Builds a new, timely report at kT0 that the tests then alter. ArrivalTime -1 stands for no known
// arrival, so no countdown sounds until a test sets it. The fixed ReportID makes successive
// reports belong to one warning. Magnitude 7.44 lets the text test see the rounding to 7.4.
TEEWRec Report(int no, float maxShindo)
{
    TEEWRec r;
    r.ReportID = QStringLiteral("20240101161010");
    r.ReportNo = no;
    r.EpicenterName = QStringLiteral("石川県能登地方");
    r.Magnitude = 7.44f;
    r.DepthInt = 10;
    r.MaxShindoSingle = maxShindo;
    r.OriginTime = IncSecond(kT0, -20);
    r.ReportTime = kT0;
    r.ArrivalTime = -1.0;
    r.IsNewReport = true;
    return r;
}

// One frame of the monitor: the alerts see its reports, then the tick that follows.
struct TFrameResult {
    Sounds sounds;
    std::optional<TDesktopNote> note;
};

// Passes a copy of the report to OnFrame as a list of one, then ticks at the same instant. The
// tick's sounds go behind those of the frame, so a warning that starts its countdown at once reads
// NewWarning first.
TFrameResult Frame(
    TEEWAlerts &alerts, const TEEWRec &top, TDateTime now, const TEEWAlertSettings &settings)
{
    std::vector<std::unique_ptr<TEEWRec>> list;
    list.push_back(std::make_unique<TEEWRec>(top));
    TEEWAlertActions actions = alerts.OnFrame(list, now, settings);
    for (const TAlertSound s : alerts.Tick(now, settings))
        actions.Sounds.push_back(s);
    return {actions.Sounds, actions.Note};
}

// A report as one frame shows it.
struct TStep {
    // The rows of kCases fill these fields by position, so a field added in the middle would shift
    // the values behind it.
    int no = 1;
    float maxShindo = 4.0f;
    float estimate = 0.0f;
    double age = 0.0; // seconds from ReportTime to the frame
    bool isNew = true;
    bool training = false;
    bool cancel = false;
    const char *want = ""; // the sounds
    // Rows that leave this out expect a notification even when want is empty: a report too weak to
    // sound is still shown on the desktop.
    bool note = true; // a desktop notification
};

// The steps of a case run through one TEEWAlerts, so later steps depend on what earlier ones left
// behind: after 5.0 has sounded, 4.5 and a return to 5.0 stay silent and 5.5 sounds. The home
// estimate is compared as an intensity class: 3.7 counts as 4 and reaches the threshold 4.0, while
// 4.4 also counts as 4 and misses 4.5.
struct TCase {
    const char *name;
    float soundOverInt;
    bool trainingSound;
    bool desktopNotification;
    std::vector<TStep> steps;
};

// SoundOverInt is on the MaxShindoSingle scale: 4.5 is "5弱", 4.0 is "4".
const TCase kCases[] = {
    {"below_the_threshold", 4.5f, true, true, {{1, 4.0f, 0.0f, 0, true, false, false, ""}}},
    {"at_the_threshold", 4.5f, true, true, {{1, 4.5f, 0.0f, 0, true, false, false, "NewWarning"}}},
    {"above_the_threshold", 4.5f, true, true,
        {{1, 6.0f, 0.0f, 0, true, false, false, "NewWarning"}}},
    {"the_home_estimate_counts_as_its_class", 4.0f, true, true,
        {{1, 3.0f, 3.7f, 0, true, false, false, "NewWarning"}}},
    {"an_estimate_below_the_class_does_not", 4.5f, true, true,
        {{1, 3.0f, 4.4f, 0, true, false, false, ""}}},
    {"zero_threshold_sounds_everything", 0.0f, true, true,
        {{1, 1.0f, 0.0f, 0, true, false, false, "NewWarning"}}},
    {"training_with_training_sound", 0.0f, true, true,
        {{1, 4.0f, 0.0f, 0, true, true, false, "NewWarning"}}},
    {"training_without_training_sound", 0.0f, false, true,
        {{1, 4.0f, 0.0f, 0, true, true, false, "", true}}},
    {"a_real_report_without_training_sound", 0.0f, false, true,
        {{1, 4.0f, 0.0f, 0, true, false, false, "NewWarning"}}},
    {"late_report_is_only_shown", 0.0f, true, true,
        {{1, 4.0f, 0.0f, 31, true, false, false, "", false}}},
    {"exactly_the_acceptable_delay_is_not_late", 0.0f, true, true,
        {{1, 4.0f, 0.0f, 30, true, false, false, "NewWarning"}}},
    {"the_same_report_again_is_silent", 0.0f, true, true,
        {{1, 4.0f, 0.0f, 0, true, false, false, "NewWarning"},
            {1, 4.0f, 0.0f, 1, false, false, false, "", false}}},
    {"only_a_raise_of_the_maximum_sounds_again", 0.0f, true, true,
        {{1, 4.0f, 0.0f, 0, true, false, false, "NewWarning"},
            {2, 4.0f, 0.0f, 0, true, false, false, ""},
            {3, 5.0f, 0.0f, 0, true, false, false, "NewWarning"},
            {4, 4.5f, 0.0f, 0, true, false, false, ""}, {5, 5.0f, 0.0f, 0, true, false, false, ""},
            {6, 5.5f, 0.0f, 0, true, false, false, "NewWarning"}}},
    {"a_report_that_crosses_the_threshold_sounds", 4.5f, true, true,
        {{1, 4.0f, 0.0f, 0, true, false, false, ""},
            {2, 4.5f, 0.0f, 0, true, false, false, "NewWarning"}}},
    {"a_timely_report_after_a_late_one_sounds", 0.0f, true, true,
        {{1, 4.0f, 0.0f, 40, true, false, false, "", false},
            {2, 4.0f, 0.0f, 0, true, false, false, "NewWarning"}}},
    {"a_cancellation_is_silent_but_notified", 0.0f, true, true,
        {{1, 4.0f, 0.0f, 0, true, false, false, "NewWarning"},
            {2, 0.0f, 0.0f, 0, true, false, true, ""}}},
    {"no_desktop_notification_when_off", 0.0f, true, false,
        {{1, 4.0f, 0.0f, 0, true, false, false, "NewWarning", false}}},
};

} // namespace

// Runs each case on fresh alerts, one frame per second. The reports have no arrival time, so the
// tick inside Frame adds nothing and want names report sounds alone. The acceptable delay keeps
// its default: a report 30 s old still sounds, one 31 s old neither sounds nor notifies.
TEST(EEWAlertRules, SoundsAndNotificationsOfTheReports)
{
    for (const TCase &c : kCases) {
        SCOPED_TRACE(c.name);
        TEEWAlertSettings settings;
        settings.SoundOverInt = c.soundOverInt;
        settings.TrainingSound = c.trainingSound;
        settings.DesktopNotification = c.desktopNotification;
        TEEWAlerts alerts;
        TDateTime now = kT0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const TStep &step = c.steps[i];
            now = IncSecond(now, 1);
            TEEWRec r = Report(step.no, step.maxShindo);
            r.EstShindo = step.estimate;
            // The age counts back from this frame's time. Where the same report is shown twice,
            // the second frame is a second later with age 1, which gives the same ReportTime as
            // before.
            r.ReportTime = IncSecond(now, -step.age);
            r.IsNewReport = step.isNew;
            r.IsTraining = step.training;
            r.IsCancel = step.cancel;
            const TFrameResult got = Frame(alerts, r, now, settings);
            EXPECT_EQ(Names(got.sounds), step.want);
            EXPECT_EQ(got.note.has_value(), step.note);
        }
    }
}

// The engine ticks every 100 ms and frames come once a second, each setting the arrival
// again: each of the last ten seconds ticks once, then "到達" sounds once.
TEST(EEWAlertRules, TheCountdownTicksEachSecondOnceAndTheArrivalOnce)
{
    TEEWAlertSettings settings;
    TEEWAlerts alerts;
    TEEWRec r = Report(1, 5.0f);
    // 12.55 s lies between two 100 ms ticks, so no second changes exactly on a tick, where
    // floating point rounding could decide the outcome.
    const TDateTime arrival = IncSecond(kT0, 12.55);
    r.ArrivalTime = arrival;
    std::vector<std::pair<int, TAlertSound>> heard; // tenth of a second, sound
    for (int tenth = 0; tenth <= 200; ++tenth) {
        const TDateTime now = IncMilliSecond(kT0, tenth * 100);
        Sounds sounds;
        // Every tenth tick is also a frame, which comes before the tick of the same instant. The
        // frame at 12.0 s still carries the arrival; the one at 13.0 s carries 0, after the tick
        // at 12.6 s has sounded it, and must not sound it again.
        if (tenth % 10 == 0) {
            r.IsNewReport = tenth == 0;
            // The engine writes 0 once the arrival has passed.
            r.ArrivalTime = now < arrival ? arrival : 0.0;
            std::vector<std::unique_ptr<TEEWRec>> list;
            list.push_back(std::make_unique<TEEWRec>(r));
            sounds = alerts.OnFrame(list, now, settings).Sounds;
        }
        for (const TAlertSound s : alerts.Tick(now, settings))
            sounds.push_back(s);
        for (const TAlertSound s : sounds)
            heard.emplace_back(tenth, s);
    }
    std::vector<std::pair<int, TAlertSound>> want{{0, TAlertSound::NewWarning}};
    // n whole seconds are left from 12.55 - (n + 1) to 12.55 - n seconds after kT0; the
    // first 100 ms tick inside that span hears it.
    for (int n = 10; n >= 1; --n)
        want.emplace_back(
            static_cast<int>(std::ceil((12.55 - (n + 1)) * 10.0)), TAlertSound::CountdownTick);
    want.emplace_back(126, TAlertSound::SWaveArrived);
    EXPECT_EQ(heard, want);
}

// Threshold, training and lateness silence the ticks and the arrival alike, while turning
// CountdownTick off leaves the arrival. The maximum of 5.0 stays below the threshold 5.5, and an
// age of 45 s is beyond the acceptable delay.
TEST(EEWAlertRules, TheCountdownSoundsFollowTheGates)
{
    struct Case {
        const char *name;
        float soundOverInt;
        bool countdownTick;
        bool trainingSound;
        bool training;
        double age;
        int ticks;
        int arrived;
    };
    const Case cases[] = {
        {"all_on", 0.0f, true, true, false, 0, 10, 1},
        {"ticks_off", 0.0f, false, true, false, 0, 0, 1},
        {"below_the_threshold", 5.5f, true, true, false, 0, 0, 0},
        {"training_without_training_sound", 0.0f, true, false, true, 0, 0, 0},
        {"training_with_training_sound", 0.0f, true, true, true, 0, 10, 1},
        {"late_report", 0.0f, true, true, false, 45, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEEWAlertSettings settings;
        settings.SoundOverInt = c.soundOverInt;
        settings.CountdownTick = c.countdownTick;
        settings.TrainingSound = c.trainingSound;
        TEEWAlerts alerts;
        TEEWRec r = Report(1, 5.0f);
        r.IsTraining = c.training;
        r.ReportTime = IncSecond(kT0, -c.age);
        r.ArrivalTime = IncSecond(kT0, 20.0);
        int ticks = 0;
        int arrived = 0;
        auto count = [&](const Sounds &sounds) {
            for (const TAlertSound s : sounds) {
                ticks += s == TAlertSound::CountdownTick;
                arrived += s == TAlertSound::SWaveArrived;
            }
        };
        std::vector<std::unique_ptr<TEEWRec>> list;
        list.push_back(std::make_unique<TEEWRec>(r));
        // A single frame is enough here: the alerts keep the arrival for the ticks that follow,
        // which run to 10 s beyond it. The frame's own sounds are not counted.
        alerts.OnFrame(list, kT0, settings);
        for (int tenth = 0; tenth <= 300; ++tenth)
            count(alerts.Tick(IncMilliSecond(kT0, tenth * 100), settings));
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(arrived, c.arrived);
    }
}

// A later report that gives more time again does not tick the seconds already ticked; a
// warning whose S wave had already passed when it came has no arrival to sound; and the
// end of EEW mode stops the countdown.
TEST(EEWAlertRules, TheCountdownNeverRepeatsASecond)
{
    TEEWAlertSettings settings;
    TEEWAlerts alerts;
    auto frame = [&](TEEWRec r, TDateTime now) {
        std::vector<std::unique_ptr<TEEWRec>> list;
        list.push_back(std::make_unique<TEEWRec>(r));
        Sounds sounds = alerts.OnFrame(list, now, settings).Sounds;
        for (const TAlertSound s : alerts.Tick(now, settings))
            sounds.push_back(s);
        return Names(sounds);
    };
    TEEWRec r = Report(1, 5.0f);
    r.ArrivalTime = IncSecond(kT0, 5.5); // 5 s left
    EXPECT_EQ(frame(r, kT0), "NewWarning,CountdownTick");
    r.ReportNo = 2;
    r.ArrivalTime = IncSecond(kT0, 9.5); // 8 s left a second later
    // The maximum is unchanged, so no new warning sounds, and 8 is above the 5 already ticked, so
    // that second stays silent as well.
    EXPECT_EQ(frame(r, IncSecond(kT0, 1)), "");
    // 9.5 - 4.6 = 4.9, so second 4 is reached, the first below the 5 already ticked. At 4.9 s
    // there are 4.6 s left, still second 4, which has had its tick.
    EXPECT_EQ(Names(alerts.Tick(IncSecond(kT0, 4.6), settings)), "CountdownTick"); // 4 s left
    EXPECT_EQ(Names(alerts.Tick(IncSecond(kT0, 4.9), settings)), "");

    TEEWRec passed = Report(1, 5.0f);
    passed.ReportID = QStringLiteral("OTHER");
    passed.ArrivalTime = 0.0;
    TEEWAlerts fresh;
    std::vector<std::unique_ptr<TEEWRec>> list;
    list.push_back(std::make_unique<TEEWRec>(passed));
    EXPECT_EQ(Names(fresh.OnFrame(list, kT0, settings).Sounds), "NewWarning");
    EXPECT_EQ(Names(fresh.Tick(kT0, settings)), "");

    alerts.EndEpisode();
    // 3.5 s would be left here and second 3 has not ticked yet, so the silence comes from
    // EndEpisode.
    EXPECT_EQ(Names(alerts.Tick(IncSecond(kT0, 6.0), settings)), "");
}

// The notification's texts: the panel's title and marks, the place, the magnitude with
// one decimal, the maximum intensity as a class, and the countdown the panel shows.
TEST(EEWAlertRules, TheDesktopNotificationsTexts)
{
    struct Case {
        const char *name;
        bool training;
        bool cancel;
        float maxShindo;
        double arrivalIn; // seconds; NaN: no countdown, 0: passed
        const char *title;
        const char *body;
    };
    // Intensities appear as class names, 4.5 as 5弱 and 5.0 as 5強, and 0 as unknown. A cancelled
    // report names the place and drops magnitude, intensity and countdown; in the title the cancel
    // mark comes before the training mark.
    const Case cases[] = {
        {"counting", false, false, 4.5f, 12.4, "緊急地震速報",
            "石川県能登地方 M7.4 最大震度5弱\n到達まで 12秒"},
        {"arrived", false, false, 7.0f, 0.0, "緊急地震速報", "石川県能登地方 M7.4 最大震度7\n到達"},
        {"no_countdown", false, false, 4.0f, kNoCountdown, "緊急地震速報",
            "石川県能登地方 M7.4 最大震度4"},
        {"unknown_maximum", false, false, 0.0f, kNoCountdown, "緊急地震速報",
            "石川県能登地方 M7.4 最大震度不明"},
        {"training", true, false, 5.0f, 3.0, "緊急地震速報［訓練］",
            "石川県能登地方 M7.4 最大震度5強\n到達まで 3秒"},
        {"cancelled", false, true, 0.0f, kNoCountdown, "緊急地震速報（取消）",
            "石川県能登地方の緊急地震速報は取り消されました"},
        {"cancelled_training", true, true, 0.0f, kNoCountdown, "緊急地震速報（取消）［訓練］",
            "石川県能登地方の緊急地震速報は取り消されました"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEEWRec r = Report(3, c.maxShindo);
        r.IsTraining = c.training;
        r.IsCancel = c.cancel;
        // NaN is asked for first, since comparing it with 0.0 is false and it would end up in
        // IncSecond. 0.0 is written as the mark for passed, not as an offset from kT0.
        r.ArrivalTime = std::isnan(c.arrivalIn) ? -1.0
            : c.arrivalIn == 0.0                ? 0.0
                                                : IncSecond(kT0, c.arrivalIn);
        const TDesktopNote note = EEWDesktopNote(r, kT0);
        // The key is the ReportID without the report number, so the reports of one warning share
        // it.
        EXPECT_EQ(note.Key, QStringLiteral("20240101161010"));
        EXPECT_TRUE(note.Urgent);
        EXPECT_EQ(note.Title, QString::fromUtf8(c.title));
        EXPECT_EQ(note.Body, QString::fromUtf8(c.body));
    }
}

// The sounds and the notification count the seconds the EEW panel shows.
TEST(EEWAlertRules, TheCountdownIsThePanels)
{
    struct Case {
        const char *name;
        double arrivalIn; // seconds from now; NaN: -1
        // An arrivalIn of 0 makes ArrivalTime equal to now, a real time; this flag writes the
        // value 0 itself, the mark for an arrival already passed.
        bool zero; // ArrivalTime 0
        int depth;
        bool cancel;
    };
    const Case cases[] = {
        {"twelve_and_a_half", 12.5, false, 10, false},
        {"just_under_one", 0.95, false, 10, false},
        {"whole_ten", 10.0, false, 10, false},
        {"passed_now", 0.0, false, 10, false},
        {"passed_earlier", -3.0, false, 10, false},
        {"written_as_passed", 0.0, true, 10, false},
        {"unknown", kNoCountdown, false, 10, false},
        {"deep_focus", 12.0, false, 150, false},
        {"cancelled", 12.0, false, 10, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEEWRec r = Report(1, 4.0f);
        r.DepthInt = c.depth;
        r.IsCancel = c.cancel;
        r.ArrivalTime = c.zero ? 0.0 : std::isnan(c.arrivalIn) ? -1.0 : IncSecond(kT0, c.arrivalIn);
        const TEEWPanelState panel = EEWPanelStateFor(TEEWPanelColors{}, nullptr, &r, kT0);
        const THomeCountdown countdown = HomeCountdown(r, kT0);
        QString shown = QStringLiteral("-");
        if (countdown.Kind == TCountdownKind::Seconds)
            shown = QString::number(countdown.Seconds);
        else if (countdown.Kind == TCountdownKind::Arrived)
            shown = QStringLiteral("到達");
        // The expected text comes from the panel, not from the table: the test ties the two
        // functions together, so a change to a countdown rule, as for deep focus or cancelled
        // reports, has to reach both.
        EXPECT_EQ(shown, panel.CountdownText);
    }
}
