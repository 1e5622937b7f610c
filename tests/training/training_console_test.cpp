// The training console on a manual clock: search, details, the run's timing, cancel,
// and the idle release.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <QTemporaryDir>

#include "common/geodesy.h"
#include "common/globals.h"
#include "common/number_format.h"
#include "monitor/map_positions.h"
#include "test_support.h"
#include "training/training_console.h"

using namespace tavrio;

namespace {

// The moment the manual clock starts at. A run moves the recorded origin to the time of the start,
// so a report recorded 52 s after its origin in 2017 is due at 09:00:52 here.
const TDateTime kStart = EncodeDateTime(2025, 3, 1, 9, 0, 0);

QStringList Lines(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out;
}

// Reports 52, 72, 92 and 97 s after the origin; then a one-report event 200 km deep,
// and events on the magnitude and intensity boundaries.
const QStringList kEvents = Lines({
    "2017/01/01-06:00:00,20170101060000,390,137.2,37.5,6.0,10km,1,4",
    "  >>>>,2017/01/01-06:00:52,1,137.2,37.5,5.5,10km,04,0",
    "  >>>>,2017/01/01-06:01:12,2,137.2,37.5,5.8,10km,5-,1",
    "  >>>>,2017/01/01-06:01:32,3,137.2,37.6,6.0,10km,5+,1",
    "  >>>>,2017/01/01-06:01:37,4,137.2,37.6,6.0,10km,5+,1",
    "2017/02/01-12:00:00,20170201120000,999,140.0,30.0,5.0,200km,0,1",
    "  >>>>,2017/02/01-12:00:20,1,140.0,30.0,5.0,200km,5-,0",
    "2017/03/01-00:00:00,20170301000000,100,141.3,43.2,4.9,30km,0,1",
    "  >>>>,2017/03/01-00:00:10,1,141.3,43.2,4.9,30km,03,0",
    "2017/03/31-23:59:59,20170331235959,850,128.8,26.2,5.1,10km,0,2",
    "  >>>>,2017/03/31-23:59:59,1,128.8,26.2,5.1,10km,5+,0",
    "  >>>>,2017/04/01-00:00:09,2,128.8,26.2,5.1,10km,04,0",
});

// Gives each test a new console holding the four events above, with the clock at kStart and the
// program folder in a temporary directory. Time moves only when a test sets it, and the tests call
// the timer handlers themselves, so a run of minutes is played back at once and with exact times.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = AppFolder;
        AppFolder = m_dir.path();
        AppClosing = false;
        EEWMode = false;
        // The clock and the other globals are set before the console is built, so it starts from
        // known values.
        UseManualClock(kStart);
        m_console = std::make_unique<TTrainingConsole>();
        ASSERT_TRUE(m_console->LoadList(kEvents));
    }
    void TearDown() override
    {
        // The console goes first, while the manual clock and the temporary folder are still in
        // place, so its destructor works on the test's own state.
        m_console.reset();
        EEWMode = false;
        UseSystemClock();
        AppFolder = m_saved;
    }

    TTrainingConsole &C() { return *m_console; }

    // Everything posted since the last call, oldest first.
    std::vector<std::unique_ptr<TEEWRec>> Posted()
    {
        std::vector<std::unique_ptr<TEEWRec>> out;
        // Pops until the queue is empty. Ticks leave their reports queued, so a test that cares
        // only about later ones calls this first and drops the result.
        while (auto rec = PopItem(TrainingQueue.get()))
            out.push_back(std::move(rec));
        return out;
    }

    // Sets the clock to `ms` after the start and runs one tick when the run's timer is on.
    void TickAt(qint64 ms)
    {
        // The clock is set even when the timer is off, so time can pass after a run has ended or
        // been cancelled without a tick being run.
        SetManualClock(IncMilliSecond(kStart, ms));
        if (C().Timer1Active())
            C().Timer1Timer();
    }

    // Shows the details of the event with this id and presses start.
    void StartEvent(const char *id, bool shift = false)
    {
        // Goes straight to PrepareDetails, not through a list click, because clicks are ignored
        // during a run unless Shift is held. That lets a test pick a second event and check the
        // start button's own rule.
        for (const auto &e : C().Events())
            if (e->ReportID == QLatin1String(id))
                C().PrepareDetails(e.get());
        // A failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_NE(C().MainRec(), nullptr);
        C().Button1Click(shift);
    }

    QString DebugLog() const
    {
        // Looks in the fixture's temporary folder, which AppFolder names during the test.
        return QString::fromUtf8(test::ReadFile(m_dir.filePath(QStringLiteral("TavrioDebug.log"))));
    }

    QTemporaryDir m_dir;
    QString m_saved;
    std::unique_ptr<TTrainingConsole> m_console;
};

