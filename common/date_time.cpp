/*
 * Converts between calendar fields, text and TDateTime, a count of days from 1899-12-30 with the
 * time of day as fraction, and supplies the current time. Encoding and decoding go through whole
 * days relative to 1970-01-01, and the formatting and parsing functions build on them.
 * SystemUtcNow reads the system clock or, when the manual clock is on, a stored UTC value;
 * SystemNow and CorrectedNow derive Japanese time from it. The manual clock lives in two atomics,
 * and switching it on stores the value before the flag.
 */
#include "common/date_time.h"

#include <atomic>
#include <chrono>
#include <cmath>

#include "common/globals.h"

namespace tavrio {

namespace {

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table, so callers must have checked that it is 1 to 12.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 0001-01-01 to the given date (proleptic Gregorian).
constexpr qint64 DaysFromCivil(int y, int m, int d)
{
    // Howard Hinnant's algorithm, shifted so that 1970-01-01 is 0.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Years are counted from March, which puts the leap day last: March 1 is day 0 and January 1
    // is day 306.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 Gregorian years; 719468 moves the zero point from
    // 0000-03-01 to 1970-01-01.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: -25569 gives 1899-12-30. The January and February results belong
// to the next calendar year, hence the 1 added to y.
void CivilFromDays(qint64 z, int &y, int &m, int &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Comes to -25569, so kUnixEpochDays is 25569.
constexpr qint64 kEpochOffsetDays = DaysFromCivil(1899, 12, 30); // relative to 1970-01-01

constexpr auto kUnixEpochDays = static_cast<TDateTime>(-kEpochOffsetDays); // 1970-01-01
constexpr double kMicrosecondsPerDay = 86400000000.0;

std::atomic<bool> g_manual{false};
std::atomic<double> g_manualUtc{0.0}; // UTC, whatever form the test set it in

} // namespace

// Gives no value for a field out of range, including February 29 outside leap years and second 60.
// The month is tested before DaysInMonth uses it as an index.
std::optional<TDateTime> TryEncodeDateTime(
    int year, int month, int day, int hour, int minute, int second, int msec)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59 || msec < 0 || msec > 999)
        return std::nullopt;
    // 1899-12-29 06:00 is day -1 with fraction 0.25 and encodes as -1.25, not -0.75.
    const double days = static_cast<double>(DaysFromCivil(year, month, day) - kEpochOffsetDays);
    const double fraction
        = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMsPerDay;
    // Delphi-style: before the epoch the fraction still counts forward in magnitude.
    return days >= 0 ? days + fraction : days - fraction;
}

// Invalid fields give 0.0, which is also midnight of 1899-12-30; use TryEncodeDateTime where the
// two must be told apart.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return TryEncodeDateTime(year, month, day, hour, minute, second, msec).value_or(0.0);
}

