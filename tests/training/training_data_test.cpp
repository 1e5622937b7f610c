// Reading the recorded warnings and the travel-time table, and the distance lookup.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "common/globals.h"
#include "test_support.h"
#include "training/training_data.h"

using namespace tavrio;

namespace {

// Error lines land in a temporary program folder so each test sees only its own.
class TrainingDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // AppFolder is shared by the whole process, so it is put back in TearDown; otherwise a
        // later test would write into a folder that is deleted together with this fixture.
        m_saved = AppFolder;
        AppFolder = m_dir.path();
    }
    void TearDown() override { AppFolder = m_saved; }
    QString ErrorLog() const
    {
        return QString::fromUtf8(test::ReadFile(m_dir.filePath(QStringLiteral("TavrioError.log"))));
    }

    // Each test gets a new fixture object and so a new empty folder, removed when the fixture is
    // destroyed, after TearDown has run.
    QTemporaryDir m_dir;
    QString m_saved;
};

// Reads the table compiled into the program as a Qt resource. The open is checked with EXPECT
// because ASSERT needs a function that returns void, so a failed open is reported and the reading
// still goes on.
TSojihyoList BuiltInTable()
{
    QFile file(QStringLiteral(":/SOJIHYODATA"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return ReadSojihyo(file.readAll());
}

TEST_F(TrainingDataTest, TravelTimeTableReadsAsSecondsAndKilometres)
{
    const TSojihyoList rows = BuiltInTable();
    // ASSERT, since the indexing below relies on the rows being there.
    ASSERT_EQ(rows.size(), 236u);
    EXPECT_EQ(rows[0].Distance, 0);
    // Rows go by distance and columns by depth in steps of 10 km. At distance 0 the wave travels
    // straight up, so P[1] is the time from 10 km down and S[15] the time from 150 km down.
    EXPECT_FLOAT_EQ(rows[0].P[1], 1.773f);
    EXPECT_FLOAT_EQ(rows[0].S[15], 35.493f);
    EXPECT_EQ(rows[1].Distance, 2);
    EXPECT_FLOAT_EQ(rows[1].P[0], 0.416f);
    EXPECT_EQ(rows.back().Distance, 2000);
    EXPECT_FLOAT_EQ(rows.back().S[10], 438.997f);
    EXPECT_TRUE(ErrorLog().isEmpty());
}

TEST_F(TrainingDataTest, TravelTimeTableCutInsideARowKeepsTheWholeRows)
{
    QFile file(QStringLiteral(":/SOJIHYODATA"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 2 * 132 + 50 = 314 bytes: two whole rows of 132 bytes and 50 bytes of a third, which must be
    // dropped and logged without losing the first two.
    const QByteArray bytes = file.readAll().left(2 * 132 + 50);
    const TSojihyoList rows = ReadSojihyo(bytes);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(ErrorLog().contains(QStringLiteral("TTrainingForm.LoadSojihyo:")))
        << ErrorLog().toStdString();
}

TEST_F(TrainingDataTest, LoadAndClearTheProgramWideTable)
{
    // The table is a global that an earlier test may have left loaded, so the test starts by
    // emptying it.
    ClearSojihyo();
    ASSERT_EQ(SojihyoList, nullptr);
    LoadSojihyo();
    ASSERT_NE(SojihyoList, nullptr);
    EXPECT_EQ(SojihyoList->size(), 236u);
    ClearSojihyo();
    EXPECT_EQ(SojihyoList, nullptr);
}

// One lookup: time since the origin and depth in km go in, the reach of both waves comes out. When
// ok is false, p and s are placeholders and are not compared.
struct DistanceCase {
    const char *name;
    float seconds;
    int depth;
    bool ok;
    float p; // expected P distance, km (checked when ok)
    float s;
};

// Distances to the kilometre: the recorded examples say "about".
const DistanceCase kDistanceCases[] = {
    {"ten_seconds_ten_km", 10.0f, 10, true, 57.0f, 32.0f},
    {"five_seconds_surface", 5.0f, 0, true, 26.0f, 15.0f},
    {"thirty_seconds_forty_km", 30.0f, 40, true, 204.0f, 108.0f},
    {"four_seconds_ten_km", 4.0f, 10, true, 20.0f, 9.0f},
    {"beyond_the_table_at_the_surface", 260.0f, 0, true, 2191.0f, 1104.0f},
    {"two_seconds_s_not_yet_up", 2.0f, 10, false, 0, 0},
    {"beyond_the_table_in_depth", 260.0f, 10, false, 0, 0},
};

TEST(EEWSecToDistance, ReproducesTheRecordedExamples)
{
    const TSojihyoList table = BuiltInTable();
    for (const DistanceCase &c : kDistanceCases) {
        SCOPED_TRACE(c.name);
        // Starts at -1, a value no expected distance is near, so an output left unwritten fails
        // the comparison.
        float p = -1, s = -1;
        // The last row is 2000 km, yet 260 s at the surface must still succeed with a P distance
        // of 2191 km, continued past the table. The same time from 10 km down must fail.
        EXPECT_EQ(EEWSecToDistance(&table, c.seconds, c.depth, p, s), c.ok);
        if (c.ok) {
            EXPECT_NEAR(p, c.p, 1.0f);
            EXPECT_NEAR(s, c.s, 1.0f);
        }
    }
}

TEST(EEWSecToDistance, SWaveBeforeTheSurfaceIsNegative)
{
    const TSojihyoList table = BuiltInTable();
    float p = 0, s = 0;
    // From 10 km down P needs 1.773 s to surface, so at 2 s it is up while S is not. The result is
    // false but s is still written, so false does not imply zeroed outputs.
    EXPECT_FALSE(EEWSecToDistance(&table, 2.0f, 10, p, s));
    EXPECT_LT(s, 0.0f); // extrapolated backwards: the wave has not reached the surface
}

TEST(EEWSecToDistance, DepthLimitsAndColumns)
{
    const TSojihyoList table = BuiltInTable();
    float p = -1, s = -1;
    // 151 km is just past the deepest column. Unlike the too-early S wave, a depth out of range
    // sets both outputs to 0, replacing the -1.
    EXPECT_FALSE(EEWSecToDistance(&table, 60.0f, 151, p, s));
    EXPECT_EQ(p, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_FALSE(EEWSecToDistance(&table, 60.0f, -5, p, s));
    EXPECT_EQ(p, 0.0f);

    // 150 km uses the last column: 60 s reaches further than at 140 km.
    float p150 = 0, s150 = 0, p140 = 0, s140 = 0, p149 = 0, s149 = 0;
    ASSERT_TRUE(EEWSecToDistance(&table, 60.0f, 150, p150, s150));
    ASSERT_TRUE(EEWSecToDistance(&table, 60.0f, 140, p140, s140));
    ASSERT_TRUE(EEWSecToDistance(&table, 60.0f, 149, p149, s149));
    // The column is picked by whole tens of kilometres with no blending between depths: 149 falls
    // back to the 140 column, 150 moves on to the next.
    EXPECT_NE(p150, p140);
    EXPECT_EQ(p149, p140); // 140..149 km share a column
    EXPECT_EQ(s149, s140);
}

TEST(EEWSecToDistance, NoTableOrTooFewRowsGivesNothing)
{
    float p = -1, s = -1;
    EXPECT_FALSE(EEWSecToDistance(nullptr, 10.0f, 10, p, s));
    EXPECT_EQ(p, 0.0f);
    // Two rows are refused as too few to look anything up in.
    const TSojihyoList two(2);
    EXPECT_FALSE(EEWSecToDistance(&two, 10.0f, 10, p, s));
}

TEST_F(TrainingDataTest, EqualTravelTimesAreAnErrorNotAnInfinity)
{
    // Distances 0, 2 and 4 km all have a time of 1 s, so the time difference between neighbouring
    // rows is 0 and cannot be divided by. Only column 0 is filled because the lookup uses depth 0.
    TSojihyoList flat(3);
    for (int i = 0; i < 3; ++i) {
        flat[i].Distance = 2 * i;
        flat[i].P[0] = flat[i].S[0] = 1.0f;
    }
    float p = -1, s = -1;
    EXPECT_FALSE(EEWSecToDistance(&flat, 1.0f, 0, p, s));
    EXPECT_TRUE(ErrorLog().contains(QStringLiteral("EEWSecToDistance:")));
}

TEST_F(TrainingDataTest, BuiltInEventsLoad)
{
    TEEWList list;
    const TEEWListLoad load = ReadEEWListResource(list);
    ASSERT_TRUE(load.Loaded);
    ASSERT_EQ(list.size(), 18u);
    int reports = 0;
    for (const auto &e : list) {
        reports += static_cast<int>(e->FReports.size());
        // The count stated on the event line must agree with the reports attached to it, and the
        // last of them must be the final one.
        EXPECT_EQ(static_cast<int>(e->FReports.size()), e->ReportCount);
        EXPECT_TRUE(e->FReports.back()->IsFinal());
    }
    EXPECT_EQ(reports, 175);
    EXPECT_EQ(load.FirstDate, list.front()->OriginTime);
    EXPECT_EQ(load.LastDate, list.back()->OriginTime);

    // The Noto Peninsula earthquake of 2024-01-01.
    const auto noto = std::find_if(list.begin(), list.end(),
        [](const auto &e) { return e->ReportID == QStringLiteral("20240101161010"); });
    // Stops here if the event is missing, because the next line dereferences the iterator.
    ASSERT_NE(noto, list.end());
    const TMainListRec &e = **noto;
    EXPECT_EQ(e.OriginTime, EncodeDateTime(2024, 1, 1, 16, 10, 9));
    EXPECT_EQ(e.EpicenterCode, 390);
    EXPECT_EQ(GetEpicenterName(e.EpicenterCode), QStringLiteral("石川県能登地方"));
    EXPECT_FLOAT_EQ(e.Epicenter.X, 137.2f);
    EXPECT_FLOAT_EQ(e.Epicenter.Y, 37.6f);
    EXPECT_FLOAT_EQ(e.Magnitude, 7.4f);
    EXPECT_EQ(e.Depth, QStringLiteral("10km"));
    EXPECT_EQ(e.DepthInt, 10);
    EXPECT_TRUE(e.IsAlert);
    EXPECT_EQ(e.ReportCount, 46);
    EXPECT_FLOAT_EQ(e.MaxShindoDP, 7.0f);
    const TReportRec *first = e.GetReport(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ReportTime, EncodeDateTime(2024, 1, 1, 16, 10, 16));
    EXPECT_EQ(first->ReportNo, 1);
    // A report keeps its own early estimate, here 37.5 and magnitude 5.5, apart from the event's
    // 37.6 and 7.4.
    EXPECT_FLOAT_EQ(first->Epicenter.Y, 37.5f);
    EXPECT_FLOAT_EQ(first->Magnitude, 5.5f);
    EXPECT_EQ(first->MaxShindo, QStringLiteral("5+"));
    // The plus sign survives only in the text; the number for "5+" is plain 5.
    EXPECT_FLOAT_EQ(first->MaxShindoDP, 5.0f);
    EXPECT_TRUE(first->IsAlert);
    EXPECT_EQ(first->ParentRec, &e);
    // Report lines carry no epicenter code, so it comes from the parent event; a report without a
    // parent gives 0.
    EXPECT_EQ(first->GetEpicenterCode(), 390);
    EXPECT_FALSE(first->IsFinal());
    // Indexes start at 0, so 45 is the last of 46 reports; anything outside that range gives a
    // null pointer.
    EXPECT_TRUE(e.GetReport(45)->IsFinal());
    EXPECT_EQ(e.GetReport(46), nullptr);
    EXPECT_EQ(e.GetReport(-1), nullptr);
}

QStringList Lines(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out;
}

TEST_F(TrainingDataTest, OddLinesAreSkippedAndReportsAttachToTheEventAbove)
{
    TEEWList list;
    const TEEWListLoad load = ReadEEWList(
        Lines({
            "  >>>>,2017/01/01-06:08:54,1,128.8,26.2,4.4,10km,02,0", // no event above: skipped
            "2017/01/01-06:08:02,20170101060818,850,128.8,26.2,4.5,10km,0,3",
            "",
            "  >>>>,2017/01/01-06:08:54,1,128.8,26.2,4.4,10km,02,0",
            "  >>>>,2017/01/01-06:09:14,2,128.8,26.2,4.4,10km,03", // 8 fields
            "  >>>>,2017/01/01-06:09:14,2,128.8,26.2,4.4,10km,03,0,9", // 10 fields
            "  >>>>,2017/01/01-06:09:14,2,128.8,26.2,4.4,10km,03,0",
            "  >>>>,2017/01/01-06:09:34,3,128.8,26.2,4.5,10km,02,1",
            "2017/1/02-6:00:00,20170102060000,999,150.0,40.0,6.1,ごく浅い,1,1",
            "  >>>>,2017/01/02-06:00:30,1,150.0,40.0,6.1,ごく浅い,-,true",
        }),
        list);
    ASSERT_TRUE(load.Loaded);
    ASSERT_EQ(list.size(), 2u);
    const TMainListRec &a = *list[0];
    // Five report lines follow this event; those with 8 and 10 fields are dropped, as exactly 9
    // are needed, and three remain. Skipped lines do not make the load fail.
    ASSERT_EQ(a.FReports.size(), 3u);
    EXPECT_FLOAT_EQ(a.MaxShindoDP, 2.0f); // the last report's, not the largest
    EXPECT_EQ(a.GetReport(1)->MaxShindo, QStringLiteral("03"));
    EXPECT_TRUE(a.GetReport(2)->IsAlert);
    EXPECT_TRUE(a.GetReport(2)->IsFinal());

    const TMainListRec &b = *list[1];
    EXPECT_EQ(b.OriginTime, 0.0); // 17 characters: not a date
    EXPECT_EQ(b.DepthInt, 0);
    EXPECT_EQ(GetEpicenterName(b.EpicenterCode), QStringLiteral("遠地"));
    ASSERT_EQ(b.FReports.size(), 1u);
    EXPECT_FALSE(b.FReports[0]->IsAlert); // only "1" counts
    EXPECT_EQ(b.FReports[0]->MaxShindoDP, 0.0f);
    EXPECT_EQ(load.FirstDate, a.OriginTime);
    // LastDate comes from the last event in file order, not the latest date, so an unreadable
    // origin time makes it 0.
    EXPECT_EQ(load.LastDate, b.OriginTime);
}

TEST_F(TrainingDataTest, ABadNumberEndsTheLoadAndKeepsWhatWasRead)
{
    TEEWList list;
    const TEEWListLoad load
        = ReadEEWList(Lines({
                          "2017/01/01-06:08:02,20170101060818,850,128.8,26.2,4.5,10km,0,1",
                          "  >>>>,2017/01/01-06:08:54,1,128.8,26.2,4.4,10km,02,0",
                          "2017/01/03-06:08:02,20170103060818,850,128.8,26.2,M4.5,10km,0,1",
                          "2017/01/04-06:08:02,20170104060818,850,128.8,26.2,4.5,10km,0,1",
                      }),
            list);
    // "M4.5" is not a number, so reading stops there: that event is not added, the valid one after
    // it is never reached, and both dates stay 0. The first event and its report remain in the
    // list.
    EXPECT_FALSE(load.Loaded);
    EXPECT_EQ(load.FirstDate, 0.0);
    EXPECT_EQ(load.LastDate, 0.0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->FReports.size(), 1u);
    EXPECT_TRUE(ErrorLog().contains(QStringLiteral("TTrainingForm.LoadList:")))
        << ErrorLog().toStdString();
}

TEST(TrainingRecords, DepthAndNames)
{
    // A depth needs both digits and "km"; everything else gives 0, which cannot be told apart from
    // a real "0km".
    const std::pair<const char *, int> depths[]
        = {{"10km", 10}, {"480km", 480}, {"0km", 0}, {"ごく浅い", 0}, {"km", 0}, {"10", 0}};
    for (const auto &[text, want] : depths)
        EXPECT_EQ(DepthTextToInt(QString::fromUtf8(text)), want) << text;
    EXPECT_EQ(GetEpicenterName(999), QStringLiteral("遠地"));
    EXPECT_EQ(GetEpicenterName(100), QStringLiteral("石狩地方北部"));
    EXPECT_TRUE(GetEpicenterName(0).isEmpty());

    // With no parent event there is no report count to be the last of, so the report is not final.
    TReportRec orphan;
    orphan.ReportNo = 1;
    EXPECT_FALSE(orphan.IsFinal());
    EXPECT_EQ(orphan.GetEpicenterCode(), 0);
}

} // namespace
