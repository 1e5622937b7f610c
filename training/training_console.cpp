/*
 * Replays recorded earthquake events as training reports that another part of the program takes
 * from a queue. LoadList fills FEEWList, which owns the events; the list rows, FMainRec and
 * FTimeTableList hold plain pointers into it. Search builds the rows, PrepareDetails picks one
 * event, and Button1Click turns its reports into a timetable that starts now. Timer1Timer then
 * walks that timetable and pushes a fresh record for the current report, until StopRun or
 * PostCancelReport ends the run. Timer2Timer frees the events some time after the user has left.
 * State changes are announced through Notify with a flag naming what changed.
 */
#include "training/training_console.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "common/geodesy.h"
#include "common/globals.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/number_format.h"
#include "monitor/map_positions.h"
#include "training/epicenter_table.h"

namespace tavrio {

namespace {

// Doubles as a marker: Search compares FEpicenterText with this text to tell that no epicentre was
// chosen. It is also the first threshold item and the first epicentre row.
const QString kNotSpecified = QStringLiteral("指定なし");
// A report stays posted this long after its time; then the run ends.
constexpr qint64 kRunEndSeconds = 60;
// How long a current report gives way to nothing when it is the last one.
constexpr double kLastReportHold = 180.0;
// Loaded events are freed this long after the user left the page.
constexpr double kIdleReleaseSeconds = 240.0;

// "now >= t" counted in whole milliseconds, so that a time built by adding seconds and
// one read from the clock compare equal when they name the same millisecond.
bool Reached(TDateTime now, TDateTime t)
{
    return MilliSecondsBetween(t, now) >= 0;
}

// A TDateTime counts days, with the time of day as the fraction, so the floor is midnight of the
// same day: 45000.75 (18:00) becomes 45000.0.
TDateTime DateOf(TDateTime value)
{
    return std::floor(value);
}

QString OneDecimal(double value)
{
    return FormatFixed(value, 7, 1);
}

QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Radii in kilometres; BuildReport converts them to map pixels separately.
struct TRadii {
    float P = 0.0f;
    float S = 0.0f;
};

// The wave fronts of a replayed report: the run's start stands for the origin time.
TRadii RadiiAt(const TTimeTableRec &entry, TDateTime now)
{
    TRadii r;
    const float seconds = static_cast<float>(SecondsBetween(entry.OriginTime, now));
    // When the lookup fails both radii go back to zero, so a value written for one wave alone is
    // not used. The travel times in SojihyoList have to be loaded before a run; Button1Click sees
    // to that.
    if (!EEWSecToDistance(SojihyoList.get(), seconds, entry.ReportRec->DepthInt, r.P, r.S))
        r = TRadii{};
    return r;
}

} // namespace

// A null queue means the shared one from EnsureTrainingQueue. The timers are only set up here:
// Button1Click starts the 100 ms run timer and SetFreeTimer the one-second release timer.
TTrainingConsole::TTrainingConsole(std::shared_ptr<TTrainingQueue> queue, QObject *parent)
    : QObject(parent)
    , FQueue(queue ? std::move(queue) : EnsureTrainingQueue())
{
    FTimer1.setInterval(100);
    FTimer2.setInterval(1000);
    connect(&FTimer1, &QTimer::timeout, this, &TTrainingConsole::Timer1Timer);
    connect(&FTimer2, &QTimer::timeout, this, &TTrainingConsole::Timer2Timer);
    // Both ends of the search range are today until a successful LoadList replaces them with the
    // span of the loaded data.
    FStartDate = FEndDate = DateOf(CorrectedNow());
    FEpicenterText = kNotSpecified;
    LoadEpicenterList();
}

TTrainingConsole::~TTrainingConsole()
{
    FTimer1.stop();
    FTimer2.stop();
    // The time table points into the events: it goes first.
    FTimeTableList.clear();
    FMainRec = nullptr;
    FEEWList.clear();
    if (SojihyoList)
        ClearSojihyo();
    // Drops the records still waiting in the queue, so no report of this run is picked up after
    // the console is gone.
    while (PopItem(FQueue.get())) { }
}

// ---- called by the main window ------------------------------------------------------

void TTrainingConsole::SetFreeTimer()
{
    // Without rows in the list no release is scheduled.
    if (FEventRows.empty())
        return;
    // Only the deadline is stored; Timer2Timer checks it once a second and can put the release off
    // while a run is going.
    FFreeTime = IncSecond(CorrectedNow(), kIdleReleaseSeconds);
    FTimer2.start();
}

void TTrainingConsole::ResetFreeTimer()
{
    FTimer2.stop();
    // Zero means that no release is pending; Timer2Timer returns on it without starting itself
    // again.
    FFreeTime = 0.0;
}

void TTrainingConsole::DoActivate()
{
    LoadList();
    Search();
}

// ---- the event list -----------------------------------------------------------------

bool TTrainingConsole::LoadList()
{
    const std::optional<QStringList> lines = LoadStringsFromResource(QStringLiteral("EEWDATA"));
    if (!lines) {
        ClearList();
        AddErrorLog(QStringLiteral("TTrainingForm.LoadList"), QStringLiteral("EEWDATA is missing"));
        return false;
    }
    return LoadList(*lines);
}

// Replaces the loaded events. ClearList runs before the new lines are read, so a failed read
// leaves the console unloaded rather than with the former events, and the search dates stay as
// they were.
bool TTrainingConsole::LoadList(const QStringList &lines)
{
    ClearList();
    const TEEWListLoad load = ReadEEWList(lines, FEEWList);
    if (load.Loaded) {
        FFirstDate = load.FirstDate;
        FLastDate = load.LastDate;
        FLoaded = true;
        SetStatus(QStringLiteral("読込件数: ") + QString::number(FEEWList.size()));
        // The search range is widened to the whole span of the data, so the dates exclude nothing
        // until the user narrows them.
        FStartDate = DateOf(FFirstDate);
        FEndDate = DateOf(FLastDate);
        Notify(chSearch);
    }
    return load.Loaded;
}

void TTrainingConsole::ClearList()
{
    // A run refers to the events' reports: end it (the monitor gets a cancel) before
    // they go.
    if (FProcessing)
        PostCancelReport();
    // Needed even after PostCancelReport had its chance: a run that ended by itself is no longer
    // processing but still has its last entry in the table, and that entry points to a report
    // about to be freed.
    FTimeTableList.clear();
    if (FMainRec) {
        FMainRec = nullptr;
        FReportRows.clear();
        FLabel10Text.clear();
        Notify(chDetails);
    }
    FEEWList.clear();
    FLoaded = false;
}

void TTrainingConsole::Discard()
{
    ClearList();
    // ClearList does not touch the rows, and their Event pointers refer to the events it has just
    // freed, so they go before the listeners hear of the change.
    FEventRows.clear();
    Notify(chEvents);
}

void TTrainingConsole::Search()
{
    try {
        // A date range alone does not count as a search. With the other three criteria unset the
        // function returns here, before clearing the rows and without sending chEvents.
        if (FMagnitudeIndex == 0 && FShindoIndex == 0 && FEpicenterText == kNotSpecified)
            return;
        FEventRows.clear();
        // The range is half open. With 45000 as both start and end it runs from 45000.0 up to but
        // not including 45001.0, which is that one whole day.
        const TDateTime from = DateOf(FStartDate);
        const TDateTime until = DateOf(FEndDate) + 1.0; // the whole end day
        for (const auto &event : FEEWList) {
            if (event->OriginTime < from || event->OriginTime >= until)
                continue;
            // The index is itself the lowest magnitude accepted: index 5 drops 4.9 and keeps 5.0.
            // The intensity test below works the same way.
            if (static_cast<float>(FMagnitudeIndex) > event->Magnitude)
                continue;
            if (static_cast<float>(FShindoIndex) > event->MaxShindoDP)
                continue;
            // Code 0 stands for any epicentre.
            if (FEpicenterCode != 0 && FEpicenterCode != event->EpicenterCode)
                continue;
            TTrainingEventRow row;
            row.Text = FormatDateTime(u"yyyy/mm/dd hh:nn:ss", event->OriginTime)
                + QStringLiteral("  ") + GetEpicenterName(event->EpicenterCode);
            row.Detail = QStringLiteral("M") + OneDecimal(event->Magnitude)
                + QStringLiteral("  深さ:") + event->Depth + QStringLiteral("  最大震度:")
                + OneDecimal(event->MaxShindoDP) + QStringLiteral("  報数:")
                + QString::number(event->ReportCount);
            row.Red = event->IsAlert;
            // Borrowed from FEEWList. ListSort reads the sort keys through it and a click hands it
            // to PrepareDetails, so a row is usable only while its event exists.
            row.Event = event.get();
            FEventRows.push_back(std::move(row));
        }
        ListSort();
        SetStatus(QStringLiteral("検索結果: ") + QString::number(FEventRows.size()));
    } catch (const std::exception &) {
        // A failed search leaves what it built so far.
    }
    Notify(chEvents);
}

void TTrainingConsole::ListSort()
{
    // Magnitude and intensity sort from high to low, epicentre code and time from low to high. An
    // unknown order falls back to time.
    auto by = [this](const TTrainingEventRow &a, const TTrainingEventRow &b) {
        switch (FSortOrder) {
        case soMagnitude:
            return a.Event->Magnitude > b.Event->Magnitude;
        case soShindo:
            return a.Event->MaxShindoDP > b.Event->MaxShindoDP;
        case soEpicenter:
            return a.Event->EpicenterCode < b.Event->EpicenterCode;
        case soTime:
        default:
            return a.Event->OriginTime < b.Event->OriginTime;
        }
    };
    // Stable, so rows with equal keys keep their previous order: sorting by time and then by
    // epicentre leaves each epicentre's events in time order.
    std::stable_sort(FEventRows.begin(), FEventRows.end(), by);
}

void TTrainingConsole::SetSortOrder(TSortOrder order)
{
    if (order == FSortOrder)
        return;
    FSortOrder = order;
    ListSort();
    Notify(chEvents);
}

void TTrainingConsole::ListView1ItemClick(int row, bool accessory, bool shift)
{
    try {
        // During a run only a Shift click is accepted, the same rule as in Button1Click, where
        // Shift appends another event to the run.
        if (FProcessing && !shift)
            return;
        if (row < 0 || row >= static_cast<int>(FEventRows.size()))
            return;
        if (accessory)
            PrepareDetails(FEventRows[row].Event);
        // Any accepted click on a row loads the travel times once, so that they are usually ready
        // by the time a run is started.
        if (!SojihyoList)
            LoadSojihyo();
    } catch (const std::exception &e) {
        AddErrorLog(
            QStringLiteral("TTrainingForm.ListView1ItemClickEx"), QString::fromUtf8(e.what()));
    }
}

// ---- search box ---------------------------------------------------------------------

void TTrainingConsole::SetStartDate(TDateTime date)
{
    FStartDate = DateOf(date);
}

void TTrainingConsole::SetEndDate(TDateTime date)
{
    FEndDate = DateOf(date);
}

void TTrainingConsole::SetMagnitudeIndex(int index)
{
    // The range matches the seven entries of ThresholdItems.
    FMagnitudeIndex = std::clamp(index, 0, 6);
}

void TTrainingConsole::SetShindoIndex(int index)
{
    FShindoIndex = std::clamp(index, 0, 6);
}

// The position of an item is its meaning: Search compares the index with the event's value as a
// number, so entry n has to read "n.0 or more". Reordering or inserting items would change what is
// found.
QStringList TTrainingConsole::ThresholdItems()
{
    return {kNotSpecified, QStringLiteral("1.0以上"), QStringLiteral("2.0以上"),
        QStringLiteral("3.0以上"), QStringLiteral("4.0以上"), QStringLiteral("5.0以上"),
        QStringLiteral("6.0以上")};
}

// ---- epicentre page -----------------------------------------------------------------

void TTrainingConsole::LoadEpicenterList()
{
    FEpicenters.clear();
    // Row 0 carries code 0, which Search takes as no restriction.
    FEpicenters.push_back({kNotSpecified, 0, QString()});
    for (const TEpicenter &e : EpicenterTable) {
        const QString name = QString::fromUtf8(e.name);
        FEpicenters.push_back(
            {name + QStringLiteral(" : ") + QString::number(e.Code), e.Code, name});
    }
}

void TTrainingConsole::ShowEpicenterPage()
{
    SetStatus(QString());
    SetPage(tpEpicenter);
}

void TTrainingConsole::ChooseEpicenter(int row)
{
    // A row outside the list leaves the former choice and the page unchanged. A valid one only
    // sets the criteria and returns to the list page; Search is not called here.
    if (row < 0 || row >= static_cast<int>(FEpicenters.size()))
        return;
    const TEpicenterChoice &choice = FEpicenters[row];
    FEpicenterText = choice.Name;
    FEpicenterCode = choice.Code;
    FEpicenterHint = QString::number(choice.Code);
    Notify(chSearch);
    SetPage(tpList);
}

void TTrainingConsole::ShowListPage()
{
    SetPage(tpList);
}

// ---- details and the run ------------------------------------------------------------

void TTrainingConsole::PrepareDetails(TMainListRec *event)
{
    try {
        if (!event)
            return;
        // This is the event Button1Click will replay; it stays chosen until another one is opened
        // or ClearList drops it.
        FMainRec = event;
        FLabel10Text = QStringLiteral("発生時刻: ")
            + FormatDateTime(u"yyyy/mm/dd hh:nn:ss", event->OriginTime) + QStringLiteral("  震央: ")
            + GetEpicenterName(event->EpicenterCode);
        FReportRows.clear();
        SetPage(tpDetails);
        for (const auto &report : event->FReports) {
            TTrainingReportRow row;
            row.Text = QStringLiteral("発報:") + FormatDateTime(u"hh:nn:ss", report->ReportTime)
                + QStringLiteral(" 震源:") + OneDecimal(report->Epicenter.X) + u' '
                + OneDecimal(report->Epicenter.Y) + QStringLiteral(" 深さ:") + report->Depth;
            row.Detail = QStringLiteral("規模:") + OneDecimal(report->Magnitude)
                + QStringLiteral(" 最大震度:") + report->MaxShindo;
            row.Alert = report->IsAlert;
            row.ReportNo = report->ReportNo;
            FReportRows.push_back(std::move(row));
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TTrainingForm.PrepareDetails"), QString::fromUtf8(e.what()));
    }
    // Sent after a failure too, so the page shows whatever rows were built before it. A null event
    // returns earlier and sends nothing.
    Notify(chDetails);
}

void TTrainingConsole::Button1Click(bool shift)
{
    try {
        if (FProcessing && !shift)
            return;
        if (EEWMode)
            return;
        if (FMainRec) {
            // Shift appends to a run in progress. A run that has ended leaves its final
            // entry behind, long past its time: kept, it would end the new run on its first
            // tick, so a start after the end is a new run with or without Shift.
            if (!shift || !FProcessing)
                FTimeTableList.clear();
            // Read once, so that all reports of the event share one origin time and keep their
            // recorded spacing.
            const TDateTime start = CorrectedNow();
            // Made from the recorded origin time, not the replay's, so all reports of one event
            // carry the same id and FollowedByAnotherEvent can tell two events apart.
            const QString id = FormatDateTime(u"yyyymmddhhnnss", FMainRec->OriginTime);
            for (const auto &report : FMainRec->FReports) {
                TTimeTableRec entry;
                entry.OriginTime = start;
                // The recorded delay after the origin is added to the start. An event of 10:00:00
                // with a report at 10:00:12, started at 15:30:00, gets that report at 15:30:12.
                entry.ReportTime = IncSecond(start,
                    static_cast<double>(SecondsBetween(FMainRec->OriginTime, report->ReportTime)));
                entry.ReportID = id;
                entry.ReportNo = report->ReportNo;
                entry.ReportRec = report.get();
                // Stored in the report itself, because BuildReport and ReportText read it from
                // there on each tick and do not compute it.
                report->EpicenterXY = LatLonToMapXY(report->Epicenter);
                FTimeTableList.push_back(std::move(entry));
            }
        }
        if (!FTimeTableList.empty()) {
            // The radii need the travel times even when no row was clicked first.
            if (!SojihyoList)
                LoadSojihyo();
            // Zero means that no report is current yet, so the next due tick takes the head
            // without removing it. When an event is appended this makes the tick work out the next
            // report time again, now with the added entries behind the head.
            FCurrentReportNo = 0;
            FNextReportTime = FTimeTableList.front().ReportTime;
            FNextPostTime = 0.0;
            SetProcessing(true);
            FTimer1.start();
            FCancelVisible = true;
            Notify(chCancel);
        }
        SetPage(tpList);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TTrainingForm.Button1Click"), QString::fromUtf8(e.what()));
    }
}

void TTrainingConsole::SetDetailsExpanded(bool expanded)
{
    FDetailsExpanded = expanded;
}

void TTrainingConsole::Timer1Timer()
{
    // Stopped for the length of the tick and started again at the end, so the 100 ms count from
    // the end of the work.
    FTimer1.stop();
    bool ended = false;
    try {
        const TDateTime now = CorrectedNow();
        // Advancing: the head of the table is the current report. A final report stays
        // current until the run ends, unless another event was appended behind it (Shift):
        // then it gives way when that event's first report is due.
        if (Reached(now, FNextReportTime) && !FTimeTableList.empty()) {
            // With a single entry left there is no next time to take, so one 180 seconds ahead is
            // used. Posting normally ends the run before that, 60 seconds after the report's time.
            auto nextTime = [&] {
                return FTimeTableList.size() == 1 ? IncSecond(now, kLastReportHold)
                                                  : FTimeTableList[1].ReportTime;
            };
            if (FCurrentReportNo == 0) {
                FCurrentReportNo = FTimeTableList.front().ReportNo;
                FNextPostTime = now;
                FNextReportTime = nextTime();
            } else if (!FTimeTableList.front().ReportRec->IsFinal() || FollowedByAnotherEvent()) {
                // One entry is removed per tick. When several reports are already due, each
                // becomes current in turn on successive ticks instead of being skipped.
                FTimeTableList.pop_front();
                if (!FTimeTableList.empty()) {
                    FCurrentReportNo = FTimeTableList.front().ReportNo;
                    FNextPostTime = now;
                    FNextReportTime = nextTime();
                }
            }
        }
        // Posting: the current report goes out on every tick until a minute after its time.
        // Then the run ends, or, with an appended event still to come, waits for it quietly.
        if (FNextPostTime > 0.0 && Reached(now, FNextPostTime) && !FTimeTableList.empty()) {
            const TTimeTableRec &head = FTimeTableList.front();
            // A report timed 15:30:12 is posted for as long as the clock has not reached 15:31:12.
            // Advancing comes first in the tick, so a newly due report is the one posted.
            if (SecondsBetween(head.ReportTime, now) < kRunEndSeconds) {
                PostReport(head);
                if (FDetailsExpanded)
                    ShowReportText(head);
            } else if (!FollowedByAnotherEvent()) {
                StopRun();
                ended = true;
            }
        }
        // A recorded event whose count promised more reports than it has leaves an
        // empty table: nothing more can be posted, so the run is over.
        if (!ended && FTimeTableList.empty()) {
            StopRun();
            ended = true;
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TTrainingForm.Timer1Timer"), QString::fromUtf8(e.what()));
    }
    // An exception inside the tick does not end the run: the timer starts again and the next tick
    // tries once more. A finished run or a closing program leaves it stopped.
    if (!ended && !AppClosing.load())
        FTimer1.start();
}

bool TTrainingConsole::FollowedByAnotherEvent() const
{
    // Behind a final report only an appended event can follow (the same one, appended
    // again, has the same id).
    if (FTimeTableList.size() < 2)
        return false;
    const TTimeTableRec &head = FTimeTableList.front();
    // The id comparison serves an event recorded without a final report: its last entry is
    // recognised because the entry behind it has a different id.
    return head.ReportRec->IsFinal() || FTimeTableList[1].ReportID != head.ReportID;
}

// The natural end of a run. Unlike PostCancelReport it sends no cancel record and leaves the
// timetable as it is; Timer1Timer learns of the end through its own flag and does not start again.
void TTrainingConsole::StopRun()
{
    FCurrentReportNo = 0;
    FNextPostTime = 0.0;
    FNextReportTime = 0.0;
    SetProcessing(false);
}

void TTrainingConsole::Timer2Timer()
{
    FTimer2.stop();
    if (FFreeTime <= 0.0)
        return;
    const TDateTime now = CorrectedNow();
    // A run holds references into the events: the release waits until it has ended.
    if (now <= FFreeTime || FProcessing) {
        // Checked again in a second. Once the deadline has passed, the release follows on the
        // first check that finds no run in progress.
        FTimer2.start();
        return;
    }
    ClearList();
    FEventRows.clear();
    FFreeTime = 0.0;
    AddDebugLog(QStringLiteral("TTrainingForm - freed memory"));
    Notify(chEvents);
}

// Makes a new record for each post: magnitude, place and depth come from the recording, the times
// from the replay. The radii depend on now, so repeated posts of one report show the waves
// spreading.
std::unique_ptr<TEEWRec> TTrainingConsole::BuildReport(const TTimeTableRec &entry, TDateTime now)
{
    const TReportRec &report = *entry.ReportRec;
    auto rec = std::make_unique<TEEWRec>();
    rec->ReportID = entry.ReportID;
    rec->IsCancel = false;
    rec->IsFinal = report.IsFinal();
    rec->IsTraining = true;
    rec->IsAlert = report.IsAlert;
    rec->ReportNo = report.ReportNo;
    rec->ReportTime = entry.ReportTime;
    rec->OriginTime = entry.OriginTime;
    rec->Magnitude = report.Magnitude;
    rec->EpicenterCode = report.GetEpicenterCode();
    rec->EpicenterName = GetEpicenterName(rec->EpicenterCode);
    rec->Epicenter = report.Epicenter;
    rec->EpicenterXY = report.EpicenterXY;
    rec->Depth = report.Depth;
    rec->DepthInt = report.DepthInt;
    rec->MaxShindo = report.MaxShindo;
    rec->MaxShindoSingle = ShindoStrToSingle(report.MaxShindo);
    const TRadii radii = RadiiAt(entry, now);
    rec->PWaveRadius = radii.P;
    rec->SWaveRadius = radii.S;
    // The scale is taken at the epicentre, since the pixels for a given distance depend on the
    // place on the map.
    rec->PWaveRadiusInMap = static_cast<float>(KmToMapPixels(report.Epicenter, radii.P));
    rec->SWaveRadiusInMap = static_cast<float>(KmToMapPixels(report.Epicenter, radii.S));
    return rec;
}

void TTrainingConsole::PostReport(const TTimeTableRec &entry)
{
    try {
        PushItem(FQueue.get(), BuildReport(entry, CorrectedNow()));
    } catch (const std::exception &) {
        // Nothing is posted in this tick; the next one tries again.
    }
}

// Describes the same entry that PostReport sends, with radii from the same function but for its
// own moment. X is the longitude and Y the latitude, hence Y is written first, with N.
QString TTrainingConsole::ReportText(const TTimeTableRec &entry, TDateTime now)
{
    const TReportRec &report = *entry.ReportRec;
    const TRadii radii = RadiiAt(entry, now);
    const int code = report.GetEpicenterCode();
    const QStringList lines = {
        QStringLiteral("Final:") + Flag(report.IsFinal()),
        QStringLiteral("Alert:") + Flag(report.IsAlert),
        QStringLiteral("ReportNo:") + QString::number(report.ReportNo),
        QStringLiteral("ReportTime:") + FormatDateTime(u"yyyy-mm-dd hh:nn:ss", entry.ReportTime),
        QStringLiteral("OriginTime:") + FormatDateTime(u"yyyy-mm-dd hh:nn:ss", entry.OriginTime),
        QStringLiteral("Magnitude:") + OneDecimal(report.Magnitude),
        QStringLiteral("EpicenterCode:") + QString::number(code),
        QStringLiteral("EpicenterName:") + GetEpicenterName(code),
        QStringLiteral("Epicenter:") + OneDecimal(report.Epicenter.Y) + QStringLiteral("N ")
            + OneDecimal(report.Epicenter.X) + QStringLiteral("E,EpicenterXY:")
            + QString::number(report.EpicenterXY.X) + u'-' + QString::number(report.EpicenterXY.Y),
        QStringLiteral("Depth:") + report.Depth,
        QStringLiteral("DepthInt:") + QString::number(report.DepthInt),
        QStringLiteral("MaxShindo:") + report.MaxShindo,
        QStringLiteral("PWaveRadius:") + FormatFixed(radii.P, 7, 3),
        QStringLiteral("SWaveRadius:") + FormatFixed(radii.S, 7, 3),
    };
    return lines.join(QStringLiteral("\r\n"));
}

void TTrainingConsole::ShowReportText(const TTimeTableRec &entry)
{
    FMemoText = ReportText(entry, CorrectedNow());
    Notify(chMemo);
}

void TTrainingConsole::CopyReportText() const
{
    CopyTextToClipboard(FMemoText);
}

void TTrainingConsole::PostCancelReport()
{
    try {
        // Outside a run nothing is posted, so callers may use this without checking first.
        if (!FProcessing || FTimeTableList.empty())
            return;
        FTimer1.stop();
        SetProcessing(false);
        // A run cancelled before its first report came due has posted nothing, so there is nothing
        // to call off.
        if (FCurrentReportNo > 0) {
            const TTimeTableRec &head = FTimeTableList.front();
            auto rec = std::make_unique<TEEWRec>();
            // The id of the posted reports ties the cancel to them.
            rec->ReportID = head.ReportID;
            rec->ReportNo = head.ReportNo;
            rec->IsCancel = true;
            rec->IsFinal = true;
            rec->Depth = QStringLiteral("0");
            rec->MaxShindo = QStringLiteral("0");
            PushItem(FQueue.get(), std::move(rec));
        }
        FTimeTableList.clear();
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TTrainingForm.PostCancelReport;"), QString::fromUtf8(e.what()));
    }
}

void TTrainingConsole::CancelButtonClick()
{
    PostCancelReport();
    FCancelVisible = false;
    Notify(chCancel);
}

// ---- state --------------------------------------------------------------------------

void TTrainingConsole::SetProcessing(bool value)
{
    // Also protects the saved text: appending to a run calls this with true again, and without the
    // return FLabelText would be overwritten by the processing message and restored as such at the
    // end.
    if (value == FProcessing)
        return;
    FProcessing = value;
    if (value) {
        // The status from before the run, such as the number of hits, is kept here and put back
        // when the run ends.
        FLabelText = FStatusText;
        SetStatus(QStringLiteral("訓練報の処理中"));
    } else {
        SetStatus(FLabelText);
    }
}

void TTrainingConsole::SetStatus(const QString &text)
{
    FStatusText = text;
    Notify(chStatus);
}

void TTrainingConsole::SetPage(TPage page)
{
    FPage = page;
    Notify(chPage);
}

} // namespace tavrio
