// Recorded warnings, the travel-time table and the epicentre table.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <QtEndian>
#include <cstring>

#include "resource_reader.h"
#include "training/epicenter_table.h"

namespace tavrio::test {
namespace {

// Scans the table for the code. An empty string means the code is not there, and the tests below
// use that as a membership check.
QString EpicenterName(int code)
{
    for (const TEpicenter &e : EpicenterTable)
        if (e.Code == code)
            return QString::fromUtf8(e.name);
    return {};
}

// Gives an invalid QDateTime when the text does not fit the pattern, so callers check isValid()
// before comparing times.
QDateTime ReadTime(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy/MM/dd-HH:mm:ss"));
}

TEST(EpicenterTable, HasJmasRegionsInCodeOrder)
{
    ASSERT_EQ(EpicenterTableSize, 332u);
    // Strictly rising codes also rule out duplicates, so a code can match at most one entry.
    for (size_t i = 1; i < EpicenterTableSize; ++i)
        EXPECT_LT(EpicenterTable[i - 1].Code, EpicenterTable[i].Code);
    EXPECT_EQ(EpicenterTable[0].Code, 100);
    EXPECT_EQ(EpicenterTable[EpicenterTableSize - 1].Code, 999);
    const std::pair<int, const char *> telling[] = {
        {100, "石狩地方北部"},
        {101, "石狩地方中部"},
        {102, "石狩地方南部"},
        {105, "渡島地方北部"},
        {850, "沖縄本島近海"},
        {853, "宮古島近海"},
        {978, "北極付近"},
        {979, "南極付近"},
        {999, "遠地"},
    };
    for (const auto &[code, name] : telling)
        EXPECT_EQ(EpicenterName(code).toStdString(), name) << code;
    EXPECT_TRUE(EpicenterName(0).isEmpty());
}

TEST(RecordedWarnings, EventsAndReportsAreConsistent)
{
    // Both flags start with the opposite of the expected value, so the checks fail if
    // ResourceLines leaves them untouched.
    bool bom = false, bareLf = true;
    const QStringList lines = ResourceLines(QStringLiteral("EEWDATA"), &bom, &bareLf);
    EXPECT_TRUE(bom);
    EXPECT_FALSE(bareLf);
    ASSERT_FALSE(lines.isEmpty());

    const QSet<QString> intensities = {QStringLiteral("01"), QStringLiteral("02"),
        QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("5-"), QStringLiteral("5+"),
        QStringLiteral("6-"), QStringLiteral("6+"), QStringLiteral("7"), QStringLiteral("-")};
    // lastNo is the number of the latest report in the current event, and expected is the count
    // its header line announced. Both belong to the event being read, while events and reports add
    // up over the whole resource.
    int events = 0, reports = 0, expected = 0, lastNo = 0;
    QDateTime origin, previousOrigin;
    // Compares the finished event with its announced count. It runs at each new header, before
    // lastNo and expected are overwritten; the guard skips the first header, which has no event
    // before it.
    auto closeEvent = [&] {
        if (events > 0) {
            EXPECT_EQ(lastNo, expected) << "the final report's number is the event's count";
        }
    };
    for (const QString &line : lines) {
        // Event headers and reports both have nine fields, but only fields 3 to 6 are checked
        // alike for the two kinds.
        const QStringList f = line.split(u',');
        ASSERT_EQ(f.size(), 9) << line.toStdString();
        EXPECT_TRUE(f[6].endsWith(QStringLiteral("km")) && f[6].chopped(2).toInt() >= 0)
            << line.toStdString();
        // These fields need exactly one digit after the point: "137.2" leaves "2" and passes,
        // while "137" leaves an empty section and fails.
        for (int i : {3, 4, 5}) {
            bool ok = false;
            f[i].toDouble(&ok);
            EXPECT_TRUE(ok && f[i].section(u'.', 1).size() == 1) << line.toStdString();
        }
        // The marker in the first field, leading spaces included, tells a report from an event
        // header, which has its origin time there.
        if (f[0] == QStringLiteral("  >>>>")) {
            ASSERT_GT(events, 0) << "a report before any event";
            ++reports;
            // The header resets lastNo to 0, so reports must count 1, 2, 3 and so on without gaps
            // or repeats.
            EXPECT_EQ(f[2].toInt(), lastNo + 1) << line.toStdString();
            lastNo = f[2].toInt();
            const QDateTime issued = ReadTime(f[1]);
            ASSERT_TRUE(issued.isValid()) << line.toStdString();
            EXPECT_GE(issued, origin) << line.toStdString();
            // A report must come less than ten minutes after its event's origin. One issued at
            // 16:14:18 for an origin of 16:10:09 is 249 seconds late and passes.
            EXPECT_LT(origin.secsTo(issued), 600) << line.toStdString();
            EXPECT_TRUE(intensities.contains(f[7])) << line.toStdString();
            EXPECT_TRUE(f[8] == QStringLiteral("0") || f[8] == QStringLiteral("1"))
                << line.toStdString();
        } else {
            closeEvent();
            ++events;
            lastNo = 0;
            ASSERT_EQ(f[0].size(), 19) << line.toStdString();
            origin = ReadTime(f[0]);
            ASSERT_TRUE(origin.isValid()) << line.toStdString();
            // The first event has no predecessor. Equal origin times are allowed.
            if (previousOrigin.isValid()) {
                EXPECT_LE(previousOrigin, origin) << "events in time order";
            }
            previousOrigin = origin;
            EXPECT_EQ(f[1].size(), 14) << line.toStdString();
            EXPECT_FALSE(EpicenterName(f[2].toInt()).isEmpty()) << line.toStdString();
            EXPECT_TRUE(f[7] == QStringLiteral("0") || f[7] == QStringLiteral("1"))
                << line.toStdString();
            // The header's last field announces how many reports follow; closeEvent compares it
            // with the last report number.
            expected = f[8].toInt();
            EXPECT_GT(expected, 0);
        }
    }
    // No header follows the last event, so it has to be closed here.
    closeEvent();
    EXPECT_EQ(events, 18);
    EXPECT_EQ(reports, 175);
}

TEST(RecordedWarnings, TheNotoEarthquakeIsThere)
{
    const QStringList lines = ResourceLines(QStringLiteral("EEWDATA"));
    const qsizetype at = lines.indexOf(
        QStringLiteral("2024/01/01-16:10:09,20240101161010,390,137.2,37.6,7.4,10km,1,46"));
    // indexOf gives -1 for a missing line, and the offsets below would then point at unrelated
    // lines.
    ASSERT_GE(at, 0);
    EXPECT_EQ(
        lines[at + 1], QStringLiteral("  >>>>,2024/01/01-16:10:16,1,137.2,37.5,5.5,10km,5+,1"));
    EXPECT_EQ(
        lines[at + 46], QStringLiteral("  >>>>,2024/01/01-16:14:18,46,137.2,37.6,7.4,10km,7,1"));
    EXPECT_EQ(EpicenterName(390), QStringLiteral("石川県能登地方"));
}

// One table row: 16 P values, 16 S values and the distance they belong to, with one column per
// depth.
struct SojihyoRow {
    qint32 p[16];
    qint32 s[16];
    qint32 distance;
};

// Cuts the resource into records of 33 little-endian 32-bit integers, 132 bytes each. An
// incomplete record at the end would be dropped, so the test checks the total size separately: 236
// * 132 = 31152.
std::vector<SojihyoRow> LoadSojihyo()
{
    const QByteArray bytes = ResourceBytes(QStringLiteral("SOJIHYODATA"));
    std::vector<SojihyoRow> rows;
    for (qsizetype at = 0; at + 132 <= bytes.size(); at += 132) {
        SojihyoRow r{};
        for (int k = 0; k < 33; ++k) {
            // The conditional below yields a reference, so the value is stored straight into the
            // chosen member. For example k = 17, at byte 68 of the record, goes to s[1], and k =
            // 32 is the distance.
            const qint32 v = qFromLittleEndian<qint32>(bytes.constData() + at + 4 * k);
            (k < 16 ? r.p[k] : k < 32 ? r.s[k - 16] : r.distance) = v;
        }
        rows.push_back(r);
    }
    return rows;
}

TEST(TravelTimes, TableHasTheShapeAndTheTellingRows)
{
    ASSERT_EQ(ResourceBytes(QStringLiteral("SOJIHYODATA")).size(), 31152);
    const std::vector<SojihyoRow> rows = LoadSojihyo();
    ASSERT_EQ(rows.size(), 236u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int d = static_cast<int>(i);
        // The distance step grows in three stretches: rows 0 to 25 give 0 to 50 by 2, rows 26 to
        // 55 give 55 to 200 by 5, and rows 56 to 235 give 210 to 2000 by 10.
        const int want = i < 26 ? 2 * d : i < 56 ? 55 + 5 * (d - 26) : 210 + 10 * (d - 56);
        EXPECT_EQ(rows[i].distance, want) << i;
        for (int k = 0; k < 16; ++k) {
            // In each column S may not be smaller than P, and neither may fall as the distance
            // grows. Row 0 has no row before it to compare with.
            EXPECT_GE(rows[i].s[k], rows[i].p[k]) << i;
            if (i > 0) {
                EXPECT_GE(rows[i].p[k], rows[i - 1].p[k]) << i << " P " << k;
                EXPECT_GE(rows[i].s[k], rows[i - 1].s[k]) << i << " S " << k;
            }
        }
    }
    struct Telling {
        int distance;
        int p[5];
        int s[5];
    };
    // Depths 0, 10, 50, 100, 150 km (columns 0, 1, 5, 10, 15).
    const Telling telling[] = {
        {0, {0, 1773, 7570, 13927, 20155}, {0, 3007, 13035, 24341, 35493}},
        {2, {416, 1808, 7576, 13929, 20157}, {703, 3066, 13045, 24346, 35496}},
        {100, {17683, 17037, 16514, 19497, 24075}, {30048, 29054, 28550, 34132, 42426}},
        {1000, {134060, 132800, 129947, 128519, 127477}, {236682, 234687, 230569, 228859, 227293}},
        {2000, {252705, 251336, 247723, 244661, 241784}, {451912, 449702, 443923, 438997, 434190}},
    };
    // Maps the five sample positions to table columns: sample 2, for 50 km, is column 5.
    const int columns[5] = {0, 1, 5, 10, 15};
    for (const Telling &t : telling) {
        // Searches by distance and not by row number, so the samples do not depend on the uneven
        // steps. The iterator is checked before it is used.
        const auto it = std::find_if(rows.begin(), rows.end(),
            [&](const SojihyoRow &r) { return r.distance == t.distance; });
        ASSERT_NE(it, rows.end()) << t.distance;
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(it->p[columns[c]], t.p[c])
                << "P at " << t.distance << " km, column " << columns[c];
            EXPECT_EQ(it->s[columns[c]], t.s[c])
                << "S at " << t.distance << " km, column " << columns[c];
        }
    }
}

} // namespace
} // namespace tavrio::test