TEST_F(ConsoleTest, LoadingSetsTheDateRangeAndTheStatus)
{
    EXPECT_TRUE(C().Loaded());
    // The list has twelve lines but four events: the ">>>>" lines are reports belonging to the
    // event line above them.
    EXPECT_EQ(C().StatusText(), QStringLiteral("読込件数: 4"));
    EXPECT_EQ(C().StartDate(), EncodeDateTime(2017, 1, 1));
    // The last event is at 23:59:59 on this day, yet the end date is held as midnight. The search
    // therefore has to count the end day in full, which the next test checks.
    EXPECT_EQ(C().EndDate(), EncodeDateTime(2017, 3, 31));
    EXPECT_EQ(C().MagnitudeIndex(), 5); // "5.0以上"
    EXPECT_EQ(C().ShindoIndex(), 0);
    EXPECT_EQ(C().EpicenterText(), QStringLiteral("指定なし"));
    ASSERT_EQ(C().EpicenterChoices().size(), 333u);
    EXPECT_EQ(C().EpicenterChoices()[0].Text, QStringLiteral("指定なし"));
    EXPECT_EQ(C().EpicenterChoices()[1].Text, QStringLiteral("石狩地方北部 : 100"));
}

TEST_F(ConsoleTest, SearchRowsAndBoundaries)
{
    // Magnitude "5.0以上": M5.0 in, M4.9 out; the last day's 23:59:59 event is in.
    C().Search();
    // Of the four events only 20170301000000 drops out, with its magnitude of 4.9 against the
    // limit of 5.0.
    ASSERT_EQ(C().EventRows().size(), 3u);
    EXPECT_EQ(C().StatusText(), QStringLiteral("検索結果: 3"));
    const TTrainingEventRow &first = C().EventRows()[0];
    EXPECT_EQ(first.Text, QStringLiteral("2017/01/01 06:00:00  石川県能登地方"));
    // The intensity comes from the last report: "5+" is shown as 5.0, and the event has four
    // reports.
    EXPECT_EQ(first.Detail, QStringLiteral("M6.0  深さ:10km  最大震度:5.0  報数:4"));
    EXPECT_TRUE(first.Red);
    EXPECT_EQ(C().EventRows()[1].Event->ReportID, QStringLiteral("20170201120000"));
    EXPECT_FALSE(C().EventRows()[1].Red);
    EXPECT_EQ(C().EventRows()[2].Event->ReportID, QStringLiteral("20170331235959"));

    struct Case {
        const char *name;
        int magnitude;
        int shindo;
        std::vector<QString> ids;
    };
    // Index 0 switches a filter off. Intensity 4 keeps the last reports "5+", "5-" and "04" and
    // drops "03". With magnitude 4 and intensity 3 all four events pass, M4.9 with "03" among
    // them, and index 6 keeps the event of exactly M6.0, so the limits are inclusive.
    const Case cases[] = {
        // Intensity "5.0以上": the last report's "5+" is in, "5-" (4.5) out, and an event
        // whose largest report was "5+" but whose last was "04" is out too.
        {"intensity_5", 0, 5, {QStringLiteral("20170101060000")}},
        {"intensity_4", 0, 4,
            {QStringLiteral("20170101060000"), QStringLiteral("20170201120000"),
                QStringLiteral("20170331235959")}},
        {"magnitude_4_and_intensity_3", 4, 3,
            {QStringLiteral("20170101060000"), QStringLiteral("20170201120000"),
                QStringLiteral("20170301000000"), QStringLiteral("20170331235959")}},
        {"magnitude_6", 6, 0, {QStringLiteral("20170101060000")}},
    };
    for (const Case &c : cases) {
        // Names the case in any failure message, since all cases share the same expectation.
        SCOPED_TRACE(c.name);
        C().SetMagnitudeIndex(c.magnitude);
        C().SetShindoIndex(c.shindo);
        C().Search();
        std::vector<QString> ids;
        for (const auto &row : C().EventRows())
            ids.push_back(row.Event->ReportID);
        EXPECT_EQ(ids, c.ids);
    }

    // The period: a start date after the first event leaves it out.
    C().SetMagnitudeIndex(5);
    C().SetShindoIndex(0);
    C().SetStartDate(EncodeDateTime(2017, 1, 2, 12, 0, 0));
    // The end is given as midnight of 1 February, and the event at 12:00 that day is still found.
    C().SetEndDate(EncodeDateTime(2017, 2, 1));
    C().Search();
    ASSERT_EQ(C().EventRows().size(), 1u);
    EXPECT_EQ(C().EventRows()[0].Event->ReportID, QStringLiteral("20170201120000"));
}

