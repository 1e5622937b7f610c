// The window's side of the alerts and the tray: the real main window on the offscreen
// platform with a session bus of the test's own carrying the notification and screen
// saver services.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>
#include <QWindow>

#include "app/main_window.h"
#include "app/title_bar_widget.h"
#include "app/tray_icon_widget.h"
#include "common/globals.h"
#include "common/push_sender.h"
#include "desktop_services.h"
#include "local_servers.h"
#include "monitor/eew_alert_types.h"
#include "monitor/map_positions.h"
#include "test_support.h"

namespace tavrio {
namespace {

class DesktopAlertsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFlags();
        TAVRIO_START_SESSION_BUS(m_bus);
    }
    void TearDown() override { ResetFlags(); }
    static void ResetFlags()
    {
        AppClosing = false;
        PageLocked = false;
        FormVisible = true;
        EEWMode = false;
        MapPosIndex = kMapPosMiddle;
        MapRect = MapPosRects[kMapPosMiddle];
    }
    static void ShowAndSettle(TMainForm &window)
    {
        window.show();
        ASSERT_TRUE(test::PumpUntil([&] { return window.ShownStepDone(); }));
    }

    test::TScopedAppFolder m_folder;
    test::TSessionBus m_bus;
};

TEST_F(DesktopAlertsTest, WarningAndOutageNotesReachTheDesktopAndAWarningsReportsShareOne)
{
    test::TFakeNotificationServer server;
    ASSERT_TRUE(server.Register(m_bus.Connect()));
    TMainForm window;
    window.SetDesktopBus(m_bus.Connect(), QString());
    ShowAndSettle(window);

    const QString id = QStringLiteral("20240501120000");
    window.ShowDesktopNotification({id, QStringLiteral("緊急地震速報（予報） 第1報"),
        QStringLiteral("千葉県北西部 M5.1 最大震度3"), true});
    ASSERT_TRUE(test::PumpUntil([&] { return server.Notes.size() == 1; }));
    window.ShowDesktopNotification({id, QStringLiteral("緊急地震速報（予報） 第2報"),
        QStringLiteral("千葉県北西部 M5.4 最大震度4"), true});
    window.ShowDesktopNotification({QStringLiteral("feed"), QStringLiteral("強震モニタ"),
        QStringLiteral("データが1分間届いていません"), false});
    ASSERT_TRUE(test::PumpUntil([&] { return server.Notes.size() == 3; }));

    // The feed's note may reach the server before the second report, which waits for the
    // first report's id.
    auto note = [&](const QString &summary) {
        for (const test::TReceivedNote &n : std::as_const(server.Notes))
            if (n.Summary == summary)
                return n;
        return test::TReceivedNote{};
    };
    const test::TReceivedNote first = server.Notes[0];
    const test::TReceivedNote second = note(QStringLiteral("緊急地震速報（予報） 第2報"));
    const test::TReceivedNote feed = note(QStringLiteral("強震モニタ"));
    EXPECT_EQ(first.AppName, QStringLiteral("Tavrio"));
    EXPECT_EQ(first.Hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(second.ReplacesId, first.Id);
    EXPECT_EQ(second.Hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(feed.ReplacesId, 0u);
    EXPECT_EQ(feed.Hints.value(QStringLiteral("urgency")).toInt(), 1);
}

TEST_F(DesktopAlertsTest, AWarningHoldsTheDisplayAndTheTopUntilItEnds)
{
    test::TFakeScreenSaver saver;
    ASSERT_TRUE(saver.Register(m_bus.Connect()));
    TMainForm window;
    window.SetDesktopBus(m_bus.Connect(), QString());
    ShowAndSettle(window);
    const WId before = window.winId();
    const QSize shotSize = window.ScreenShotForm().size();

    window.SetEEWAttention({true, true, true});
    ASSERT_TRUE(test::PumpUntil([&] { return saver.Held.size() == 1; }));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The same platform window, still shown, and still able to take its screenshots.
    EXPECT_EQ(window.winId(), before);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.ScreenShotForm().size(), shotSize);
    // The next warning while the first is shown: nothing more is taken.
    window.SetEEWAttention({true, true, true});
    QCoreApplication::processEvents();
    EXPECT_EQ(saver.Calls.filter(QStringLiteral("Inhibit Tavrio")).size(), 1);

    window.SetEEWAttention({false, true, true});
    const uint cookie
        = saver.Calls.isEmpty() ? 0 : saver.Calls[0].section(QLatin1Char(' '), -1).toUInt();
    ASSERT_TRUE(test::PumpUntil([&] { return saver.Held.isEmpty(); }));
    EXPECT_TRUE(saver.Calls.contains(QStringLiteral("UnInhibit %1").arg(cookie)));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.winId(), before);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(DesktopAlertsTest, AWarningBringsTheWindowOutOfTheTrayAndPutsItBack)
{
    test::TFakeScreenSaver saver;
    ASSERT_TRUE(saver.Register(m_bus.Connect()));
    TMainForm window;
    window.SetDesktopBus(m_bus.Connect(), QString());
    ShowAndSettle(window);
    window.Tray()->HideAction()->trigger();
    ASSERT_TRUE(window.InTray());
    ASSERT_FALSE(window.isVisible());

    // Wake off, on top on: the window comes out, the display is left alone.
    window.SetEEWAttention({true, false, true});
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.InTray());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.Tray()->HideAction()->isEnabled());

    window.SetEEWAttention({false, false, true});
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.InTray());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.Tray()->ShowAction()->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_TRUE(saver.Calls.isEmpty());

    // With on top off the window stays where it is.
    window.SetEEWAttention({true, false, false});
    EXPECT_FALSE(window.isVisible());
    window.SetEEWAttention({false, false, false});
    EXPECT_TRUE(window.InTray());
}

