#pragma once

#include <deque>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "training/training_data.h"
#include "training/training_queue.h"

// The training console's logic: the recorded events and their search, the details of
// one event, and the run that replays its reports through the monitor as if they were
// happening now. The page widget only shows this state and forwards the user's actions.
// UI thread; times come from CorrectedNow.
namespace tavrio {

// One row of the event list.
struct TTrainingEventRow {
    QString Text; // "2024/01/01 16:10:09  石川県能登地方"
    QString Detail; // "M7.4  深さ:10km  最大震度:7.0  報数:46"
    bool Red = false; // the event was a warning
    TMainListRec *Event = nullptr; // not owned
};

// One row of the details page's report list.
struct TTrainingReportRow {
    QString Text; // "発報:16:10:16 震源:137.2 37.5 深さ:10km"
    QString Detail; // "規模:5.5 最大震度:5+"
    bool Alert = false; // bold red
    int ReportNo = 0; // drawn as the row's picture
};

// One row of the epicentre page.
struct TEpicenterChoice {
    QString Text; // "石狩地方北部 : 100", or "指定なし"
    int Code = 0; // 0 = any
    QString Name; // empty for "指定なし"
};

class TTrainingConsole final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrainingConsole)

public:
    enum TPage { tpList, tpEpicenter, tpDetails };
    enum TSortOrder { soTime, soMagnitude, soShindo, soEpicenter };
    // What changed, for the page to refresh (bit flags).
    enum TChange {
        chStatus = 1,
        chEvents = 2,
        chDetails = 4,
        chPage = 8,
        chMemo = 16,
        chCancel = 32,
        chSearch = 64,
    };

    // Reports go to `queue`, which the monitor reads; without one, to the TrainingQueue
    // global (tests and tools that run a console on its own).
    explicit TTrainingConsole(
        std::shared_ptr<TTrainingQueue> queue = {}, QObject *parent = nullptr);
    ~TTrainingConsole() override;

    // ---- called by the main window
    // Leaving the page from its list page: arms the idle release when rows are shown.
    void SetFreeTimer();
    // Entering the page: disarms it.
    void ResetFreeTimer();
    // Load and search.
    void DoActivate();
    void PostCancelReport();
    // The cancel button: cancels the run and hides itself.
    void CancelButtonClick();

    // ---- the event list
    // The built-in recorded events; the overload reads the same format from lines.
    bool LoadList();
    bool LoadList(const QStringList &lines);
    // Frees the events. A run in progress is cancelled first, so nothing is left
    // pointing at freed reports.
    void ClearList();
    void Discard();
    void Search();
    void ListSort();
    void SetSortOrder(TSortOrder order);
    // A click on an event row; `accessory` for the row's details button. Ignored while
    // a run is in progress unless Shift was held.
    void ListView1ItemClick(int row, bool accessory, bool shift);

    // ---- search box
    TDateTime StartDate() const { return FStartDate; }
    TDateTime EndDate() const { return FEndDate; }
    void SetStartDate(TDateTime date);
    void SetEndDate(TDateTime date);
    // 0 = "指定なし", k = "k.0以上".
    int MagnitudeIndex() const { return FMagnitudeIndex; }
    int ShindoIndex() const { return FShindoIndex; }
    void SetMagnitudeIndex(int index);
    void SetShindoIndex(int index);
    static QStringList ThresholdItems();

    // ---- epicentre page
    const std::vector<TEpicenterChoice> &EpicenterChoices() const { return FEpicenters; }
    QString EpicenterText() const { return FEpicenterText; }
    int EpicenterCode() const { return FEpicenterCode; }
    QString EpicenterHint() const { return FEpicenterHint; }
    void ShowEpicenterPage();
    // The choose button with the selected row (-1: none selected, nothing happens).
    void ChooseEpicenter(int row);
    void ShowListPage();

    // ---- details and the run
    void PrepareDetails(TMainListRec *event);
    // The start button. Refused while an early warning is on display, and while a run
    // is in progress unless Shift was held (then the event is appended and plays after the
    // events before it). A start after a run has ended is always a new run.
    void Button1Click(bool shift);
    void SetDetailsExpanded(bool expanded);
    bool DetailsExpanded() const { return FDetailsExpanded; }
    // The run's 100 ms tick and the idle release's 1 s tick; public so a test can drive
    // them on a manual clock.
    void Timer1Timer();
    void Timer2Timer();
    bool Timer1Active() const { return FTimer1.isActive(); }
    bool Timer2Active() const { return FTimer2.isActive(); }

    // ---- state shown by the page
    TPage Page() const { return FPage; }
    QString StatusText() const { return FStatusText; }
    QString Label10Text() const { return FLabel10Text; }
    QString MemoText() const { return FMemoText; }
    bool CancelVisible() const { return FCancelVisible; }
    TSortOrder SortOrder() const { return FSortOrder; }
    const std::vector<TTrainingEventRow> &EventRows() const { return FEventRows; }
    const std::vector<TTrainingReportRow> &ReportRows() const { return FReportRows; }
    bool Loaded() const { return FLoaded; }
    bool Processing() const { return FProcessing; }
    int EventCount() const { return static_cast<int>(FEEWList.size()); }
    const TEEWList &Events() const { return FEEWList; }
    TMainListRec *MainRec() const { return FMainRec; }
    const std::deque<TTimeTableRec> &TimeTable() const { return FTimeTableList; }
    int CurrentReportNo() const { return FCurrentReportNo; }
    TDateTime FreeTime() const { return FFreeTime; }

    // The record a time-table entry is posted as, with radii for `now` (exposed for
    // tests); the text of the details pane.
    static std::unique_ptr<TEEWRec> BuildReport(const TTimeTableRec &entry, TDateTime now);
    static QString ReportText(const TTimeTableRec &entry, TDateTime now);
    void CopyReportText() const;

