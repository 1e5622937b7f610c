/*
 * Checks how an earthquake report is turned into display values, without drawing anything.
 * EEWPanelStateFor takes the colours, an optional site, an optional report and the current time,
 * and returns the texts, colours, icons and enabled flags of the panel; EEWReportRow formats a
 * report as list columns. The tests start from the report built by Report(), change the fields
 * they are about and compare the result. Because the time is passed in as kNow, the countdown
 * results do not depend on the real clock.
 */
#include <gtest/gtest.h>

#include "maps/eew_panel.h"

namespace tavrio {
namespace {

const TDateTime kNow = EncodeDateTime(2024, 5, 1, 12, 0, 0);

// The baseline report, issued ten seconds before kNow. Its arrival time of -1.0 switches the
// countdown off. The depth is held twice, as text and as a number, and changing one does not
// change the other.
TEEWRec Report(float magnitude, bool alert = false)
{
    TEEWRec r;
    r.ReportID = QStringLiteral("20240501120000");
    r.ReportNo = 3;
    r.Magnitude = magnitude;
    r.IsAlert = alert;
    r.EpicenterName = QStringLiteral("千葉県北西部");
    r.Epicenter = {140.1f, 35.6f};
    r.Depth = QStringLiteral("60km");
    r.DepthInt = 60;
    r.MaxShindo = QStringLiteral("4");
    r.ReportTime = EncodeDateTime(2024, 5, 1, 11, 59, 50);
    r.ArrivalTime = -1.0;
    return r;
}

TEST(EEWPanel, TitleBarColourByMagnitudeAndWarning)
{
    const TEEWPanelColors colors;
    // Pins the limit at magnitude 6.0: 5.9 gives an orange title with black text, 6.0 a red one
    // with white text. A warning is red even at 4.0. Colours are written as ARGB.
    const struct {
        float magnitude;
        bool alert;
        quint32 title;
        quint32 text;
    } cases[] = {
        {5.9f, false, 0xFFFFA500, kEEWPanelBlack},
        {6.0f, false, 0xFFFF0000, kEEWPanelWhite},
        {4.0f, true, 0xFFFF0000, kEEWPanelWhite},
    };
    for (const auto &c : cases) {
        const TEEWRec r = Report(c.magnitude, c.alert);
        const auto s = EEWPanelStateFor(colors, nullptr, &r, kNow);
        EXPECT_EQ(s.TitleColor, c.title) << c.magnitude;
        EXPECT_EQ(s.ReportLineColor, c.text) << c.magnitude;
        EXPECT_EQ(s.TitleText, QStringLiteral("緊急地震速報"));
    }
}

TEST(EEWPanel, MagnitudeColourAndText)
{
    const TEEWPanelColors colors;
    // The expected indexes follow rounding to the nearest whole number with halves going to the
    // even one, capped at 7: 4.5 gives 4, 5.5 gives 6, and 7.6 and 8.8 both give 7. The text keeps
    // its one decimal.
    const struct {
        float magnitude;
        int colorIndex;
        const char *text;
    } cases[] = {{7.6f, 7, "7.6"}, {0.4f, 0, "0.4"}, {8.8f, 7, "8.8"}, {5.9f, 6, "5.9"},
        {4.5f, 4, "4.5"}, {5.5f, 6, "5.5"}};
    for (const auto &c : cases) {
        const TEEWRec r = Report(c.magnitude);
        const auto s = EEWPanelStateFor(colors, nullptr, &r, kNow);
        EXPECT_EQ(s.MagnitudeColor, colors.Magnitude[static_cast<size_t>(c.colorIndex)])
            << c.magnitude;
        EXPECT_EQ(s.MagnitudeText, QString::fromLatin1(c.text));
        EXPECT_TRUE(s.MagnitudeEnabled);
    }
}

TEST(EEWPanel, CountdownTextsAndColours)
{
    const TEEWPanelColors colors;
    const QString reached = QStringLiteral("到達");
    // Seconds are cut, not rounded: 119.5 shows 119 and 9.9 shows 9. The colour changes with them:
    // black at 120, green from 119 down to 10, red below 10 and blue once the wave has arrived.
    const struct {
        const char *name;
        // Two values are not times: 0.0 means that the S wave has passed, -1.0 that there is no
        // countdown.
        TDateTime arrival;
        // From 150 km down the countdown is disabled even with a valid arrival time; 149 km still
        // counts.
        int depth;
        bool enabled;
        QString text;
        quint32 color;
    } cases[] = {
        {"120 s", IncSecond(kNow, 120), 60, true, QStringLiteral("120"), 0xFF000000},
        {"119 s", IncSecond(kNow, 119.5), 60, true, QStringLiteral("119"), 0xFF006400},
        {"10 s", IncSecond(kNow, 10), 60, true, QStringLiteral("10"), 0xFF006400},
        {"9 s", IncSecond(kNow, 9.9), 60, true, QStringLiteral("9"), 0xFFFF0000},
        {"0.5 s", IncSecond(kNow, 0.5), 60, true, QStringLiteral("0"), 0xFFFF0000},
        {"passed", IncSecond(kNow, -1), 60, true, reached, 0xFF0000FF},
        {"S wave passed", 0.0, 60, true, reached, 0xFF0000FF},
        {"off", -1.0, 60, false, QStringLiteral("-"), kEEWPanelGrey},
        {"150 km deep", IncSecond(kNow, 30), 150, false, QStringLiteral("-"), kEEWPanelGrey},
        {"149 km deep", IncSecond(kNow, 30), 149, true, QStringLiteral("30"), 0xFF006400},
    };
    for (const auto &c : cases) {
        TEEWRec r = Report(5.0f);
        r.ArrivalTime = c.arrival;
        // Only the number changes here, the depth text stays at 60km, so the countdown limit must
        // come from DepthInt.
        r.DepthInt = c.depth;
        const auto s = EEWPanelStateFor(colors, nullptr, &r, kNow);
        EXPECT_EQ(s.CountdownEnabled, c.enabled) << c.name;
        EXPECT_EQ(s.CountdownText, c.text) << c.name;
        EXPECT_EQ(s.CountdownColor, c.color) << c.name;
    }
}

TEST(EEWPanel, ReportLineAndIcons)
{
    const TEEWPanelColors colors;
    TEEWRec r = Report(5.4f);
    r.MaxShindo = QStringLiteral("5弱");
    r.EstShindo = 3.2f;
    TSiteRec site;
    site.CityName = QStringLiteral("千代田区");
    site.Shindo = 2.34f;
    auto s = EEWPanelStateFor(colors, &site, &r, kNow);
    EXPECT_EQ(s.ReportLine, QStringLiteral("(3報)  千葉県北西部140.1E 35.6N\u300060km"));
    // The three icons agree with one scale: 2.34 gives 4, 3.2 gives 5 and a maximum of 5弱 gives 7.
    EXPECT_EQ(s.MaxShindoIcon, 7);
    EXPECT_TRUE(s.EstShindoEnabled);
    EXPECT_EQ(s.EstShindoIcon, 5);
    EXPECT_EQ(s.SiteIcon, 4);
    EXPECT_EQ(s.SiteHint, QStringLiteral("千代田区の震度: 2.3"));

    r.IsFinal = true;
    r.EstShindo = 0;
    // The same report as a final one, without an estimate or a site: both icons fall back to 0,
    // and the hint must be empty.
    s = EEWPanelStateFor(colors, nullptr, &r, kNow);
    EXPECT_TRUE(s.ReportLine.startsWith(QStringLiteral("(3報終)  ")));
    EXPECT_EQ(s.EstShindoIcon, 0);
    EXPECT_FALSE(s.EstShindoEnabledChanged);
    EXPECT_EQ(s.SiteIcon, 0);
    EXPECT_TRUE(s.SiteHint.isEmpty());
}

TEST(EEWPanel, WithoutAReportShowsTheQuietTitle)
{
    const TEEWPanelColors colors;
    // With neither site nor report the state must still be complete, with its fields disabled and
    // the report line marked as unchanged.
    const auto s = EEWPanelStateFor(colors, nullptr, nullptr, kNow);
    EXPECT_EQ(s.TitleColor, 0xFFE0E0E0u);
    EXPECT_EQ(s.TitleText, QStringLiteral("現在地のリアルタイム震度"));
    EXPECT_FALSE(s.ReportLineChanged);
    EXPECT_FALSE(s.MagnitudeEnabled);
    EXPECT_FALSE(s.MaxShindoEnabled);
    EXPECT_FALSE(s.CountdownEnabled);
    EXPECT_FALSE(s.EstShindoEnabled);
    EXPECT_TRUE(s.MagnitudeText.isEmpty());
    EXPECT_TRUE(s.CountdownText.isEmpty());
}

TEST(EEWPanel, ReportRowColumns)
{
    TEEWRec r = Report(6.1f);
    r.MaxShindo = QStringLiteral("5弱");
    // The time column leaves out the date, and the number keeps two trailing spaces; a final
    // report has its mark between the number and those spaces.
    EXPECT_EQ(EEWReportRow(r),
        QStringList({QStringLiteral("3  "), QStringLiteral("11:59:50"),
            QStringLiteral("140.1 35.6 60km"), QStringLiteral("M6.1 最大5弱")}));
    r.IsFinal = true;
    r.ReportNo = 13;
    EXPECT_EQ(EEWReportRow(r)[0], QStringLiteral("13(終)  "));
}

} // namespace
} // namespace tavrio
