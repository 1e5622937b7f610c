/*
 * Checks date and time values, where a TDateTime counts days from 1899-12-30 with the time of day
 * as a fraction, and the rounding and printing of numbers. Encoding is checked first against known
 * day numbers; later tests build their inputs and expected values with it, so an encoding error
 * can show up in them too. Two pieces of process-wide state are changed, the TZ variable and the
 * manual clock. The tests that touch them restore the zone or go back to the system clock when
 * done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include <QByteArray>

#include "common/date_time.h"
#include "common/number_format.h"

using namespace tavrio;

namespace {

// gtest can stream a std::string and show it as readable text when a check fails.
std::string Text(const QString &s)
{
    return s.toStdString();
}

} // namespace

TEST(EncodeDateTime, KnownSerialsAndRoundTrip)
{
    // Day numbers are those of the common spreadsheet/Delphi epoch 1899-12-30.
    EXPECT_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDateTime(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDateTime(2024, 1, 1), 45292.0);
    // Noon is half a day, hence the .5.
    EXPECT_EQ(EncodeDateTime(2024, 1, 1, 12), 45292.5);
    // Before the epoch the time of day still counts away from zero.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 12), -1.5);

    // Covers both ends of the range, years 1 and 9999, dates on either side of the epoch, leap
    // days, and the last millisecond of a day, where a slightly wrong fraction would roll into the
    // next date. Near the year 9999 a double of about 2.96 million days still moves in steps of
    // roughly 0.04 ms, fine enough to keep milliseconds apart.
    const DateTimeParts cases[] = {
        {1899, 12, 30, 0, 0, 0, 0},
        {1899, 12, 29, 6, 30, 15, 250},
        {1850, 6, 15, 23, 59, 59, 999},
        {1900, 2, 28, 12, 0, 0, 0},
        {2000, 2, 29, 0, 0, 0, 1},
        {2024, 2, 29, 23, 59, 59, 999},
        {2024, 12, 31, 16, 10, 18, 45},
        {9999, 12, 31, 23, 59, 59, 999},
        {1, 1, 1, 0, 0, 0, 0},
    };
    for (const DateTimeParts &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour
                                        << ":" << c.minute << ":" << c.second << "." << c.msec);
        const TDateTime value
            = EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.msec);
        const DateTimeParts back = DecodeDateTime(value);
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
        EXPECT_EQ(back.hour, c.hour);
        EXPECT_EQ(back.minute, c.minute);
        EXPECT_EQ(back.second, c.second);
        EXPECT_EQ(back.msec, c.msec);
    }
}

TEST(EncodeDateTime, ImpossibleDatesGiveZero)
{
    // Each row has just one field out of range, so a refusal can be traced to that field. The last
    // two rows lie just outside the years 1 to 9999.
    const DateTimeParts cases[] = {
        {2023, 2, 29, 0, 0, 0, 0},
        {1900, 2, 29, 0, 0, 0, 0}, // 1900 was no leap year
        {2024, 4, 31, 0, 0, 0, 0},
        {2024, 13, 1, 0, 0, 0, 0},
        {2024, 0, 1, 0, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0, 0},
        {2024, 1, 1, 24, 0, 0, 0},
        {2024, 1, 1, 0, 60, 0, 0},
        {2024, 1, 1, 0, 0, 60, 0},
        {2024, 1, 1, 0, 0, 0, 1000},
        {2024, 1, 1, -1, 0, 0, 0},
        {0, 1, 1, 0, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0, 0},
    };
    for (const DateTimeParts &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour
                                        << ":" << c.minute << ":" << c.second << "." << c.msec);
        // Only the Try form can tell a failure: the 0.0 that EncodeDateTime gives is also the
        // proper value of 1899-12-30 at midnight.
        EXPECT_FALSE(TryEncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.msec));
        EXPECT_EQ(EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.msec), 0.0);
    }
}

TEST(DecodeDateTime, RoundsToTheMillisecondAcrossMidnight)
{
    const TDateTime lastMs = EncodeDateTime(2024, 1, 1, 23, 59, 59, 999);
    // 999.6 ms rounds to 1000, and the carry runs through second, minute and hour into 2 January.
    // Below, 999.4 ms rounds back to 999 and the date stays.
    const DateTimeParts next = DecodeDateTime(lastMs + 0.6 * kOneMillisecond);
    EXPECT_EQ(next.day, 2);
    EXPECT_EQ(next.hour, 0);
    EXPECT_EQ(next.msec, 0);
    const DateTimeParts same = DecodeDateTime(lastMs + 0.4 * kOneMillisecond);
    EXPECT_EQ(same.day, 1);
    EXPECT_EQ(same.msec, 999);
    // Not a time at all: the epoch, not garbage.
    const DateTimeParts nan = DecodeDateTime(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan.year, 1899);
    EXPECT_EQ(nan.day, 30);
}

TEST(FormatDateTime, Patterns)
{
    // Month, day, hour, minute and second are different single digits, so a missing leading zero
    // or a swapped field shows: m gives 1 and n gives 5. Quoted text loses its quotes, and
    // characters such as 時 pass through unchanged.
    const TDateTime t = EncodeDateTime(2024, 1, 2, 6, 5, 8, 45);
    const struct {
        const char16_t *pattern;
        const char16_t *expected;
    } cases[] = {
        {u"yyyy/mm/dd hh:nn:ss-", u"2024/01/02 06:05:08-"},
        {u"s.zzz", u"8.045"},
        {u"yyyymmddhhnnss", u"20240102060508"},
        {u"yyyy-mm-dd\"T\"hh:nn:ss", u"2024-01-02T06:05:08"},
        {u"yy m d h n", u"24 1 2 6 5"},
        {u"hh時nn分", u"06時05分"},
        {u"", u""},
    };
    for (const auto &c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        EXPECT_EQ(FormatDateTime(pattern, t), QString::fromUtf16(c.expected)) << Text(pattern);
    }
}

TEST(DayOfWeek, SundayIsOne)
{
    // Sunday is 1 and Saturday 7. Before the epoch the whole part must be cut towards zero: -5.5
    // is noon on day -5, Monday 25 December, whereas rounding down to -6 would give Sunday the
    // 24th.
    const struct {
        TDateTime value;
        int expected;
    } cases[] = {
        {EncodeDateTime(1899, 12, 30), 7}, // the epoch was a Saturday
        {EncodeDateTime(1899, 12, 31, 23, 59), 1},
        {EncodeDateTime(2024, 1, 1, 16, 10), 2}, // Monday
        {EncodeDateTime(2024, 3, 3), 1}, // Sunday
        {EncodeDateTime(2011, 3, 11, 14, 46), 6}, // Friday
        {EncodeDateTime(1899, 12, 24), 1}, // Sunday before the epoch
        {EncodeDateTime(1899, 12, 25, 12), 2}, // Monday noon before the epoch: -5.5
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Text(FormatDateTime(u"yyyy/mm/dd hh:nn", c.value)));
        EXPECT_EQ(DayOfWeek(c.value), c.expected);
    }
}

TEST(TruncToSecond, DropsMilliseconds)
{
    EXPECT_EQ(TruncToSecond(EncodeDateTime(2024, 1, 1, 16, 10, 18, 999)),
        EncodeDateTime(2024, 1, 1, 16, 10, 18));
    EXPECT_EQ(TruncToSecond(EncodeDateTime(2024, 1, 1, 16, 10, 18)),
        EncodeDateTime(2024, 1, 1, 16, 10, 18));
    // Before the epoch a later time of day is a smaller number, so dropping the half second raises
    // the value to -1.5.
    EXPECT_EQ(TruncToSecond(EncodeDateTime(1899, 12, 29, 12, 0, 0, 500)), -1.5);
}

TEST(ISO8601ToJst, OffsetsAreTurnedIntoJapanTime)
{
    // The instant is kept and the date may change: 23:30 at -05:00 is 04:30 UTC on 1 January,
    // which is 13:30 in Japan.
    const struct {
        const char16_t *text;
        TDateTime expected;
    } cases[] = {
        {u"2024-01-01T16:10:18+09:00", EncodeDateTime(2024, 1, 1, 16, 10, 18)},
        {u"2024-01-01T07:10:18Z", EncodeDateTime(2024, 1, 1, 16, 10, 18)},
        {u"2024-01-01T07:10:18.500+00:00", EncodeDateTime(2024, 1, 1, 16, 10, 18, 500)},
        {u"2023-12-31T23:30:00-05:00", EncodeDateTime(2024, 1, 1, 13, 30)},
        {u"2024-01-01T16:10:18", EncodeDateTime(2024, 1, 1, 16, 10, 18)}, // already JST
        {u" 2024-01-01T16:10:18+09:00 ", EncodeDateTime(2024, 1, 1, 16, 10, 18)},
        {u"2024-02-29T23:59:59+09:00", EncodeDateTime(2024, 2, 29, 23, 59, 59)},
        {u"2024-01-01T16:10:18+0900", EncodeDateTime(2024, 1, 1, 16, 10, 18)},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(Text(text));
        const std::optional<TDateTime> got = ISO8601ToJst(text);
        ASSERT_TRUE(got.has_value());
        // Compared in milliseconds, since arithmetic on day fractions can leave a difference in
        // the last bits of the double.
        EXPECT_EQ(MilliSecondsBetween(*got, c.expected), 0);
    }
    // Impossible fields are refused, not carried over: 30 February does not become 1 March, nor
    // minute 60 the next hour.
    for (const char16_t *bad : {u"", u"garbage", u"2024-02-30T00:00:00+09:00",
             u"2024-01-01T25:00:00Z", u"2023-02-29T12:00:00+09:00", u"2024-01-01T16:60:18+09:00",
             u"2024-01-01T16:10:1x+09:00", u"2024-13-01T16:10:18"})
        EXPECT_FALSE(ISO8601ToJst(QString::fromUtf16(bad)).has_value())
            << Text(QString::fromUtf16(bad));
    // Round trip through the writer.
    const TDateTime t = EncodeDateTime(2024, 5, 1, 12, 0, 3, 7);
    EXPECT_EQ(DateToISO8601Jst(t), QStringLiteral("2024-05-01T12:00:03.007+09:00"));
    // With value_or(0) a failed parse shows up as a difference of many years instead of an
    // exception.
    EXPECT_EQ(MilliSecondsBetween(ISO8601ToJst(DateToISO8601Jst(t)).value_or(0), t), 0);
}

namespace {

// Switches the process's time zone for one test and back.
class LocalZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Noted separately because qgetenv returns an empty array both for an unset and for an
        // empty TZ, and the two can select different zones.
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        m_savedTz = qgetenv("TZ");
    }
    void TearDown() override
    {
        if (m_hadTz)
            qputenv("TZ", m_savedTz);
        else
            qunsetenv("TZ");
        // Without this the C library could go on using the test's zone after the variable is back.
        tzset();
    }
    // Changes the zone of the whole process, not only of this test. tzset makes the C library take
    // up the new TZ at once; localtime_r is not required to look at the variable itself.
    static void Use(const char *zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

    bool m_hadTz = false;
    QByteArray m_savedTz;
};

} // namespace

TEST_F(LocalZone, TimeWithoutOffsetIgnoresTheComputersZone)
{
    // 02:30 does not exist on 10 March 2024 in New York (clocks jump from 02:00 to 03:00);
    // as a Japanese time it is an ordinary moment.
    Use("America/New_York");
    const std::optional<TDateTime> got = ISO8601ToJst(u"2024-03-10T02:30:00");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(MilliSecondsBetween(*got, EncodeDateTime(2024, 3, 10, 2, 30)), 0);
}

// The clock is the system's UTC clock plus nine hours, whatever zone the computer is in:
// no zone lookup, so a daylight-saving change or a zone far from Japan shows nowhere.
TEST_F(LocalZone, ClockIsJapanTimeFromUtcInEveryZone)
{
    // The manual clock is shared by the whole process, so the system clock is chosen explicitly
    // before it is read.
    UseSystemClock();
    for (const char *zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        Use(zone);
        // Whole seconds read before and after enclose the clock reading. std::time drops the
        // fraction, so the upper bound is after + 1: a reading at 10.7 s may be followed by an
        // after of 10, and must lie below 11.
        const std::time_t before = std::time(nullptr);
        const TDateTime utc = SystemUtcNow();
        const TDateTime jst = SystemNow();
        const std::time_t after = std::time(nullptr);
        const TDateTime unixEpoch = EncodeDateTime(1970, 1, 1);
        // MilliSecondsBetween is signed, second argument minus first, so this says that utc is not
        // earlier than before.
        EXPECT_GE(MilliSecondsBetween(IncSecond(unixEpoch, static_cast<double>(before)), utc), 0);
        EXPECT_LT(
            MilliSecondsBetween(IncSecond(unixEpoch, static_cast<double>(after + 1)), utc), 0);
        // Read a moment later, so a few milliseconds more at most.
        const qint64 aheadMs = MilliSecondsBetween(utc, jst) - 9 * 3600 * 1000LL;
        EXPECT_GE(aheadMs, 0);
        EXPECT_LT(aheadMs, 1000);
    }
}

// Tests set the manual clock in Japan time or in UTC; both are the same one value.
TEST(ManualClock, JapanAndUtcFormsAreOneClock)
{
    // Set in Japan time: 03:26:09 on 2 May less nine hours is 18:26:09 UTC on 1 May.
    UseManualClock(EncodeDateTime(2024, 5, 2, 3, 26, 9));
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", SystemUtcNow()),
        QStringLiteral("2024-05-01 18:26:09"));
    SetManualClockUtc(EncodeDateTime(2024, 12, 31, 14, 59, 59, 500));
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", SystemNow()),
        QStringLiteral("2024-12-31 23:59:59.500"));
    // The step is in seconds: 23:59:59.500 plus 0.75 s is 00:00:00.250 on New Year's Day in Japan,
    // while the UTC form is still on 31 December.
    AdvanceManualClock(0.75);
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", SystemNow()),
        QStringLiteral("2025-01-01 00:00:00.250"));
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", SystemUtcNow()),
        QStringLiteral("2024-12-31 15:00:00.250"));
    SetManualClock(EncodeDateTime(2024, 5, 1, 12, 0, 0));
    EXPECT_EQ(MilliSecondsBetween(EncodeDateTime(2024, 5, 1, 3, 0, 0), SystemUtcNow()), 0);
    // Later tests in the same process would otherwise go on seeing the manual time.
    UseSystemClock();
    EXPECT_FALSE(ManualClockActive());
}

TEST(RoundToInt, HalvesToEven)
{
    // Only exact halves go to the even neighbour; 2.4999 and 2.5001 round to the nearest as usual.
    // NaN, infinity and values that do not fit 32 bits give 0 and are not clamped to the largest
    // int.
    const struct {
        double value;
        int expected;
    } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2},
        {2.5001, 3}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0}, {1e10, 0}, // beyond 32 bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundToInt(c.value), c.expected) << c.value;
    // The 64-bit form holds the value for which RoundToInt gives 0.
    EXPECT_EQ(RoundToInt64(1e10), 10000000000LL);
    EXPECT_EQ(RoundToInt64(2.5), 2);
}

TEST(FormatFixed, PrecisionAndDecimals)
{
    // The value is first cut to precision significant digits, then written with digits decimals.
    // So 123.456 with 4 and 2 becomes 123.5 and then 123.50. When the integer part needs more
    // digits than the precision, the exponent form is used: 123456 with 2 gives 1.2E5.
    const struct {
        double value;
        int precision;
        int digits;
        const char *expected;
    } cases[] = {
        {7.6, 2, 1, "7.6"},
        {-7.6, 2, 1, "-7.6"},
        {123.4567, 7, 3, "123.457"},
        {4.56, 1, 1, "5.0"}, // one significant digit
        {0.0, 1, 1, "0.0"},
        {123.456, 4, 2, "123.50"}, // decimals past the precision are zeros
        {0.75, 15, 1, "0.8"}, // exact halves go to the even neighbour
        {0.25, 15, 1, "0.2"},
        {2.5, 2, 0, "2"},
        {3.5, 2, 0, "4"},
        {-2.5, 2, 0, "-2"},
        {-0.04, 2, 1, "0.0"}, // rounds to zero: no minus sign
        {123456, 2, 1, "1.2E5"}, // more integer digits than the precision
        {-4500000, 2, 0, "-4.5E6"},
        {0.000123, 3, 3, "0.000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text(FormatFixed(c.value, c.precision, c.digits)), c.expected)
            << c.value << " " << c.precision << " " << c.digits;
}

TEST(ShortestDecimal, ReadsBackTheSame)
{
    // The fewest digits that still identify the same float, not the longer expansion of its stored
    // binary value.
    EXPECT_EQ(ShortestDecimal(2.35f), QStringLiteral("2.35"));
    EXPECT_EQ(ShortestDecimal(0.1f), QStringLiteral("0.1"));
    EXPECT_EQ(ShortestDecimal(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(ShortestDecimal(137.2f), QStringLiteral("137.2"));
    EXPECT_EQ(ShortestDecimal(100.0), QStringLiteral("100"));
    EXPECT_EQ(ShortestDecimal(-0.001), QStringLiteral("-0.001"));
    EXPECT_EQ(ShortestDecimal(0.0), QStringLiteral("0"));
    // Very large and very small values switch to a capital E without a plus sign, while 100 and
    // -0.001 stay plain.
    EXPECT_EQ(ShortestDecimal(1e20), QStringLiteral("1E20"));
    EXPECT_EQ(ShortestDecimal(1.5e-7), QStringLiteral("1.5E-7"));
    EXPECT_EQ(ShortestDecimal(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
    // The double nearest 2.35f is not 2.35: the float overload keeps the float's view.
    EXPECT_NE(ShortestDecimal(static_cast<double>(2.35f)), QStringLiteral("2.35"));
}

TEST(FormatThousands, GroupsOfThree)
{
    // Groups are counted from the right and the sign is not a digit, so -999 gets no comma. The
    // smallest qint64 has no positive counterpart in that type, so it also checks that the digits
    // are not obtained by plain negation.
    const struct {
        qint64 value;
        const char *expected;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {std::numeric_limits<qint64>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text(FormatThousands(c.value)), c.expected) << c.value;
}