TEST_F(ConsoleTest, NothingChosenLeavesTheListUntilAnEpicentreIsChosen)
{
    C().Search();
    ASSERT_EQ(C().EventRows().size(), 3u);
    C().SetMagnitudeIndex(0);
    C().SetShindoIndex(0);
    C().Search(); // all three at "指定なし": nothing changes
    // The rows are those of the earlier search at "5.0以上", still in place.
    EXPECT_EQ(C().EventRows().size(), 3u);
    EXPECT_EQ(C().StatusText(), QStringLiteral("検索結果: 3"));

    C().ShowEpicenterPage();
    EXPECT_EQ(C().Page(), TTrainingConsole::tpEpicenter);
    EXPECT_TRUE(C().StatusText().isEmpty());
    C().ChooseEpicenter(-1); // nothing selected
    EXPECT_EQ(C().Page(), TTrainingConsole::tpEpicenter);
    C().ChooseEpicenter(0); // "指定なし"
    EXPECT_EQ(C().Page(), TTrainingConsole::tpList);
    // After loading the text was "指定なし", and choosing that row empties it. This is what lets the
    // search below run with no filter set, where the same search did nothing before.
    EXPECT_TRUE(C().EpicenterText().isEmpty());
    EXPECT_EQ(C().EpicenterCode(), 0);
    C().Search(); // every event of the period
    EXPECT_EQ(C().EventRows().size(), 4u);

    // Choosing a region narrows to it.
    int row = -1;
    // The region is looked up by its code, because row numbers and codes differ. If it were
    // missing, the row would stay at -1, the choice would be ignored and the checks below would
    // fail.
    for (size_t i = 0; i < C().EpicenterChoices().size(); ++i)
        if (C().EpicenterChoices()[i].Code == 850)
            row = static_cast<int>(i);
    C().ChooseEpicenter(row);
    EXPECT_EQ(C().EpicenterText(), QStringLiteral("沖縄本島近海"));
    EXPECT_EQ(C().EpicenterHint(), QStringLiteral("850"));
    C().Search();
    ASSERT_EQ(C().EventRows().size(), 1u);
    EXPECT_EQ(C().EventRows()[0].Event->EpicenterCode, 850);
}

TEST_F(ConsoleTest, SortOrders)
{
    C().SetMagnitudeIndex(0);
    // Picking "指定なし" on the epicentre page is needed here: with magnitude and intensity both
    // unset, a search would otherwise leave the list as it was.
    C().ShowEpicenterPage();
    C().ChooseEpicenter(0);
    C().Search();
    auto ids = [&] {
        std::vector<std::string> out;
        // The first eight characters of an id are the date, enough to tell the four events apart.
        for (const auto &row : C().EventRows())
            out.push_back(row.Event->ReportID.left(8).toStdString());
        return out;
    };
    using V = std::vector<std::string>;
    // The list starts in order of time. The later orders are set without another search, so
    // changing the order rearranges the rows already found.
    EXPECT_EQ(ids(), (V{"20170101", "20170201", "20170301", "20170331"}));
    C().SetSortOrder(TTrainingConsole::soMagnitude);
    // Largest magnitude first: 6.0, 5.1, 5.0, 4.9.
    EXPECT_EQ(ids(), (V{"20170101", "20170331", "20170201", "20170301"}));
    C().SetSortOrder(TTrainingConsole::soShindo);
    // Strongest last report first: "5+", "5-", "04", "03". The event of 31 March reached "5+" in
    // its first report but counts by its last, "04", so it comes third.
    EXPECT_EQ(ids(), (V{"20170101", "20170201", "20170331", "20170301"}));
    C().SetSortOrder(TTrainingConsole::soEpicenter);
    // By epicentre code, lowest first: 100, 390, 850, 999.
    EXPECT_EQ(ids(), (V{"20170301", "20170101", "20170331", "20170201"}));
}

TEST_F(ConsoleTest, DetailsOfAnEvent)
{
    C().Search();
    C().ListView1ItemClick(0, true, false);
    EXPECT_EQ(C().Page(), TTrainingConsole::tpDetails);
    EXPECT_EQ(
        C().Label10Text(), QStringLiteral("発生時刻: 2017/01/01 06:00:00  震央: 石川県能登地方"));
    ASSERT_EQ(C().ReportRows().size(), 4u);
    EXPECT_EQ(C().ReportRows()[0].Text, QStringLiteral("発報:06:00:52 震源:137.2 37.5 深さ:10km"));
    EXPECT_EQ(C().ReportRows()[0].Detail, QStringLiteral("規模:5.5 最大震度:04"));
    // The line of report 1 ends in 0 and that of report 2 in 1, and the alert marks agree with
    // them.
    EXPECT_FALSE(C().ReportRows()[0].Alert);
    EXPECT_TRUE(C().ReportRows()[1].Alert);
    EXPECT_EQ(C().ReportRows()[3].ReportNo, 4);
    EXPECT_NE(SojihyoList, nullptr); // a click loads the travel times
}

