// The screen wake against a screen saver service on a session bus of the test's own, and
// against an X server of its own where no such service answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include "common/screen_wake.h"
#include "desktop_services.h"
#include "test_support.h"

using namespace tavrio;

namespace {

using TMethod = TScreenWake::TMethod;

class ScreenWakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TAVRIO_START_SESSION_BUS(m_bus);
        m_client = m_bus.Connect();
        ASSERT_TRUE(m_client.isConnected());
    }

    static bool Becomes(const TScreenWake &wake, TMethod method)
    {
        return test::PumpUntil([&] { return wake.Method() == method; });
    }

    test::TScopedAppFolder m_folder;
    test::TSessionBus m_bus;
    QDBusConnection m_client{QString()};
};

TEST_F(ScreenWakeTest, TheScreenSaverServiceIsInhibitedForTheWarningAndReleasedWithTheCookie)
{
    test::TFakeScreenSaver saver;
    ASSERT_TRUE(saver.Register(m_bus.Connect()));
    TScreenWake wake(m_client, QString());

    wake.SetActive(true);
    ASSERT_TRUE(Becomes(wake, TMethod::ScreenSaverService));
    ASSERT_TRUE(test::PumpUntil([&] { return saver.Calls.size() >= 2; }));
    ASSERT_EQ(saver.Held.size(), 1);
    const uint cookie = saver.Held.first();
    EXPECT_EQ(wake.Cookie(), cookie);
    EXPECT_EQ(
        saver.Calls[0], QStringLiteral("Inhibit Tavrio 緊急地震速報の表示中 -> %1").arg(cookie));
    // The display is woken at once, not only kept from sleeping.
    EXPECT_EQ(saver.Calls[1], QStringLiteral("SimulateUserActivity"));

    // A second start while active changes nothing.
    wake.SetActive(true);
    wake.SetActive(false);
    EXPECT_EQ(wake.Method(), TMethod::None);
    ASSERT_TRUE(test::PumpUntil([&] { return saver.Held.isEmpty(); }));
    EXPECT_EQ(saver.Calls.count(QStringLiteral("UnInhibit %1").arg(cookie)), 1);
    EXPECT_EQ(std::count_if(saver.Calls.cbegin(), saver.Calls.cend(),
                  [](const QString &call) { return call.startsWith(QStringLiteral("Inhibit ")); }),
        1);
    EXPECT_EQ(wake.Cookie(), 0u);
    EXPECT_TRUE(test::ErrorLogText().isEmpty()) << test::ErrorLogText().toStdString();
}

TEST_F(ScreenWakeTest, AWarningThatEndsBeforeTheServiceAnswersLeavesNothingInhibited)
{
    test::TFakeScreenSaver saver;
    ASSERT_TRUE(saver.Register(m_bus.Connect()));
    TScreenWake wake(m_client, QString());
    wake.SetActive(true);
    wake.SetActive(false);
    wake.SetActive(true);
    wake.SetActive(false);
    ASSERT_TRUE(test::PumpUntil(
        [&] { return saver.Calls.filter(QStringLiteral("UnInhibit")).size() == 2; }));
    EXPECT_TRUE(saver.Held.isEmpty());
    EXPECT_EQ(wake.Method(), TMethod::None);
}

TEST_F(ScreenWakeTest, DestroyingTheWakeWhileActiveReleasesTheDisplay)
{
    test::TFakeScreenSaver saver;
    ASSERT_TRUE(saver.Register(m_bus.Connect()));
    {
        TScreenWake wake(m_client, QString());
        wake.SetActive(true);
        ASSERT_TRUE(Becomes(wake, TMethod::ScreenSaverService));
    }
    ASSERT_TRUE(test::PumpUntil([&] { return saver.Held.isEmpty(); }));
}

struct TFree {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree>;

TEST_F(ScreenWakeTest, WithoutTheServiceTheXServerIsWokenAndItsScreenSaverHeldOff)
{
    test::TXServer x;
    QString error;
    if (!x.Start(error))
        GTEST_SKIP() << error.toStdString();
    xcb_connection_t *c = xcb_connect(x.Display().toLocal8Bit().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto saverOn = [&] {
        TReply<xcb_screensaver_query_info_reply_t> info(
            xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, root), nullptr));
        return info && info->state == XCB_SCREENSAVER_STATE_ON;
    };
    // A screen saver that starts after one idle second, and is on now, as after a quiet
    // night. (Xvfb has no display power management; that part is not seen here.)
    xcb_set_screen_saver(c, 1, 0, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_DEFAULT);
    xcb_force_screen_saver(c, XCB_SCREEN_SAVER_ACTIVE);
    xcb_flush(c);
    ASSERT_TRUE(saverOn());

    TScreenWake wake(m_client, x.Display());
    wake.SetActive(true);
    ASSERT_TRUE(Becomes(wake, TMethod::XServer));
    EXPECT_FALSE(saverOn()); // woken at once
    // Held off: well past its one second the screen saver has not started.
    test::PumpUntil([] { return false; }, 2500);
    EXPECT_FALSE(saverOn());

    // Released with the warning: the server's own timer starts it again.
    wake.SetActive(false);
    EXPECT_EQ(wake.Method(), TMethod::None);
    EXPECT_TRUE(test::PumpUntil(saverOn));
    EXPECT_TRUE(test::ErrorLogText().isEmpty()) << test::ErrorLogText().toStdString();
    xcb_disconnect(c);
}

TEST_F(ScreenWakeTest, WithNeitherServiceNorDisplayOneLogLine)
{
    TScreenWake wake(m_client, QString());
    QList<TMethod> changes;
    QObject::connect(&wake, &TScreenWake::methodChanged, [&](TMethod m) { changes << m; });
    for (int i = 0; i < 2; ++i) {
        wake.SetActive(true);
        // Asked, refused, given up: back to none while still active.
        ASSERT_TRUE(test::PumpUntil([&] { return changes.size() == 2; }));
        EXPECT_EQ(changes, (QList<TMethod>{TMethod::Pending, TMethod::None}));
        EXPECT_TRUE(wake.Active());
        wake.SetActive(false);
        changes.clear();
    }
    const QString log = test::ErrorLogText();
    EXPECT_EQ(log.count(QStringLiteral("TScreenWake.SetActive")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ServiceUnknown"))) << log.toStdString();
}

} // namespace