TEST_F(DesktopAlertsTest, TheTrayMenuHidesShowsAndEndsAndTheMonitorWatchesOnInTheTray)
{
    TMainForm window;
    ShowAndSettle(window);
    TTrayIcon *tray = window.Tray();
    ASSERT_NE(tray, nullptr);
    QStringList texts;
    for (QAction *action : tray->Menu()->actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts,
        (QStringList{QStringLiteral("表示"), QStringLiteral("隠す"), QStringLiteral("終了")}));
    EXPECT_FALSE(tray->ShowAction()->isEnabled());

    tray->HideAction()->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.InTray());
    EXPECT_TRUE(tray->ShowAction()->isEnabled());
    EXPECT_FALSE(tray->HideAction()->isEnabled());
    // Hidden in the tray the fetch threads go on fetching, whatever the platform says
    // about the application's state.
    window.AppEvent(Qt::ApplicationHidden);
    window.AppEvent(Qt::ApplicationInactive);
    EXPECT_TRUE(FormVisible.load());

    tray->ShowAction()->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.InTray());

    tray->QuitAction()->trigger();
    EXPECT_TRUE(AppClosing.load());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(
        m_folder.LogText(QStringLiteral("TavrioInfo.log")).contains(QStringLiteral("Tavrio end")));
}

TEST_F(DesktopAlertsTest, WithCloseToTrayButNoTrayOnTheDesktopTheCloseButtonEnds)
{
    test::TScopedAppFolder folder(
        test::LoopbackIni(QStringLiteral("[KyoshinBasic]\nCloseToTray=1\n")));
    TMainForm window;
    ShowAndSettle(window);
    ASSERT_FALSE(TTrayIcon::Available()); // the offscreen platform has none
    window.findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
    EXPECT_TRUE(AppClosing.load());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.InTray());
}

TEST_F(DesktopAlertsTest, AlertSoundsWithoutAnOutputDeviceCostOneLogLine)
{
    TMainForm window;
    ShowAndSettle(window);
    for (int i = 0; i < 2; ++i)
        for (TAlertSound sound :
            {TAlertSound::NewWarning, TAlertSound::CountdownTick, TAlertSound::SWaveArrived})
            window.PlayAlertSound(sound);
    EXPECT_EQ(test::ErrorLogText().count(QStringLiteral("TAlertSoundPlayer.Play")), 1)
        << test::ErrorLogText().toStdString();
}

// Ending the posts is final for the process, and every window ends them when it goes:
// in a run of the whole program (not one test a process, as ctest runs it) an earlier
// test's window has ended them already, and this test has nothing to see.
TEST_F(DesktopAlertsTest, ClosingEndsThePushMessagesStillBeingPosted)
{
    test::TPushServer push(200, "{}", /*hang=*/true);
    {
        TMainForm window;
        ShowAndSettle(window);
        TFcmSettings settings;
        settings.SendUrl = push.Url();
        settings.ServerKey = QStringLiteral("key");
        SendFcmMessage(
            settings, QString(), QStringLiteral("t"), QStringLiteral("b"), QString(), {});
        if (PendingPushPosts() == 0)
            GTEST_SKIP() << "push posts were ended by an earlier window of this process";
        ASSERT_TRUE(test::PumpUntil([&] { return push.RequestCount() == 1; }));
        window.close();
    }
    // The window is gone: its post was ended and its thread joined, the log can close.
    EXPECT_EQ(PendingPushPosts(), 0);
    push.Stop();
}

} // namespace
} // namespace tavrio
