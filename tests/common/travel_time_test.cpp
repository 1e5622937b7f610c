// The travel-time table read backwards: from a distance to the seconds a wave needs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include <QDir>
#include <QTemporaryDir>

#include "common/globals.h"
#include "common/log.h"
#include "common/travel_time.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// The table holds whole milliseconds as singles; a millisecond covers their rounding,
// also when an extension past the table multiplies it.
constexpr double kTableTolerance = 1e-3;

struct TravelCase {
    const char *name;
    double distanceKm;
    int depthKm;
    double s; // expected S seconds, from the JMA2001 table
};

// Rows of tjma2001 (S column), and the midpoints between neighbouring rows.
const TravelCase kTravelCases[] = {
    {"surface_at_the_epicentre", 0, 0, 0.000},
    {"surface_100_km", 100, 0, 30.048},
    {"surface_300_km", 300, 0, 79.387},
    {"surface_1000_km", 1000, 0, 236.682},
    {"surface_2000_km", 2000, 0, 451.912},
    {"ten_km_under_the_epicentre", 0, 10, 3.007},
    {"ten_km_100_km", 100, 10, 29.054},
    {"ten_km_300_km", 300, 10, 77.426},
    {"ten_km_1000_km", 1000, 10, 234.687},
    {"fifty_km_under_the_epicentre", 0, 50, 13.035},
    {"fifty_km_100_km", 100, 50, 28.550},
    {"fifty_km_300_km", 300, 50, 73.566},
    {"fifty_km_1000_km", 1000, 50, 230.569},
    {"deepest_column_under_the_epicentre", 0, 150, 35.493},
    {"deepest_column_100_km", 100, 150, 42.426},
    {"deepest_column_300_km", 300, 150, 77.719},
    {"deepest_column_1000_km", 1000, 150, 227.293},
    // Between rows: 2 km, 5 km and 10 km steps.
    {"between_0_and_2_km", 1, 10, (3.007 + 3.066) / 2},
    {"between_50_and_55_km", 52.5, 150, (37.351 + 37.730) / 2},
    {"between_100_and_105_km", 102.5, 50, (28.550 + 29.650) / 2},
    {"a_quarter_between_300_and_310_km", 302.5, 0, 79.387 + (81.657 - 79.387) / 4},
    // The column is the depth in tens, truncated, as for the fronts.
    {"59_km_reads_the_50_km_column", 100, 59, 28.550},
    {"149_km_reads_the_140_km_column", 100, 149, 40.658},
    // Outside 0..150 km the nearest column answers.
    {"a_deep_focus_reads_150_km", 100, 400, 42.426},
    {"just_below_150_km_reads_150_km", 300, 155, 77.719},
    {"a_negative_depth_reads_the_surface", 100, -10, 30.048},
    // Past 2000 km the last 10 km step goes on.
    {"beyond_the_table", 2010, 0, 451.912 + (451.912 - 449.880)},
    {"far_beyond_the_table", 2500, 50, 443.923 + 50 * (443.923 - 441.902)},
};

TEST(SWaveTravelSeconds, RowsAndBetweenRowsOfTheTable)
{
    const TSojihyoList &table = BuiltInTravelTimes();
    ASSERT_EQ(table.size(), 236u);
    for (const TravelCase &c : kTravelCases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> s = SWaveTravelSeconds(table, c.distanceKm, c.depthKm);
        ASSERT_TRUE(s.has_value());
        EXPECT_NEAR(*s, c.s, kTableTolerance);
    }
}

TEST(PWaveTravelSeconds, ReadsThePColumns)
{
    const TSojihyoList &table = BuiltInTravelTimes();
    EXPECT_NEAR(PWaveTravelSeconds(table, 100, 50).value_or(-1), 16.514, kTableTolerance);
    EXPECT_NEAR(PWaveTravelSeconds(table, 0, 150).value_or(-1), 20.155, kTableTolerance);
    EXPECT_NEAR(PWaveTravelSeconds(table, 1000, 0).value_or(-1), 134.060, kTableTolerance);
}

// Every cell of the raw table that the built-in one carries answers its own time.
TEST(SWaveTravelSeconds, EveryRowOfTheRawTable)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    QFile raw(QDir(test::SharedDataDir()).filePath(QStringLiteral("traveltime/tjma2001")));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly | QIODevice::Text));
    const TSojihyoList &table = BuiltInTravelTimes();
    int checked = 0;
    while (!raw.atEnd()) {
        const QList<QByteArray> f = raw.readLine().simplified().split(' ');
        ASSERT_EQ(f.size(), 4);
        const int depth = f[2].toInt();
        if (depth > 150 || depth % 10 != 0)
            continue;
        const double distance = f[3].toDouble();
        SCOPED_TRACE(testing::Message() << distance << " km, " << depth << " km deep");
        EXPECT_NEAR(PWaveTravelSeconds(table, distance, depth).value_or(-1), f[0].toDouble(),
            kTableTolerance);
        EXPECT_NEAR(SWaveTravelSeconds(table, distance, depth).value_or(-1), f[1].toDouble(),
            kTableTolerance);
        ++checked;
    }
    EXPECT_EQ(checked, 16 * 236);
}