Q_SIGNALS:
    // A combination of TChange flags.
    void changed(int what);

private:
    void SetProcessing(bool value);
    void SetStatus(const QString &text);
    void SetPage(TPage page);
    void PostReport(const TTimeTableRec &entry);
    void ShowReportText(const TTimeTableRec &entry);
    void StopRun();
    // The entry after the head belongs to an event appended with Shift.
    bool FollowedByAnotherEvent() const;
    void LoadEpicenterList();
    void Notify(int what) { Q_EMIT changed(what); }

    TEEWList FEEWList;
    TDateTime FFirstDate = 0.0;
    TDateTime FLastDate = 0.0;
    std::deque<TTimeTableRec> FTimeTableList;
    bool FProcessing = false;
    QString FLabelText;
    TMainListRec *FMainRec = nullptr;
    bool FLoaded = false;
    TDateTime FFreeTime = 0.0;
    int FCurrentReportNo = 0;
    TDateTime FNextReportTime = 0.0;
    TDateTime FNextPostTime = 0.0;
    std::shared_ptr<TTrainingQueue> FQueue;

    QTimer FTimer1;
    QTimer FTimer2;

    TDateTime FStartDate = 0.0;
    TDateTime FEndDate = 0.0;
    int FMagnitudeIndex = 5;
    int FShindoIndex = 0;
    QString FEpicenterText;
    int FEpicenterCode = 0;
    QString FEpicenterHint;
    std::vector<TEpicenterChoice> FEpicenters;
    TSortOrder FSortOrder = soTime;
    std::vector<TTrainingEventRow> FEventRows;
    std::vector<TTrainingReportRow> FReportRows;
    TPage FPage = tpList;
    QString FStatusText;
    QString FLabel10Text;
    QString FMemoText;
    bool FDetailsExpanded = false;
    bool FCancelVisible = false;
};

} // namespace tavrio