DateTimeParts DecodeDateTime(TDateTime value)
{
    DateTimeParts p;
    if (!std::isfinite(value))
        return p;
    // Work in whole milliseconds so that 12:00:00.999 never rounds into the next day.
    const double absValue = std::fabs(value);
    // Splits the magnitude and gives the sign back to the days alone. -1.25 is 108000000 ms, so 1
    // day and 21600000 ms, which reads as 1899-12-29 06:00.
    qint64 totalMs = std::llround(absValue * kMsPerDay);
    qint64 days = totalMs / static_cast<qint64>(kMsPerDay);
    qint64 msOfDay = totalMs % static_cast<qint64>(kMsPerDay);
    if (value < 0)
        days = -days;
    CivilFromDays(days + kEpochOffsetDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(msOfDay / 3600000);
    p.minute = static_cast<int>(msOfDay / 60000 % 60);
    p.second = static_cast<int>(msOfDay / 1000 % 60);
    p.msec = static_cast<int>(msOfDay % 1000);
    return p;
}

int DayOfWeek(TDateTime value)
{
    // 1899-12-30 was a Saturday (7). The whole part is the day on both sides of the
    // epoch (-5.5 is noon of 1899-12-25), so truncate rather than floor.
    if (!std::isfinite(value) || std::fabs(value) > 1e7)
        return 7;
    const qint64 days = static_cast<qint64>(std::trunc(value));
    // 1 is Sunday and 7 Saturday. Day 0 gives (0 + 13) % 7 + 1 = 7; day -5 gives 8 % 7 + 1 = 2, a
    // Monday.
    return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

TDateTime IncSecond(TDateTime value, double seconds)
{
    return value + seconds / kSecondsPerDay;
}

TDateTime IncMilliSecond(TDateTime value, qint64 ms)
{
    return value + static_cast<double>(ms) / kMsPerDay;
}

// Signed, positive when b is later, unlike SecondsBetween. Rounding removes the small error of day
// fractions held in binary.
qint64 MilliSecondsBetween(TDateTime a, TDateTime b)
{
    return std::llround((b - a) * kMsPerDay);
}

// Rounds to milliseconds before cutting to seconds, so a difference a hair under 2 s still counts
// as 2, while 1999 ms counts as 1.
qint64 SecondsBetween(TDateTime a, TDateTime b)
{
    return std::llabs(MilliSecondsBetween(a, b)) / 1000;
}

// Decoding rounds to the millisecond first, so 12:00:00.9996 becomes 12:00:01.
TDateTime TruncToSecond(TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    return EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, 0);
}

// Letters are read without regard to case: 'm' is the month and 'n' the minute. Text in double
// quotes is copied as it stands, which is how a pattern letter can appear literally.
QString FormatDateTime(QStringView pattern, TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    QString out;
    out.reserve(pattern.size() + 8);
    auto pad = [&out](int v, int width) { out += QString::number(v).rightJustified(width, u'0'); };
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    auto runOf = [&](QChar c) {
        qsizetype k = i;
        while (k < n && pattern[k].toLower() == c)
            ++k;
        return k - i;
    };
    while (i < n) {
        const QChar c = pattern[i].toLower();
        if (pattern[i] == u'"') {
            // An unclosed quote takes the rest of the pattern as literal text.
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const qsizetype run = runOf(c);
        switch (c.unicode()) {
        case u'y':
            // Three or more letters give four digits, fewer give two: 2024 becomes "24".
            if (run >= 3)
                pad(p.year, 4);
            else
                pad(p.year % 100, 2);
            break;
        case u'm':
            if (run >= 2)
                pad(p.month, 2);
            else
                pad(p.month, 1);
            break;
        case u'd':
            pad(p.day, run >= 2 ? 2 : 1);
            break;
        case u'h':
            pad(p.hour, run >= 2 ? 2 : 1);
            break;
        case u'n':
            pad(p.minute, run >= 2 ? 2 : 1);
            break;
        case u's':
            pad(p.second, run >= 2 ? 2 : 1);
            break;
        case u'z':
            pad(p.msec, run >= 3 ? 3 : 1);
            break;
        default:
            out += pattern.mid(i, run == 0 ? 1 : run);
            break;
        }
        i += run == 0 ? 1 : run;
    }
    return out;
}

// UTC serves here as a zone without daylight-saving gaps; the clock fields are carried over
// unshifted, whatever zone the value is in.
QDateTime ToQDateTime(TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    return QDateTime(
        QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec), Qt::UTC);
}

// Takes the date and time as shown in the value's own zone, without converting. An invalid value
// gives 0.0.
TDateTime FromQDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0.0;
    const QDate d = value.date();
    const QTime t = value.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// The offset is fixed text and nothing is shifted, so the value must already be Japanese time.
QString DateToISO8601Jst(TDateTime value)
{
    return FormatDateTime(u"yyyy-mm-dd\"T\"hh:nn:ss.zzz\"+09:00\"", value);
}

namespace {

// The feed writes every time as "yyyy-mm-ddThh:nn:ss+09:00", several times a second;
// read exactly that form (and the offset-free one) by position. Anything else, and any
// field out of range, is left to the general reader, which decides.
std::optional<TDateTime> PlainJstTime(QStringView text)
{
    // The length test also keeps the fixed positions read below, up to 18, inside the text.
    if (text.size() != 19 && !(text.size() == 25 && text.sliced(19) == u"+09:00"))
        return std::nullopt;
    // Gives -1 for a non-digit, which the range checks below reject in any field.
    const auto number = [&text](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':')
        return std::nullopt;
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0
        || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    return EncodeDateTime(year, month, day, hour, minute, second);
}

} // namespace

// Tries the fixed feed form, then a text without offset, then one with an offset.
// "2024-01-01T07:10:00Z" fails the first two and is moved by nine hours to 16:10.
std::optional<TDateTime> ISO8601ToJst(QStringView text)
{
    if (const auto plain = PlainJstTime(text.trimmed()))
        return plain;
    const QString trimmed = text.toString().trimmed();
    // Without an offset the text is Japanese time already. Read it as a zone-free wall
    // clock: parsed as the computer's local time it would be shifted or refused inside
    // that zone's daylight-saving gaps. A text that has an offset fails this reading.
    const QDateTime plain = QDateTime::fromString(trimmed + u'Z', Qt::ISODateWithMs);
    if (plain.isValid())
        return FromQDateTime(plain);
    QDateTime dt = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    if (dt.timeSpec() == Qt::LocalTime)
        return FromQDateTime(dt); // no offset given: already JST
    const QDateTime jst = dt.toOffsetFromUtc(9 * 3600);
    return EncodeDateTime(jst.date().year(), jst.date().month(), jst.date().day(),
        jst.time().hour(), jst.time().minute(), jst.time().second(), jst.time().msec());
}

TDateTime SystemUtcNow()
{
    // Seeing the flag set through this acquire load guarantees that the value stored before it is
    // seen too.
    if (g_manual.load(std::memory_order_acquire))
        return g_manualUtc.load(std::memory_order_acquire);
    // system_clock counts UTC since 1970 on every platform Qt runs on; microseconds keep
    // the SNTP exchange's time stamps finer than its round trip.
    const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return kUnixEpochDays + static_cast<double>(since1970.count()) / kMicrosecondsPerDay;
}

TDateTime SystemNow()
{
    return SystemUtcNow() + kJstFromUtc;
}

// The offset is in days and is added to the manual clock as well. Relaxed order is enough, as no
// other data is read on the strength of it.
TDateTime CorrectedNow()
{
    return SystemNow() + TimeOffset.load(std::memory_order_relaxed);
}

void UseManualClock(TDateTime startJst)
{
    UseManualClockUtc(startJst - kJstFromUtc);
}

void SetManualClock(TDateTime valueJst)
{
    SetManualClockUtc(valueJst - kJstFromUtc);
}

void UseManualClockUtc(TDateTime startUtc)
{
    // Value first, flag second: in the other order a reader could see the manual clock on with an
    // old time.
    g_manualUtc.store(startUtc, std::memory_order_release);
    g_manual.store(true, std::memory_order_release);
}

// Does not switch the manual clock on; until UseManualClockUtc has done so, the stored value has
// no effect on SystemUtcNow.
void SetManualClockUtc(TDateTime valueUtc)
{
    g_manualUtc.store(valueUtc, std::memory_order_release);
}

void AdvanceManualClock(double seconds)
{
    double cur = g_manualUtc.load();
    // Retries if another thread changed the value in between; the failed exchange reloads cur, so
    // no step is lost.
    while (!g_manualUtc.compare_exchange_weak(cur, cur + seconds / kSecondsPerDay)) { }
}

void UseSystemClock()
{
    g_manual.store(false, std::memory_order_release);
}

bool ManualClockActive()
{
    return g_manual.load(std::memory_order_acquire);
}

} // namespace tavrio