// The countdown and the drawn fronts read one table: the seconds for the distance a front
// has reached are the seconds it took, whatever the depth and however far it has gone.
// The fronts bend through three rows where the countdown goes straight between two,
// which parts them by a few hundredths of a second at most.
TEST(SWaveTravelSeconds, InvertsTheFrontDistances)
{
    const TSojihyoList &table = BuiltInTravelTimes();
    constexpr double kAgreement = 0.05;
    for (const int depth : {0, 5, 10, 20, 40, 50, 55, 80, 100, 120, 149, 150}) {
        const int column = depth / 10;
        for (const bool sWave : {true, false}) {
            const float first = sWave ? table.front().S[column] : table.front().P[column];
            const float last = sWave ? table.back().S[column] : table.back().P[column];
            int checked = 0;
            for (float seconds = first + 0.1f; seconds <= last; seconds += 0.25f) {
                float p = 0, s = 0;
                EEWSecToDistance(&table, seconds, depth, p, s);
                const float front = sWave ? s : p;
                if (front <= 0.0f)
                    continue; // not up at the surface yet
                const auto back = sWave ? SWaveTravelSeconds(table, front, depth)
                                        : PWaveTravelSeconds(table, front, depth);
                ASSERT_TRUE(back.has_value());
                EXPECT_NEAR(*back, seconds, kAgreement)
                    << (sWave ? "S" : "P") << " front " << front << " km, " << depth << " km deep";
                ++checked;
            }
            EXPECT_GT(checked, 50) << depth;
        }
    }
}

TEST(SWaveTravelSeconds, RefusesWhatCannotBeAnswered)
{
    const TSojihyoList &table = BuiltInTravelTimes();
    const TSojihyoList empty;
    const TSojihyoList oneRow(1);
    TSojihyoList sameDistance(2);
    sameDistance[0].Distance = sameDistance[1].Distance = 10;
    sameDistance[1].S[0] = 3.0f;
    struct Case {
        const char *name;
        const TSojihyoList &list;
        double distanceKm;
    };
    const Case cases[] = {
        {"empty_table", empty, 10},
        {"one_row", oneRow, 0},
        {"rows_at_one_distance", sameDistance, 10},
        {"negative_distance", table, -1},
        {"not_a_number", table, std::numeric_limits<double>::quiet_NaN()},
        {"infinite", table, std::numeric_limits<double>::infinity()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SWaveTravelSeconds(c.list, c.distanceKm, 10).has_value());
        EXPECT_FALSE(PWaveTravelSeconds(c.list, c.distanceKm, 10).has_value());
    }
}

// Two rows are enough: the table's own extension, the smallest table that answers.
TEST(SWaveTravelSeconds, TwoRowsMakeOneStraightLine)
{
    TSojihyoList rows(2);
    rows[0].Distance = 10;
    rows[0].S[3] = 5.0f;
    rows[1].Distance = 20;
    rows[1].S[3] = 8.0f;
    EXPECT_DOUBLE_EQ(SWaveTravelSeconds(rows, 15, 30).value_or(-1), 6.5);
    EXPECT_DOUBLE_EQ(SWaveTravelSeconds(rows, 40, 30).value_or(-1), 14.0);
    EXPECT_DOUBLE_EQ(SWaveTravelSeconds(rows, 0, 30).value_or(-1), 2.0); // before the first row
}

TEST(BuiltInTravelTimes, ReadOnceWithoutErrors)
{
    QTemporaryDir dir;
    const QString saved = AppFolder;
    AppFolder = dir.path();
    const TSojihyoList &table = BuiltInTravelTimes();
    EXPECT_EQ(&table, &BuiltInTravelTimes());
    ASSERT_EQ(table.size(), 236u);
    EXPECT_EQ(table.front().Distance, 0);
    EXPECT_EQ(table.back().Distance, 2000);
    EXPECT_FLOAT_EQ(table[35].S[5], 28.550f); // 100 km, 50 km deep
    EXPECT_FALSE(QFile::exists(dir.filePath(LogFileName(ltError))));
    AppFolder = saved;
}

} // namespace
