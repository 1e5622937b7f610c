#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "common/geodesy.h"
#include "e2e_harness.h"
#include "monitor/intensity_renderer.h"
#include "monitor/map_positions.h"
#include "settings/ini_file.h"
#include "test_support.h"
#include "window_driver.h"

// The settings file of the real program, edited by hand while the program runs.
namespace {

using namespace tavrio::e2e;

// The realtime map in the window: under the 32-pixel title bar, 320 x 380, showing the
// Middle view of the layer.
const QRect kMapArea(0, 32, 320, 380);

// A place of the layer on a picture of the map.
QPoint OnMap(tavrio::TPoint layer)
{
    const tavrio::TRectI view = tavrio::MapPosRects[tavrio::kMapPosMiddle];
    const double scale = static_cast<double>(kMapArea.width()) / view.Width();
    return {static_cast<int>(std::lround((layer.X - view.Left) * scale)),
        static_cast<int>(std::lround((layer.Y - view.Top) * scale))};
}

// Pixels of the home marker's red within 14 pixels of a place of the map.
int MarkerRedAround(const QImage &map, QPoint centre)
{
    int count = 0;
    for (int y = centre.y() - 14; y <= centre.y() + 14; ++y)
        for (int x = centre.x() - 14; x <= centre.x() + 14; ++x) {
            if (!map.rect().contains(x, y))
                continue;
            const QColor c = map.pixelColor(x, y);
            count += c.red() > 190 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    return count;
}

// Pixels of the map in one of the spots' colours.
int SpotPixels(const QImage &map)
{
    int count = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) {
            const QColor c = map.pixelColor(x, y);
            for (const quint32 spot : tavrio::SpotColors) {
                const QColor s = QColor::fromRgba(spot);
                if (std::abs(c.red() - s.red()) + std::abs(c.green() - s.green())
                        + std::abs(c.blue() - s.blue())
                    < 12) {
                    ++count;
                    break;
                }
            }
        }
    return count;
}

class SettingsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        if (!m_program.Prepare(error))
            GTEST_SKIP() << error.toStdString();
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "program folder kept for a look: " << m_program.Path({}).toStdString()
                      << '\n';
        m_program.KeepOnFailure(HasFailure());
    }

    QString IniValue(const char *section, const char *key) const
    {
        tavrio::TIniFile ini;
        ini.LoadFromFile(m_program.Path(QStringLiteral("Tavrio.ini")));
        return ini.ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("-"));
    }

    TProgramFolder m_program;
};

} // namespace

// The user changes a value and adds a section of their own while the program runs; the
// close writes what the program has to write (every setting the file lacked) and keeps
// both edits.
TEST_F(SettingsEndToEnd, AFileEditedByHandWhileTheProgramRunsKeepsTheEditsAtClose)
{
    m_program.WriteIni(QStringLiteral("http://127.0.0.1:9/(date)/(datetime).json"),
        QStringLiteral("[NonUI]\r\nIsDebug=1\r\n[KyoshinBasic]\r\nNoBlueSpot=2\r\n"));
    ASSERT_TRUE(m_program.Start(QStringLiteral("offscreen")));
    ASSERT_TRUE(WaitFor(
        [&] {
            return m_program.Text(QStringLiteral("TavrioDebug.log"))
                .contains(QStringLiteral("FormShown"));
        },
        60000))
        << "the window's first-paint step never ran";
    EXPECT_EQ(IniValue("KyoshinBasic", "AccessDelay"), QStringLiteral("-"))
        << "nothing is written before the close";

    const QString path = m_program.Path(QStringLiteral("Tavrio.ini"));
    QString text = m_program.Text(QStringLiteral("Tavrio.ini"));
    ASSERT_TRUE(text.contains(QStringLiteral("NoBlueSpot=2")));
    text.replace(QStringLiteral("NoBlueSpot=2"), QStringLiteral("NoBlueSpot=7"));
    text += QStringLiteral("\r\n[MyNotes]\r\nWhy=spots below 7 are noise here\r\n");
    tavrio::test::WriteFile(path, text.toUtf8());

    ASSERT_TRUE(m_program.Terminate(20000));
    EXPECT_EQ(m_program.Process().exitCode(), 0);
    EXPECT_EQ(IniValue("KyoshinBasic", "NoBlueSpot"), QStringLiteral("7"));
    EXPECT_EQ(IniValue("MyNotes", "Why"), QStringLiteral("spots below 7 are noise here"));
    EXPECT_EQ(IniValue("KyoshinBasic", "AccessDelay"), QStringLiteral("2000"));
    EXPECT_EQ(IniValue("NonUI", "IsDebug"), QStringLiteral("1"));
    EXPECT_NE(IniValue("NonUI", "MainFormLeft"), QStringLiteral("-"));
}