TEST_F(ConsoleTest, RunTimingFollowsTheRecordedDelays)
{
    StartEvent("20170101060000");
    EXPECT_TRUE(C().Processing());
    EXPECT_TRUE(C().CancelVisible());
    EXPECT_EQ(C().Page(), TTrainingConsole::tpList);
    EXPECT_EQ(C().StatusText(), QStringLiteral("訓練報の処理中"));
    ASSERT_EQ(C().TimeTable().size(), 4u);
    EXPECT_EQ(C().TimeTable()[0].ReportID, QStringLiteral("20170101060000"));

    // Which report was posted on each tick, by time in ms after the start.
    std::map<qint64, int> posted;
    qint64 endedAt = -1;
    // Steps of 100 ms take in the tick just before and the tick at each change. The bound of 170 s
    // lies past the expected end, so a run that fails to stop leaves endedAt at -1 and the test
    // fails instead of looping on.
    for (qint64 ms = 0; ms <= 170000 && endedAt < 0; ms += 100) {
        TickAt(ms);
        // The queue is emptied after each tick, so a report found here was posted by this tick.
        auto recs = Posted();
        ASSERT_LE(recs.size(), 1u) << ms;
        if (!recs.empty())
            posted[ms] = recs[0]->ReportNo;
        if (!C().Timer1Active())
            endedAt = ms;
    }
    // Gives 0 for a tick without a post, as report numbers start at 1. The count comes first
    // because operator[] would insert a missing time and spoil the size check below.
    auto at = [&](qint64 ms) { return posted.count(ms) ? posted[ms] : 0; };
    EXPECT_EQ(at(51900), 0);
    // A report is posted from its own delay until the next one is due: report 1 from 52.0 s to
    // 71.9 s, report 2 from 72.0 s to 91.9 s.
    EXPECT_EQ(at(52000), 1);
    EXPECT_EQ(at(71900), 1);
    EXPECT_EQ(at(72000), 2);
    EXPECT_EQ(at(91900), 2);
    EXPECT_EQ(at(92000), 3);
    EXPECT_EQ(at(96900), 3);
    EXPECT_EQ(at(97000), 4);
    EXPECT_EQ(at(156900), 4); // the final report stays current and posted
    // The final report came at 97 s and stays current for 60 s, so the run ends at 157 s, and that
    // last tick posts nothing.
    EXPECT_EQ(endedAt, 157000);
    EXPECT_EQ(at(157000), 0);
    // Posted on every tick in between.
    EXPECT_EQ(posted.size(), static_cast<size_t>((157000 - 52000) / 100));
    EXPECT_FALSE(C().Processing());
    EXPECT_EQ(C().StatusText(), QStringLiteral("読込件数: 4")); // the saved text is back
    EXPECT_TRUE(C().CancelVisible()); // stays until pressed
    EXPECT_EQ(C().TimeTable().size(), 1u); // the final entry stays behind
    C().CancelButtonClick();
    EXPECT_FALSE(C().CancelVisible());
    EXPECT_TRUE(Posted().empty()); // nothing to cancel any more
}

TEST_F(ConsoleTest, APostedReport)
{
    StartEvent("20170101060000");
    // Nothing is taken from the queue on the way, so it holds one post for each tick from 52.0 s
    // to 60.0 s. Posts come out oldest first, which makes the last of them the one of 60 s.
    for (qint64 ms = 0; ms <= 60000; ms += 100)
        TickAt(ms);
    auto recs = Posted();
    ASSERT_FALSE(recs.empty());
    const TEEWRec &r = *recs.back(); // posted at 60 s, report 1 current
    EXPECT_EQ(r.ReportID, QStringLiteral("20170101060000"));
    EXPECT_FALSE(r.IsCancel);
    EXPECT_FALSE(r.IsFinal);
    EXPECT_TRUE(r.IsTraining);
    EXPECT_FALSE(r.IsAlert);
    EXPECT_EQ(r.ReportNo, 1);
    // The origin is the start of the run, not the recorded time in 2017, while the report keeps
    // its recorded delay of 52 s after it.
    EXPECT_EQ(r.OriginTime, kStart);
    EXPECT_EQ(MilliSecondsBetween(kStart, r.ReportTime), 52000);
    EXPECT_FLOAT_EQ(r.Magnitude, 5.5f);
    EXPECT_EQ(r.EpicenterCode, 390);
    EXPECT_EQ(r.EpicenterName, QStringLiteral("石川県能登地方"));
    // X holds the longitude and Y the latitude, in the order of the event lines.
    EXPECT_EQ(r.Epicenter, (TPointF{137.2f, 37.5f}));
    EXPECT_EQ(r.EpicenterXY, LatLonToMapXY({137.2f, 37.5f}));
    EXPECT_EQ(r.Depth, QStringLiteral("10km"));
    EXPECT_EQ(r.DepthInt, 10);
    EXPECT_EQ(r.MaxShindo, QStringLiteral("04"));
    EXPECT_FLOAT_EQ(r.MaxShindoSingle, 4.0f);
    float p = 0, s = 0;
    // The waves are measured from the origin, not from the report: 60 s have passed since the
    // origin, though the report is only 8 s old. The test makes the same call as a reference, so
    // the radii can be compared exactly.
    ASSERT_TRUE(EEWSecToDistance(SojihyoList.get(), 60.0f, 10, p, s));
    EXPECT_EQ(r.PWaveRadius, p);
    EXPECT_EQ(r.SWaveRadius, s);
    EXPECT_GT(r.PWaveRadius, r.SWaveRadius);
    EXPECT_EQ(r.PWaveRadiusInMap, static_cast<float>(KmToMapPixels(r.Epicenter, p)));
    EXPECT_EQ(r.SWaveRadiusInMap, static_cast<float>(KmToMapPixels(r.Epicenter, s)));
    EXPECT_EQ(r.ArrivalTime, 0.0);
    EXPECT_FALSE(r.IsNewReport);
}

