#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace tavrio {

// Days since 1899-12-30 00:00, the fraction being the time of day. Program times are
// Japan Standard Time unless a name says otherwise.
using TDateTime = double;

inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kMsPerDay = 86400000.0;
inline constexpr TDateTime kOneSecond = 1.0 / kSecondsPerDay;
inline constexpr TDateTime kOneMillisecond = 1.0 / kMsPerDay;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

// std::nullopt when any part is out of range (30 February, hour 24, ...).
std::optional<TDateTime> TryEncodeDateTime(
    int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
// Like TryEncodeDateTime, but an impossible date gives 0.
TDateTime EncodeDateTime(
    int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
// Millisecond-exact decomposition (rounded to the nearest millisecond).
DateTimeParts DecodeDateTime(TDateTime value);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

TDateTime IncSecond(TDateTime value, double seconds);
TDateTime IncMilliSecond(TDateTime value, qint64 ms);
// Whole milliseconds between two times (b - a), rounded to the nearest.
qint64 MilliSecondsBetween(TDateTime a, TDateTime b);
// Whole seconds between two times, either order, truncated: counted from the rounded
// milliseconds, so that 20 s stored as 19.9999999 s still counts as 20.
qint64 SecondsBetween(TDateTime a, TDateTime b);

// The same moment with the milliseconds removed.
TDateTime TruncToSecond(TDateTime value);

// Patterns: yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s, zzz, z; any other character
// stands as written. A text between double quotes stands as written without the quotes.
QString FormatDateTime(QStringView pattern, TDateTime value);

// Conversions to Qt's types. The QDateTime carries no zone conversion: its local
// wall-clock fields equal the TDateTime's fields (Qt::LocalTime is never used).
QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDateTime(const QDateTime &value);

// "2024-05-01T12:00:03.000+09:00": the time is taken as Japan Standard Time.
QString DateToISO8601Jst(TDateTime value);
// Parses ISO 8601 with or without an offset and returns Japan Standard Time; a text
// without offset is taken as JST already. std::nullopt when unparsable.
std::optional<TDateTime> ISO8601ToJst(QStringView text);

// Japan Standard Time is UTC + 9 h all year round.
inline constexpr TDateTime kJstFromUtc = 9.0 / 24.0;

// The injectable clock. By default the system clock read as UTC, whatever zone the
// computer is set to; a test may switch to a manual clock that only moves when told to.
// The manual clock holds one UTC value; its JST forms add nine hours. Thread-safe.
TDateTime SystemUtcNow();
// SystemUtcNow in Japan time, without the SNTP correction.
TDateTime SystemNow();
// SystemNow plus TimeOffset: the program's one notion of "now" (JST).
TDateTime CorrectedNow();
void UseManualClock(TDateTime startJst);
void SetManualClock(TDateTime valueJst);
void UseManualClockUtc(TDateTime startUtc);
void SetManualClockUtc(TDateTime valueUtc);
void AdvanceManualClock(double seconds);
void UseSystemClock();
bool ManualClockActive();

} // namespace tavrio
