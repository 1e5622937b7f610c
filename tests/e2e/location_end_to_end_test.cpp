#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/geodesy.h"
#include "location_session.h"
#include "test_support.h"

// The real program on an X server of its own, driven by xdotool as a user would: on the
// basic settings page's location tab the user opens the map, searches an address, asks
// for its information and applies. The ini file holds the new home, and the monitor takes
// it without a restart: its debug line names the new home, and the next warning of the
// replayed feed is estimated for the new home and its amplification (EEW log).
namespace {

using namespace tavrio::e2e;

// The address typed, and the amplification the J-SHIS stand-in answers.
const QString kAddress = QStringLiteral("宮城県仙台市青葉区本町");
const QString kAmpFactor = QStringLiteral("1.87");

// "Epicenter=141.8,37.7", "Magunitude=7.1", ... of each report in an event's EEW log.
struct TLoggedReport {
    tavrio::TPointF Epicenter;
    float Magnitude = 0;
    int Depth = 0;
    float EstShindo = -1;
};

std::vector<TLoggedReport> ReadEEWLog(const QString &text)
{
    std::vector<TLoggedReport> reports;
    for (const QString &entry : text.split(QStringLiteral("----\r\n"), Qt::SkipEmptyParts)) {
        TLoggedReport r;
        for (const QString &line : entry.split(QStringLiteral("\r\n"))) {
            const QString value = line.section(u'=', 1);
            if (line.startsWith(QStringLiteral("Epicenter=")))
                r.Epicenter
                    = {value.section(u',', 0, 0).toFloat(), value.section(u',', 1).toFloat()};
            else if (line.startsWith(QStringLiteral("Magunitude=")))
                r.Magnitude = value.toFloat();
            else if (line.startsWith(QStringLiteral("DepthInt=")))
                r.Depth = value.toInt();
            else if (line.startsWith(QStringLiteral("EstShindo=")))
                r.EstShindo = value.toFloat();
        }
        reports.push_back(r);
    }
    return reports;
}

class LocationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        TAVRIO_REQUIRE_SHARED_DATA();
        QString error;
        if (!m_session.Program().Prepare(error))
            GTEST_SKIP() << error.toStdString();
        ASSERT_TRUE(m_session.Start(kAmpFactor,
            QStringLiteral("[EEW]\r\nAddToLog=1\r\n[InfoPanel]\r\nEstShindoEnabled=1\r\n"), error))
            << error.toStdString();
    }
    void TearDown() override { m_session.Stop(HasFailure()); }

    TLocationSession m_session;
};

} // namespace

TEST_F(LocationEndToEnd, SearchedHomeIsAppliedAndTheMonitorTakesItAtOnce)
{
    const QPointF searched = m_session.Maps().Searched(kAddress);
    ASSERT_FALSE(searched.isNull()) << "the map-server does not know " << kAddress.toStdString();
    QString error;
    ASSERT_TRUE(m_session.OpenBasicOptions(kLocationTab, error)) << error.toStdString();
    ASSERT_TRUE(m_session.OpenMap(error)) << error.toStdString();
    ASSERT_TRUE(m_session.Search(kAddress, error)) << error.toStdString();
    TWindowDriver &window = m_session.Window();
    ASSERT_TRUE(window.Press(kInformation, {kLocationGrid, "the area and amplification"}, error))
        << error.toStdString();
    m_session.Snap(QStringLiteral("before-apply.png"));
    ASSERT_TRUE(window.Press(kApply, error)) << error.toStdString();
    ASSERT_TRUE(WaitFor(
        [&] { return m_session.IniValue("UserLocation", "AreaCode") == QStringLiteral("222"); },
        30000))
        << "the ini never got the new home";
    const QStringList logsBefore
        = m_session.Program().Files(QStringLiteral("EEW_Log"), QStringLiteral("2*.log"));

    // The ini: the searched point, its area, prefecture, municipality and amplification.
    EXPECT_NEAR(m_session.IniValue("UserLocation", "Latitude").toDouble(), searched.y(), 1e-4);
    EXPECT_NEAR(m_session.IniValue("UserLocation", "Longitude").toDouble(), searched.x(), 1e-4);
    EXPECT_EQ(m_session.IniValue("UserLocation", "AreaName"), QStringLiteral("宮城県中部"));
    EXPECT_EQ(m_session.IniValue("UserLocation", "Prefecture"), QStringLiteral("宮城県"));
    EXPECT_EQ(m_session.IniValue("UserLocation", "City"), QStringLiteral("仙台市"));
    EXPECT_EQ(m_session.IniValue("UserLocation", "AmpFactor").toDouble(), kAmpFactor.toDouble());

    // The monitor took the new home at its next tick.
    ASSERT_TRUE(WaitFor(
        [&] {
            return m_session.Program()
                .Text(QStringLiteral("TavrioDebug.log"))
                .contains(QStringLiteral("Settings applied: UserLocation home"));
        },
        20000));
    const QString debug = m_session.Program().Text(QStringLiteral("TavrioDebug.log"));
    EXPECT_TRUE(debug.contains(
        QStringLiteral("home %1,%2").arg(searched.x(), 0, 'f', 4).arg(searched.y(), 0, 'f', 4)))
        << debug.toStdString();

    // Back to the map. The next warning of the replayed feed (it loops every 135 s) is
    // estimated for the new home with its amplification.
    ASSERT_TRUE(window.Press(kPageBack, error)) << error.toStdString();
    QString log;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const QString &name :
                m_session.Program().Files(QStringLiteral("EEW_Log"), QStringLiteral("2*.log"))) {
                if (logsBefore.contains(name))
                    continue;
                log = m_session.Program().Text(QStringLiteral("EEW_Log/") + name);
                if (log.count(QStringLiteral("ReportNo=")) >= 5)
                    return true;
            }
            return false;
        },
        300000))
        << "no whole warning came after the home was applied";
    const std::vector<TLoggedReport> reports = ReadEEWLog(log);
    ASSERT_EQ(reports.size(), 5u);
    const tavrio::TPointF home{static_cast<float>(searched.x()), static_cast<float>(searched.y())};
    const tavrio::TPointF tokyo{139.6922f, 35.6896f};
    for (const TLoggedReport &r : reports) {
        const float expected
            = tavrio::GetShindo(r.Epicenter, r.Magnitude, r.Depth, home, kAmpFactor.toFloat());
        const float atTokyo = tavrio::GetShindo(r.Epicenter, r.Magnitude, r.Depth, tokyo, 1.44f);
        // The log writes the estimate to one significant digit.
        EXPECT_NEAR(r.EstShindo, expected, 0.51) << "M" << r.Magnitude;
        EXPECT_GT(std::abs(r.EstShindo - atTokyo), 0.5f) << "M" << r.Magnitude;
    }
}