TEST_F(ConsoleTest, RadiiAreZeroBeforeTheWavesSurfaceAndBelow150Km)
{
    const TEEWList &events = C().Events();
    // No event is opened or started in this test, so it loads the travel times itself.
    LoadSojihyo();
    TTimeTableRec entry;
    entry.OriginTime = kStart;
    entry.ReportTime = kStart;
    entry.ReportID = QStringLiteral("X");
    entry.ReportRec = events[0]->GetReport(0); // 10 km deep
    // One second after the origin the waves from 10 km down have not reached the surface, so there
    // is no circle to draw yet.
    auto early = TTrainingConsole::BuildReport(entry, IncSecond(kStart, 1));
    EXPECT_EQ(early->PWaveRadius, 0.0f);
    EXPECT_EQ(early->SWaveRadius, 0.0f);
    EXPECT_EQ(early->SWaveRadiusInMap, 0.0f);

    entry.ReportRec = events[1]->GetReport(0); // 200 km deep
    // After 60 s waves from 200 km down have had time to surface, so the zero radii here come from
    // the depth limit and not from the time.
    auto deep = TTrainingConsole::BuildReport(entry, IncSecond(kStart, 60));
    EXPECT_EQ(deep->PWaveRadius, 0.0f);
    EXPECT_EQ(deep->SWaveRadius, 0.0f);
    EXPECT_TRUE(deep->IsFinal); // a single-report event
}

TEST_F(ConsoleTest, ASingleReportIsCurrentForAMinute)
{
    StartEvent("20170201120000");
    qint64 first = -1, last = -1, endedAt = -1;
    for (qint64 ms = 0; ms <= 90000 && endedAt < 0; ms += 100) {
        TickAt(ms);
        if (!Posted().empty()) {
            if (first < 0)
                first = ms;
            last = ms;
        }
        if (!C().Timer1Active())
            endedAt = ms;
    }
    // The report is due 20 s after the origin and stays current for 60 s: posts run from 20.0 s to
    // 79.9 s, and the tick at 80 s ends the run without one.
    EXPECT_EQ(first, 20000);
    EXPECT_EQ(last, 79900);
    EXPECT_EQ(endedAt, 80000);
}

TEST_F(ConsoleTest, DetailsPaneShowsTheCurrentReport)
{
    C().SetDetailsExpanded(true);
    StartEvent("20170101060000");
    // A single tick straight at 52 s is enough for report 1 to become current, with none of the
    // earlier ticks run.
    TickAt(52000);
    // The pane writes the epicentre latitude first, while the point is built longitude first. The
    // radii are left out of this text and checked further down against the travel times.
    const QString want = QStringList{
        QStringLiteral("Final:0"),
        QStringLiteral("Alert:0"),
        QStringLiteral("ReportNo:1"),
        QStringLiteral("ReportTime:2025-03-01 09:00:52"),
        QStringLiteral("OriginTime:2025-03-01 09:00:00"),
        QStringLiteral("Magnitude:5.5"),
        QStringLiteral("EpicenterCode:390"),
        QStringLiteral("EpicenterName:石川県能登地方"),
        QStringLiteral("Epicenter:37.5N 137.2E,EpicenterXY:")
            + QString::number(LatLonToMapXY({137.2f, 37.5f}).X) + u'-'
            + QString::number(LatLonToMapXY({137.2f, 37.5f}).Y),
        QStringLiteral("Depth:10km"),
        QStringLiteral("DepthInt:10"),
        QStringLiteral("MaxShindo:04"),
    }.join(QStringLiteral("\r\n"));
    EXPECT_TRUE(C().MemoText().startsWith(want + QStringLiteral("\r\nPWaveRadius:")))
        << C().MemoText().toStdString();
    float p = 0, s = 0;
    // 52 s is the time since the origin at the tick above, and 10 is the depth in km.
    EEWSecToDistance(SojihyoList.get(), 52.0f, 10, p, s);
    EXPECT_TRUE(C().MemoText().endsWith(QStringLiteral("PWaveRadius:") + FormatFixed(p, 7, 3)
        + QStringLiteral("\r\nSWaveRadius:") + FormatFixed(s, 7, 3)));
    EXPECT_EQ(FormatFixed(p, 7, 3).section(u'.', 1).size(), 3);
}

