/*
 * Checks the conversion of coordinates to map pixels, distances and destinations on the earth, and
 * the estimation and classing of seismic intensity. Expected values come from fixed tables, from a
 * second implementation of the distance formula, or from letting two functions check each other.
 * Functions that write to the error log on bad input are tested through the GeodesyLog fixture,
 * which also makes sure that valid input logs nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include <QTemporaryDir>

#include "common/geodesy.h"
#include "common/globals.h"
#include "common/log.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// Stands for a missing or broken coordinate. NaN is unequal even to itself, so ordinary range
// comparisons with it come out false.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every case gets its own program folder so that the error lines of one case are not
// mistaken for another's.
class GeodesyLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // AppFolder is a global that decides where the log goes. It is pointed at the temporary
        // folder here and restored in TearDown, before that folder is deleted with the fixture.
        m_savedFolder = AppFolder;
        AppFolder = m_dir.path();
    }
    void TearDown() override { AppFolder = m_savedFolder; }
    QStringList ErrorLines() const
    {
        // Log lines end in CR LF, and skipping empty parts keeps the last line end from counting
        // as a line. If nothing was logged, the list is empty.
        return QString::fromUtf8(test::ReadFile(m_dir.filePath(LogFileName(ltError))))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    QString m_savedFolder;
};

// Hubeny's formula written out again in double precision, as an independent check of
// the single-precision implementation.
double HubenyKm(double lonA, double latA, double lonB, double latB)
{
    const double r = std::numbers::pi / 180;
    // The formula works with the mean latitude of the two points. The radii of curvature m (north
    // to south) and n (east to west) are taken there, and cos(mu) narrows the east-west part
    // towards the poles. Swapping the points only changes the signs of dy and dx, which the
    // squares remove.
    const double mu = (latA + latB) / 2 * r;
    const double w2 = 1 - 0.006674 * std::sin(mu) * std::sin(mu);
    const double m = 6334834 / std::sqrt(w2 * w2 * w2);
    const double n = 6377397 / std::sqrt(w2);
    const double dy = m * (latA - latB) * r;
    const double dx = n * std::cos(mu) * (lonA - lonB) * r;
    // The radii are in metres, so the division turns the result into kilometres.
    return std::sqrt(dy * dy + dx * dx) / 1000;
}

} // namespace

TEST(LatLonToMapXY, ReferencePointsOfTheJapanMap)
{
    // The first row is the anchor. One degree east adds 34.77 px: 480 + 34.77 = 514.77, which
    // becomes 515. Y grows downwards, so going north makes it smaller.
    const struct {
        TPointF pos;
        TPoint expected;
    } cases[] = {
        {{135.57f, 35.7f}, {480, 485}}, // the map's fitting point
        {{136.57f, 35.7f}, {515, 485}}, // one degree east: 34.77 px
        {{135.57f, 36.7f}, {480, 442}}, // one degree north at 35.7: about 43 px
        {{122.93f, 24.45f}, {41, 939}}, // Yonaguni, the south-west corner
        {{145.8f, 45.5f}, {836, 34}}, // Soya strait, the north-east
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos.X << "," << c.pos.Y);
        EXPECT_EQ(LatLonToMapXY(c.pos), c.expected);
    }
}

TEST(LatLonToWorldXY, BandWrapAndMirror)
{
    // Points outside the latitude band give {0, 0}, so callers can recognise them. The scale is
    // slightly more than 4 px a degree: 170 W lies 320 degrees west of the centre meridian, and
    // 877 after adding 1440 means about 1283 px for them, where exactly 4 px would have given 880.
    const struct {
        const char *name;
        TPointF pos;
        TPoint expected;
    } cases[] = {
        {"north of the band", {140.0f, 84.0f}, {0, 0}},
        {"south of the band", {140.0f, -56.0f}, {0, 0}},
        {"equator at 100 E", {100.0f, 0.0f}, {520, 662}},
        {"centre meridian", {150.0f, 0.0f}, {720, 662}},
        {"170 W wraps by 1440", {-170.0f, 0.0f}, {877, 662}},
        {"reference latitude 63.7", {150.0f, 63.7f}, {720, 331}},
        {"63.7 S is south of the band", {150.0f, -63.7f}, {0, 0}},
        {"mirrored south 30", {150.0f, -30.0f}, {720, 1324 - LatLonToWorldXY({150.0f, 30.0f}).Y}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LatLonToWorldXY(c.pos), c.expected);
    }
    // North and south of the equator are symmetric about Y = 662.
    EXPECT_EQ(LatLonToWorldXY({150.0f, 30.0f}).Y + LatLonToWorldXY({150.0f, -30.0f}).Y, 1324);
}

TEST_F(GeodesyLog, HubenyDistances)
{
    const struct {
        const char *name;
        TPointF a;
        TPointF b;
    } cases[] = {
        {"Tokyo to Osaka", {139.6917f, 35.6895f}, {135.5023f, 34.6937f}},
        {"one degree of latitude", {135.0f, 35.0f}, {135.0f, 36.0f}},
        {"one degree of longitude", {135.0f, 35.0f}, {136.0f, 35.0f}},
        {"Sapporo to Naha", {141.35f, 43.06f}, {127.68f, 26.21f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const double expected = HubenyKm(c.a.X, c.a.Y, c.b.X, c.b.Y);
        const float got = GetHubenyDistance(c.a, c.b);
        // The tolerance is two millionths of the distance plus one metre, which leaves room for
        // single-precision rounding but not for a different formula.
        EXPECT_NEAR(got, expected, expected * 2e-6 + 1e-3);
        EXPECT_FLOAT_EQ(GetHubenyDistance(c.b, c.a), got); // symmetric
    }
    // A literal distance as well, in case the function and the check formula above share the same
    // mistake.
    EXPECT_NEAR(GetHubenyDistance({139.6917f, 35.6895f}, {135.5023f, 34.6937f}), 397.17, 0.01);
    EXPECT_EQ(GetHubenyDistance({139.7f, 35.7f}, {139.7f, 35.7f}), 0.0f);
    EXPECT_TRUE(ErrorLines().isEmpty());
}

TEST_F(GeodesyLog, HubenyOfAnInvalidPointIsZeroWithAnErrorLine)
{
    // The caller gets an ordinary 0, the same as for two equal points, so only the log line tells
    // the two apart.
    EXPECT_EQ(GetHubenyDistance({kNaN, 35.0f}, {135.0f, 35.0f}), 0.0f);
    const QStringList lines = ErrorLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("-GetHubenyDistance:"))) << lines[0].toStdString();
}

TEST_F(GeodesyLog, VincentyDestinations)
{
    // Going east or west at 35 N ends slightly south of the start, as a great circle bends towards
    // the equator. The two are mirror images: 135 plus and minus 1.096596 degrees. The last row
    // keeps 180.798315 as it is, so callers must expect longitudes beyond 180.
    const struct {
        const char *name;
        TPointF start;
        float bearing;
        float km;
        TPointF expected;
    } cases[] = {
        {"distance 0 stays", {135.123456f, 35.654321f}, 123.0f, 0.0f, {135.123456f, 35.654321f}},
        {"north one degree", {135.0f, 35.0f}, 0.0f, 111.32f, {135.0f, 36.000004f}},
        {"east 100 km", {135.0f, 35.0f}, 90.0f, 100.0f, {136.096596f, 34.995069f}},
        {"west 100 km", {135.0f, 35.0f}, 270.0f, 100.0f, {133.903404f, 34.995069f}},
        {"crossing 180 is not wrapped", {179.9f, 0.0f}, 90.0f, 100.0f, {180.798315f, 0.0f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TPointF got = Vincenty(c.start, c.bearing, c.km);
        EXPECT_NEAR(got.X, c.expected.X, 2e-5);
        EXPECT_NEAR(got.Y, c.expected.Y, 2e-5);
    }
    // The sphere and the Bessel ellipsoid agree on distances to a few parts per thousand.
    const TPointF start{140.0f, 38.0f};
    // Goes out with one function and measures back with the other. The tolerance of 0.6 percent
    // allows 60 m at 10 km and 3 km at 500 km, the room needed between the two earth models.
    for (float bearing : {0.0f, 45.0f, 90.0f, 180.0f, 270.0f})
        for (float km : {10.0f, 100.0f, 500.0f}) {
            SCOPED_TRACE(testing::Message() << bearing << " deg " << km << " km");
            EXPECT_NEAR(GetHubenyDistance(start, Vincenty(start, bearing, km)), km, km * 0.006);
        }
    EXPECT_TRUE(ErrorLines().isEmpty());
}

TEST_F(GeodesyLog, VincentyOfAnInvalidStartIsOriginWithAnErrorLine)
{
    EXPECT_EQ(Vincenty({135.0f, kNaN}, 90.0f, 10.0f), (TPointF{0.0f, 0.0f}));
    const QStringList lines = ErrorLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("-Vincenty:"))) << lines[0].toStdString();
}

TEST_F(GeodesyLog, KmToMapPixels)
{
    // 100 km at 35 N is about 1.096 degrees of longitude, 34.77 px each.
    EXPECT_EQ(KmToMapPixels({135.0f, 35.0f}, 100.0f), 38);
    EXPECT_EQ(KmToMapPixels({135.0f, 35.0f}, 0.0f), 0);
    // Further north a kilometre spans more longitude, so more pixels.
    EXPECT_GT(KmToMapPixels({141.0f, 43.0f}, 100.0f), KmToMapPixels({127.7f, 26.2f}, 100.0f));
    // Monotonic in the distance.
    int previous = 0;
    // Steps of 50 are exact in a float, so the loop does reach 500. As previous starts at 0, the
    // first distance must already give at least one pixel.
    for (float km = 50.0f; km <= 500.0f; km += 50.0f) {
        const int px = KmToMapPixels({138.0f, 36.0f}, km);
        EXPECT_GT(px, previous) << km;
        previous = px;
    }
    EXPECT_TRUE(ErrorLines().isEmpty());

    EXPECT_EQ(KmToMapPixels({135.0f, 35.0f}, kNaN), 0);
    EXPECT_EQ(KmToMapPixels({kNaN, 35.0f}, 10.0f), 0);
    // One line for the bad distance and one for the bad point. The check for an empty log had to
    // come before these calls, as lines accumulate in the file.
    EXPECT_EQ(ErrorLines().size(), 2);
}

TEST_F(GeodesyLog, GetShindoEstimates)
{
    const struct {
        const char *name;
        TPointF epicenter;
        float magnitude;
        int depth;
        TPointF site;
        float amp;
        double expected;
    } cases[] = {
        // Half the fault (18 km for Mw 7.4) exceeds the 10 km distance: X = 3.
        {"at the epicentre, X clamped to 3", {137.2f, 37.5f}, 7.6f, 10, {137.2f, 37.5f}, 1.0f,
            5.788972},
        {"Noto to Kanazawa", {137.2f, 37.5f}, 7.6f, 10, {136.6f, 36.6f}, 1.4f, 4.550512},
        {"deep M5 under Tokyo", {139.7f, 35.7f}, 5.0f, 50, {139.7f, 35.7f}, 1.0f, 2.534217},
        {"small and far is 0, not negative", {142.0f, 40.0f}, 3.0f, 50, {130.0f, 33.0f}, 1.0f, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(GetShindo(c.epicenter, c.magnitude, c.depth, c.site, c.amp), c.expected, 2e-4);
    }
    // A softer ground raises the estimate by 1.72 log10 of the factor.
    const float base = GetShindo({137.2f, 37.5f}, 7.6f, 10, {136.6f, 36.6f}, 1.0f);
    const float soft = GetShindo({137.2f, 37.5f}, 7.6f, 10, {136.6f, 36.6f}, 2.0f);
    // Doubling the factor adds 1.72 times 0.301, about 0.518, whatever the earthquake. The other
    // inputs are equal in both calls, so their part cancels out.
    EXPECT_NEAR(soft - base, 1.72 * std::log10(2.0), 1e-4);
    EXPECT_TRUE(ErrorLines().isEmpty());
}

// 7 magnitudes, 4 depths and 3 ground factors, all for a site far from the source, where the bare
// estimate for weak shocks would fall below 0.
TEST_F(GeodesyLog, GetShindoIsNeverNegative)
{
    for (float magnitude = 0.0f; magnitude <= 9.0f; magnitude += 1.5f)
        for (int depth : {0, 10, 100, 700})
            for (float amp : {0.1f, 1.0f, 3.0f}) {
                const float i = GetShindo({140.0f, 38.0f}, magnitude, depth, {128.0f, 26.0f}, amp);
                EXPECT_GE(i, 0.0f) << magnitude << " " << depth << " " << amp;
            }
}

TEST_F(GeodesyLog, GetShindoWithoutAmplificationIsZeroWithAnErrorLine)
{
    // The estimate takes the logarithm of the factor, which has no usable value for zero, negative
    // numbers or NaN. Each of the three calls must write its own line.
    for (float amp : {0.0f, -1.0f, kNaN}) {
        SCOPED_TRACE(amp);
        EXPECT_EQ(GetShindo({137.2f, 37.5f}, 7.6f, 10, {136.6f, 36.6f}, amp), 0.0f);
    }
    const QStringList lines = ErrorLines();
    ASSERT_EQ(lines.size(), 3);
    for (const QString &line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral("-GetShindo:"))) << line.toStdString();
}

TEST(ShindoToIndex, ClassEdges)
{
    // Each class includes its lower edge: 0.49 is still index 2 and 0.5 is already 3. From 4.5 to
    // 6.5 the classes are half a unit wide, so 4.5, 5.0, 5.5 and 6.0 give 7, 8, 9 and 10. Index 1
    // is kept for values below 0 and for NaN, which makes it differ from a measured 0.
    const struct {
        float value;
        int index;
    } cases[] = {
        {kNaN, 1},
        {-std::numeric_limits<float>::infinity(), 1},
        {-0.1f, 1},
        {0.0f, 2},
        {0.49f, 2},
        {0.5f, 3},
        {1.5f, 4},
        {2.5f, 5},
        {3.49f, 5},
        {3.5f, 6},
        {4.49f, 6},
        {4.5f, 7},
        {4.99f, 7},
        {5.0f, 8},
        {5.5f, 9},
        {6.0f, 10},
        {6.49f, 10},
        {6.5f, 11},
        {7.0f, 11},
        {std::numeric_limits<float>::infinity(), 11},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShindoToIndex(c.value), c.index) << c.value;
}

TEST(ShindoStrToSingle, NumbersLabelsAndTheRest)
{
    // A label with a half gives the lower edge of its class, so that ShindoToIndex leads back to
    // the same class: 5弱 gives 4.5 and then 7. Anything not recognised gives 0.0 and thus index 2,
    // the same as a real "0". This includes 7+, which has no halves, and a label with a blank
    // inside.
    const struct {
        const char16_t *text;
        float value;
        int index; // the class ShindoToIndex gives back
    } cases[] = {
        {u"3", 3.0f, 5},
        {u"04", 4.0f, 6},
        {u"7", 7.0f, 11},
        {u"0", 0.0f, 2},
        {u"5-", 4.5f, 7},
        {u"5弱", 4.5f, 7},
        {u"5+", 5.0f, 8},
        {u"5強", 5.0f, 8},
        {u"6-", 5.5f, 9},
        {u"6弱", 5.5f, 9},
        {u"6+", 6.0f, 10},
        {u"6強", 6.0f, 10},
        {u"", 0.0f, 2},
        {u"不明", 0.0f, 2},
        {u"7+", 0.0f, 2},
        {u"5 弱", 0.0f, 2},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        // Exact comparison works here, since whole and half numbers of this size have exact float
        // values.
        EXPECT_EQ(ShindoStrToSingle(text), c.value);
        EXPECT_EQ(ShindoToIndex(ShindoStrToSingle(text)), c.index);
    }
}