// A user on the advanced settings page: the home's latitude on 現在地 and the spot size on
// モニタ基本, each section applied. The file holds both at once, the monitor takes them at
// its next tick (its debug lines) and the next frames show them: the home marker has moved
// north and the spots are small, with no restart.
TEST_F(SettingsEndToEnd, TheAdvancedSettingsPageMovesTheHomeAndShrinksTheSpotsAtOnce)
{
    QString error;
    TXSession x;
    ASSERT_TRUE(x.Start(error)) << error.toStdString();
    if (!QFile::exists(BinaryPath(QStringLiteral("tools/feed-replay/feed-replay"))))
        GTEST_SKIP() << "the replay server is not built";
    // A quiet minute of the recording, looped: the map shows the sites' spots and no warning.
    QTemporaryDir recording;
    ASSERT_TRUE(CopyRecordingStart(
        SourcePath(QStringLiteral("tools/feed-replay/scenario")), recording.path(), 60));
    TFeedReplay feed;
    ASSERT_TRUE(feed.Start(recording.path(), 0, error)) << error.toStdString();
    m_program.WriteIni(feed.FeedUrl(),
        QStringLiteral("[NonUI]\r\nMainFormLeft=0\r\nMainFormTop=0\r\nIsDebug=1\r\n"
                       "[KyoshinBasic]\r\nNoBlueSpot=0\r\n"
                       "[UserLocation]\r\nLongitude=142.5000\r\nLatitude=35.6896\r\n"));
    ASSERT_TRUE(m_program.Start(QStringLiteral("xcb"), x.Display()));
    TWindowDriver window(x, m_program);
    ASSERT_TRUE(window.Attach(error)) << error.toStdString();

    const QString windowId = x.FindWindow(QStringLiteral("強震モニタ by Yahoo"), 10000);
    const auto map = [&] { return x.Grab(windowId, kMapArea); };
    const auto debugHas = [this](const QString &text) {
        return m_program.Text(QStringLiteral("TavrioDebug.log")).contains(text);
    };
    // Both homes lie at sea, off the Pacific coast, where no site's spot covers the marker.
    const QPoint oldHome = OnMap(tavrio::LatLonToMapXY({142.5f, 35.6896f}));
    const QPoint newHome = OnMap(tavrio::LatLonToMapXY({142.5f, 37.5f}));
    // Frames have come: the home marker and the sites' spots are on the map.
    QImage before;
    ASSERT_TRUE(WaitFor(
        [&] {
            before = map();
            return MarkerRedAround(before, oldHome) > 20 && SpotPixels(before) > 500;
        },
        30000))
        << "no frame reached the map";
    EXPECT_LT(MarkerRedAround(before, newHome), 5);
    const int bigSpots = SpotPixels(before);

    const QRect page(0, 32, 320, 568);
    const auto around = [](const TWindowPoint &p) { return QRect(p.X - 40, p.Y - 13, 80, 26); };
    // A step that fails leaves the program's own picture of the page in the kept folder.
    const auto step = [&](bool done) {
        if (!done)
            window.Press(kScreenshotButton, error);
        return done;
    };
    const auto type = [](const QString &text) {
        QStringList keys{QStringLiteral("ctrl+a")};
        for (const QChar c : text)
            keys << (c == u'.' ? QStringLiteral("period") : QString(c));
        return keys;
    };
    ASSERT_TRUE(
        step(window.Press(kMenuButton, {around(kDrawerAdvancedOptions), "the drawer"}, error)
            && window.Press(kDrawerAdvancedOptions, {page, "the settings page"}, error)
            && window.Press(kOptionsLocation, {page, "the rows of 現在地"}, error)
            && window.Press(kOptionsLatitude, error)
            && window.Keys(
                type(QStringLiteral("37.5")), {around(kOptionsLatitude), "the new latitude"}, error)
            && window.Press(kOptionsApply, {around(kOptionsApply), "Apply done"}, error)))
        << error.toStdString();
    // The list opens on "大"; two steps up is "小".
    ASSERT_TRUE(step(window.Press(kOptionsMonitor, {page, "the rows of モニタ基本"}, error)
        && window.Press(kOptionsSpotSize, {page, "the spot size list open"}, error)
        && window.Keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")},
            {around(kOptionsSpotSize), "小 in the spot size list"}, error)
        && window.Press(kOptionsApply, {around(kOptionsApply), "Apply done"}, error)))
        << error.toStdString();

    // Each Apply wrote its section; the monitor took both at its next tick.
    EXPECT_EQ(IniValue("UserLocation", "Latitude"), QStringLiteral("37.5000"));
    EXPECT_EQ(IniValue("KyoshinBasic", "SpotSize"), QStringLiteral("0"));
    ASSERT_TRUE(WaitFor(
        [&] {
            return debugHas(QStringLiteral("Settings applied: UserLocation home 142.5000,37.5000"))
                && debugHas(QStringLiteral("Settings applied: KyoshinBasic spot 4 px"));
        },
        20000))
        << m_program.Text(QStringLiteral("TavrioDebug.log")).right(600).toStdString();

    // Back on the map, the next frames: the marker at the new home, small spots.
    ASSERT_TRUE(window.Press(kOptionsBack, {page, "the map"}, error)) << error.toStdString();
    QImage after;
    const bool shown = WaitFor(
        [&] {
            after = map();
            return MarkerRedAround(after, newHome) > 20 && SpotPixels(after) * 4 < bigSpots;
        },
        30000);
    if (!shown)
        after.save(m_program.Path(QStringLiteral("map-after.png")));
    ASSERT_TRUE(shown) << "the map never showed the new home and small spots (map-after.png)";
    EXPECT_LT(MarkerRedAround(after, oldHome), 5);
    EXPECT_GT(SpotPixels(after), 0);

    // Still there after the close.
    ASSERT_TRUE(m_program.Terminate(20000));
    EXPECT_EQ(IniValue("UserLocation", "Latitude"), QStringLiteral("37.5000"));
    EXPECT_EQ(IniValue("KyoshinBasic", "SpotSize"), QStringLiteral("0"));
    EXPECT_EQ(IniValue("KyoshinBasic", "NoBlueSpot"), QStringLiteral("0"));
}
