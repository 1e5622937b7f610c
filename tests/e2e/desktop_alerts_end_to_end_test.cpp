// The real program on an X server of its own, with a session bus of the test's own that
// carries the notification and screen saver services, and a system tray (the test holds
// the tray's selection on the display): closed to the tray it goes on fetching, a warning
// brings it out with a desktop notification and the display held, and once the warning
// is over it goes back to the tray and lets the display go.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include <QFile>

#include "desktop_services.h"
#include "e2e_harness.h"
#include "test_support.h"
#include "window_driver.h"

namespace {

using namespace tavrio::e2e;

constexpr TWindowPoint kCloseButton{304, 16, "the title bar's close button"};

// Holds the display's system tray selection, as a panel with a tray does, so the program
// finds a tray; the icon's dock requests are left unanswered.
class TTrayOwner {
public:
    ~TTrayOwner()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }
    bool Take(const QString &display)
    {
        m_c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_c))
            return false;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const xcb_window_t window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr),
            &std::free);
        if (!atom)
            return false;
        xcb_set_selection_owner(m_c, window, atom->atom, XCB_CURRENT_TIME);
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, atom->atom), nullptr),
            &std::free);
        return owner && owner->owner == window;
    }

private:
    xcb_connection_t *m_c = nullptr;
};

int RequestCount(const QString &log)
{
    return tavrio::test::ReadFile(log).count('\n');
}

} // namespace

TEST(DesktopAlertsEndToEnd, ClosedToTheTrayItWatchesOnAndAWarningBringsItOut)
{
    if (!QFile::exists(BinaryPath(QStringLiteral("tools/feed-replay/feed-replay"))))
        GTEST_SKIP() << "the replay server is not built";
    TProgramFolder program;
    QString error;
    if (!program.Prepare(error))
        GTEST_SKIP() << error.toStdString();
    TXSession x;
    if (!x.Start(error))
        GTEST_SKIP() << error.toStdString();
    tavrio::test::TSessionBus bus;
    TAVRIO_START_SESSION_BUS(bus);
    tavrio::test::TFakeNotificationServer notifications;
    ASSERT_TRUE(notifications.Register(bus.Connect()));
    tavrio::test::TFakeScreenSaver saver;
    ASSERT_TRUE(saver.Register(bus.Connect()));
    TTrayOwner tray;
    ASSERT_TRUE(tray.Take(x.Display()));

    // The recording's warning begins about twenty seconds after the first request.
    TFeedReplay replay;
    const QString requests = program.Path(QStringLiteral("feed-requests.txt"));
    ASSERT_TRUE(
        replay.Start(SourcePath(QStringLiteral("tools/feed-replay/scenario")), 40, error, requests))
        << error.toStdString();
    program.WriteIni(replay.FeedUrl(),
        QStringLiteral("[NonUI]\r\nIsDebug=1\r\n[KyoshinBasic]\r\nCloseToTray=1\r\n"
                       "[EEW]\r\nWakeup=1\r\nStayOnTop=1\r\nDesktopNotification=1\r\n"
                       "AfterEachReport=30\r\nAfterLastReport=10\r\nAfterSWaveReached=10\r\n"));
    program.SetEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    ASSERT_TRUE(program.Start(QStringLiteral("xcb"), x.Display()));
    TWindowDriver driver(x, program);
    ASSERT_TRUE(driver.Attach(error)) << error.toStdString();
    const QString title = QStringLiteral("強震モニタ by Yahoo");
    auto shown = [&] {
        QString output;
        x.Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')},
            &output);
        return !output.trimmed().isEmpty();
    };

    // The close button puts the window in the tray; the program runs on and fetches.
    ASSERT_TRUE(notifications.Notes.isEmpty()) << "the warning came before the test was ready";
    ASSERT_TRUE(driver.Press(kCloseButton, error)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !shown(); }, 20000)) << "the window did not go to the tray";
    EXPECT_EQ(program.Process().state(), QProcess::Running);
    const int before = RequestCount(requests);
    EXPECT_TRUE(WaitFor([&] { return RequestCount(requests) >= before + 3; }, 20000))
        << "hidden in the tray the program stopped fetching";

    // The warning: a critical notification, the display held, the window out of the tray.
    ASSERT_TRUE(WaitFor([&] { return !notifications.Notes.isEmpty(); }, 120000))
        << "no desktop notification for the warning";
    const tavrio::test::TReceivedNote first = notifications.Notes.first();
    EXPECT_EQ(first.AppName, QStringLiteral("Tavrio"));
    EXPECT_EQ(first.Hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_TRUE(first.Summary.contains(QStringLiteral("緊急地震速報")))
        << first.Summary.toStdString();
    EXPECT_TRUE(WaitFor([&] { return saver.Held.size() == 1; }, 20000))
        << saver.Calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(WaitFor(shown, 20000)) << "the warning did not bring the window out of the tray";

    // The end of the warning: the display let go, the window back in the tray.
    ASSERT_TRUE(WaitFor([&] { return saver.Held.isEmpty() && !saver.Calls.isEmpty(); }, 240000))
        << saver.Calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(saver.Calls.filter(QStringLiteral("UnInhibit")).size(), 1);
    EXPECT_TRUE(WaitFor([&] { return !shown(); }, 20000)) << "the window stayed out of the tray";
    // Every later report of the warning replaced its first notification.
    for (qsizetype i = 1; i < notifications.Notes.size(); ++i)
        EXPECT_EQ(notifications.Notes[i].ReplacesId, first.Id)
            << notifications.Notes[i].Summary.toStdString();

    ASSERT_TRUE(program.Terminate(20000));
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 0);
    EXPECT_TRUE(
        program.Text(QStringLiteral("TavrioInfo.log")).contains(QStringLiteral("Tavrio end")));
    program.KeepOnFailure(::testing::Test::HasFailure());
}