TEST_F(ConsoleTest, CancelBeforeTheFirstReportPostsNothing)
{
    StartEvent("20170101060000");
    // Stops at 10 s, well before the first report at 52 s, so no report has gone out that a cancel
    // would have to take back.
    for (qint64 ms = 0; ms <= 10000; ms += 100)
        TickAt(ms);
    C().CancelButtonClick();
    EXPECT_FALSE(C().Processing());
    EXPECT_FALSE(C().Timer1Active());
    EXPECT_FALSE(C().CancelVisible());
    EXPECT_TRUE(C().TimeTable().empty());
    EXPECT_TRUE(Posted().empty());
    // The clock passes the time of the first report, but the timer is off, so TickAt runs no tick
    // and the cancelled run stays silent.
    TickAt(60000);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(ConsoleTest, CancelAfterTheFirstReportPostsOneCancel)
{
    StartEvent("20170101060000");
    for (qint64 ms = 0; ms <= 75000; ms += 100)
        TickAt(ms);
    // Removes the posts of reports 1 and 2, so that what is found after the click can only come
    // from the cancel.
    Posted();
    C().CancelButtonClick();
    auto recs = Posted();
    ASSERT_EQ(recs.size(), 1u);
    const TEEWRec &r = *recs[0];
    EXPECT_TRUE(r.IsCancel);
    EXPECT_TRUE(r.IsFinal);
    EXPECT_FALSE(r.IsTraining); // the monitor marks it when it takes it
    EXPECT_EQ(r.ReportID, QStringLiteral("20170101060000"));
    EXPECT_EQ(r.ReportNo, 2); // the head at 75 s
    // A cancel names its event by id and report number alone; place, size and intensity are all
    // empty or zero.
    EXPECT_TRUE(r.EpicenterName.isEmpty());
    EXPECT_EQ(r.EpicenterCode, 0);
    EXPECT_EQ(r.Epicenter, TPointF{});
    EXPECT_EQ(r.Magnitude, 0.0f);
    EXPECT_EQ(r.Depth, QStringLiteral("0"));
    EXPECT_EQ(r.MaxShindo, QStringLiteral("0"));
    EXPECT_EQ(r.MaxShindoSingle, 0.0f);
    EXPECT_EQ(r.PWaveRadius, 0.0f);
    EXPECT_FALSE(C().Processing());
    EXPECT_TRUE(C().TimeTable().empty());
    EXPECT_EQ(C().StatusText(), QStringLiteral("読込件数: 4"));
}

TEST_F(ConsoleTest, StartIsRefusedDuringAWarningAndWhileRunningWithoutShift)
{
    // With a real warning on, the start does nothing: the table stays empty and the page stays on
    // the details that StartEvent has just opened.
    EEWMode = true;
    StartEvent("20170101060000");
    EXPECT_FALSE(C().Processing());
    EXPECT_TRUE(C().TimeTable().empty());
    EXPECT_EQ(C().Page(), TTrainingConsole::tpDetails); // nothing happened at all

    EEWMode = false;
    StartEvent("20170101060000");
    ASSERT_TRUE(C().Processing());
    StartEvent("20170201120000");
    // Without Shift the second start is refused, so the table still holds the four reports of the
    // first event.
    EXPECT_EQ(C().TimeTable().size(), 4u);
    StartEvent("20170201120000", true); // Shift appends
    ASSERT_EQ(C().TimeTable().size(), 5u);
    EXPECT_EQ(C().TimeTable()[4].ReportID, QStringLiteral("20170201120000"));
    // The clock has not moved since kStart, so the appended report is due at its own delay of 20
    // s, not after the last report of the first event.
    EXPECT_EQ(MilliSecondsBetween(kStart, C().TimeTable()[4].ReportTime), 20000);
}

// What was posted on each tick of a stretch of the run: "<event id>/<report number>" by
// time in ms after the start, and when the run ended (-1: still going).
struct TPostings {
    std::map<qint64, QString> At;
    qint64 EndedAt = -1;
    QString Of(qint64 ms) const
    {
        const auto it = At.find(ms);
        // An empty string means that nothing was posted on that tick. The lookup does not insert,
        // so asking changes nothing.
        return it == At.end() ? QString() : it->second;
    }
};

TEST_F(ConsoleTest, ShiftAppendedEventPlaysAfterTheFirst)
{
    // The 52/72/92/97 s event, then at 100 s (its final report current) the single-report
    // event (20 s after its origin) appended with Shift.
    auto run = [&](qint64 appendAt, qint64 until) {
        TPostings p;
        StartEvent("20170101060000");
        for (qint64 ms = 0; ms <= until && p.EndedAt < 0; ms += 100) {
            if (ms == appendAt) {
                // The clock has to stand at the moment of appending before the start, because the
                // new event's times count from there: appended at 100 s with a delay of 20 s, it
                // is due at 120 s.
                SetManualClock(IncMilliSecond(kStart, ms));
                StartEvent("20170201120000", true);
                // By then reports 1 to 3 have left the table, so it holds the first event's final
                // report and the one appended. EXPECT is used here because ASSERT does not compile
                // in a function that returns a value.
                EXPECT_EQ(C().TimeTable().size(), 2u) << "the first event's final report stays";
            }
            TickAt(ms);
            auto recs = Posted();
            EXPECT_LE(recs.size(), 1u) << ms;
            if (!recs.empty())
                p.At[ms] = recs[0]->ReportID + u'/' + QString::number(recs[0]->ReportNo);
            if (!C().Timer1Active())
                p.EndedAt = ms;
        }
        return p;
    };
    const QString a4 = QStringLiteral("20170101060000/4");
    const QString b1 = QStringLiteral("20170201120000/1");

    // Appended while the first event still runs: its final report gives way at 120 s.
    TPostings p = run(100000, 300000);
    EXPECT_EQ(p.Of(52000), QStringLiteral("20170101060000/1"));
    EXPECT_EQ(p.Of(97000), a4);
    EXPECT_EQ(p.Of(119900), a4);
    EXPECT_EQ(p.Of(120000), b1);
    EXPECT_EQ(p.Of(179900), b1);
    // Due at 120 s and current for 60 s, the appended report ends the run at 180 s.
    EXPECT_EQ(p.EndedAt, 180000);
    EXPECT_FALSE(C().Processing());
    EXPECT_EQ(C().TimeTable().size(), 1u);
    EXPECT_EQ(C().TimeTable()[0].ReportID, QStringLiteral("20170201120000"));

    // Appended at 150 s, due at 170 s: the first event's final report is done at 157 s,
    // nothing goes out until the appended event is due, and the run does not end between.
    SetManualClock(kStart);
    p = run(150000, 300000);
    EXPECT_EQ(p.Of(156900), a4);
    EXPECT_EQ(p.Of(157000), QString());
    EXPECT_EQ(p.Of(169900), QString());
    EXPECT_EQ(p.Of(170000), b1);
    EXPECT_EQ(p.Of(229900), b1);
    // Due at 170 s and current for 60 s. The timer has to stay on through the silent stretch from
    // 157 s to 170 s, or the appended event would never be posted.
    EXPECT_EQ(p.EndedAt, 230000);
}

TEST_F(ConsoleTest, ShiftStartAfterARunEndedByItselfIsANewRun)
{
    StartEvent("20170101060000");
    qint64 ms = 0;
    // Stops as soon as the timer goes off, which leaves the run ended by itself and not by a
    // cancel.
    for (; ms <= 170000 && C().Timer1Active(); ms += 100)
        TickAt(ms);
    ASSERT_FALSE(C().Processing());
    ASSERT_EQ(C().TimeTable().size(), 1u); // the final entry stays behind
    Posted();

    SetManualClock(IncSecond(kStart, 200));
    StartEvent("20170201120000", true);
    ASSERT_TRUE(C().Processing());
    // Shift appends only to a run in progress. Here none is on, so the entry left behind is
    // replaced and the table holds the new event alone.
    ASSERT_EQ(C().TimeTable().size(), 1u);
    EXPECT_EQ(C().TimeTable()[0].ReportID, QStringLiteral("20170201120000"));
    std::map<qint64, int> posted;
    qint64 endedAt = -1;
    for (ms = 200000; ms <= 300000 && endedAt < 0; ms += 100) {
        TickAt(ms);
        if (!Posted().empty())
            posted[ms] = 1;
        if (!C().Timer1Active())
            endedAt = ms;
    }
    EXPECT_EQ(posted.count(219900), 0u);
    // Started at 200 s with a delay of 20 s, the report goes out from 220 s and ends the run 60 s
    // later, at 280 s.
    EXPECT_EQ(posted.count(220000), 1u);
    EXPECT_EQ(posted.count(279900), 1u);
    EXPECT_EQ(endedAt, 280000);
}

TEST_F(ConsoleTest, ClicksAreIgnoredDuringARunUnlessShiftIsHeld)
{
    C().Search();
    StartEvent("20170101060000");
    // The last argument stands for Shift. Without it the click leaves the page on the list, where
    // starting the run had put it; with it, the details of row 1 open although the run goes on.
    C().ListView1ItemClick(1, true, false);
    EXPECT_EQ(C().Page(), TTrainingConsole::tpList);
    C().ListView1ItemClick(1, true, true);
    EXPECT_EQ(C().Page(), TTrainingConsole::tpDetails);
    EXPECT_EQ(C().MainRec()->ReportID, QStringLiteral("20170201120000"));
}

TEST_F(ConsoleTest, IdleReleaseFreesTheEventsAfterFourMinutes)
{
    C().Search();
    C().SetFreeTimer();
    EXPECT_TRUE(C().Timer2Active());
    SetManualClock(IncSecond(kStart, 240));
    C().Timer2Timer();
    // The release needs more than 240 s: at exactly four minutes the events stay, and one second
    // later they go.
    EXPECT_TRUE(C().Loaded()); // not yet past
    SetManualClock(IncSecond(kStart, 241));
    C().Timer2Timer();
    EXPECT_FALSE(C().Loaded());
    EXPECT_EQ(C().EventCount(), 0);
    EXPECT_TRUE(C().EventRows().empty());
    EXPECT_FALSE(C().Timer2Active());
    EXPECT_EQ(C().FreeTime(), 0.0);
    EXPECT_TRUE(DebugLog().contains(QStringLiteral("TTrainingForm - freed memory")));
}

TEST_F(ConsoleTest, ComingBackDisarmsTheReleaseAndAnEndedRunDoesNotHoldIt)
{
    C().Search();
    // Disarming a timer that was not armed has to be harmless too, so this comes before the first
    // arming.
    C().ResetFreeTimer();
    C().SetFreeTimer();
    C().ResetFreeTimer(); // the page was entered again
    EXPECT_FALSE(C().Timer2Active());
    EXPECT_EQ(C().FreeTime(), 0.0);

    // A run that ended by itself leaves its final entry behind; the release still
    // happens on time and takes that entry with the events.
    StartEvent("20170101060000");
    C().SetFreeTimer();
    for (qint64 ms = 0; ms <= 250000; ms += 100) {
        TickAt(ms);
        // The release timer is played once a second next to the 100 ms run timer. The run ends at
        // 157 s, and the release comes at 241 s, the first whole second past four minutes.
        if (ms % 1000 == 0 && C().Timer2Active())
            C().Timer2Timer();
    }
    EXPECT_FALSE(C().Loaded());
    EXPECT_TRUE(C().TimeTable().empty());
    EXPECT_EQ(C().MainRec(), nullptr);
}

TEST_F(ConsoleTest, ARunLongerThanTheIdleTimeDefersTheRelease)
{
    C().Search();
    StartEvent("20170101060000");
    C().SetFreeTimer();
    // The clock jumps past the release time while the run is still going.
    SetManualClock(IncSecond(kStart, 300));
    C().Timer2Timer();
    // The run's own timer has not ticked since the jump, so the run still counts as going on. The
    // release waits and its timer stays on to try again.
    EXPECT_TRUE(C().Loaded());
    EXPECT_TRUE(C().Timer2Active());
    TickAt(300000); // the run notices its end
    EXPECT_FALSE(C().Processing());
    // Once the tick above has ended the run, the next try frees the events and the entry the run
    // left behind.
    C().Timer2Timer();
    EXPECT_FALSE(C().Loaded());
    EXPECT_TRUE(C().TimeTable().empty());
}

TEST_F(ConsoleTest, DiscardDuringARunCancelsItFirst)
{
    StartEvent("20170101060000");
    // Runs to 53 s, past the first report at 52 s, because a run cancelled before that posts
    // nothing.
    for (qint64 ms = 0; ms <= 53000; ms += 100)
        TickAt(ms);
    // Clears the reports posted so far, which leaves the cancel sent by the discard as the only
    // item.
    Posted();
    C().Discard();
    auto recs = Posted();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_TRUE(recs[0]->IsCancel);
    EXPECT_FALSE(C().Processing());
    EXPECT_EQ(C().MainRec(), nullptr);
    EXPECT_TRUE(C().ReportRows().empty());
    C().Button1Click(false); // nothing left to start
    EXPECT_FALSE(C().Processing());
}

TEST_F(ConsoleTest, DestructionEmptiesTheQueue)
{
    StartEvent("20170101060000");
    // One tick at 52 s posts one report, which is left in the queue on purpose.
    TickAt(52000);
    ASSERT_EQ(ItemCount(TrainingQueue.get()), 1);
    // Destroys the console within the test to see what it leaves behind. TearDown resets the
    // pointer again, which does nothing on an empty one.
    m_console.reset();
    EXPECT_EQ(ItemCount(TrainingQueue.get()), 0);
    // The travel times loaded for the run are released together with the console.
    EXPECT_EQ(SojihyoList, nullptr);
}

} // namespace
