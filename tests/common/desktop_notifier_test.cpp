// Desktop notifications against a notification server on a session bus of the test's own.

#include <gtest/gtest.h>

#include "common/desktop_notifier.h"
#include "desktop_services.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// Each test gets a private bus, so no note reaches the real desktop, and a folder of its own, so
// error lines can be counted. The notifier talks through m_client while a fake server registers on
// a separate connection, which makes the calls cross the bus as they would between two programs.
class DesktopNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TAVRIO_START_SESSION_BUS(m_bus);
        m_client = m_bus.Connect();
        ASSERT_TRUE(m_client.isConnected());
    }

    // Waits until every call has its answer.
    static bool Settled(const TDesktopNotifier &notifier)
    {
        // The answers arrive through the event loop, so it has to be pumped. A note held back
        // behind an unanswered one counts as pending too: when this returns true, it has been sent
        // and settled as well.
        return test::PumpUntil([&] { return notifier.PendingCalls() == 0; });
    }

    test::TScopedAppFolder m_folder;
    test::TSessionBus m_bus;
    // QDBusConnection has no default constructor, so the member starts as an unconnected
    // placeholder until SetUp assigns the real connection.
    QDBusConnection m_client{QString()};
};

TEST_F(DesktopNotifierTest, ANoteArrivesWithTheProgramsNameIconAndUrgency)
{
    test::TFakeNotificationServer server;
    ASSERT_TRUE(server.Register(m_bus.Connect()));
    TDesktopNotifier notifier(m_client);
    int shown = 0;
    QObject::connect(&notifier, &TDesktopNotifier::shown, [&] { ++shown; });

    notifier.Show(QStringLiteral("20240101161010"), QStringLiteral("緊急地震速報（警報）"),
        QStringLiteral("石川県能登地方 M7.4 最大震度7"), true);
    notifier.Show(QStringLiteral("feed"), QStringLiteral("強震モニタ"),
        QStringLiteral("データが届いていません"), false);
    ASSERT_TRUE(Settled(notifier));

    ASSERT_EQ(server.Notes.size(), 2);
    const test::TReceivedNote &warning = server.Notes[0];
    EXPECT_EQ(warning.AppName, QStringLiteral("Tavrio"));
    EXPECT_EQ(warning.AppIcon, QStringLiteral("jp.tavrio.Tavrio"));
    EXPECT_EQ(warning.Summary, QStringLiteral("緊急地震速報（警報）"));
    EXPECT_EQ(warning.Body, QStringLiteral("石川県能登地方 M7.4 最大震度7"));
    // In the notification protocol 0 means a new note that replaces none, and a time-out of -1
    // leaves the display time to the server.
    EXPECT_EQ(warning.ReplacesId, 0u);
    EXPECT_EQ(warning.ExpireTimeout, -1);
    EXPECT_EQ(warning.Hints.value(QStringLiteral("desktop-entry")).toString(),
        QStringLiteral("jp.tavrio.Tavrio"));
    // Servers read the urgency only as a byte.
    const QVariant urgency = warning.Hints.value(QStringLiteral("urgency"));
    EXPECT_EQ(urgency.metaType(), QMetaType::fromType<uchar>());
    EXPECT_EQ(urgency.toInt(), 2); // critical
    EXPECT_EQ(server.Notes[1].Hints.value(QStringLiteral("urgency")).toInt(), 1); // normal
    EXPECT_EQ(shown, 2);
    // The id the server handed out is remembered under the caller's key, which is what lets a
    // later note with that key replace this one.
    EXPECT_EQ(notifier.IdOf(QStringLiteral("20240101161010")), warning.Id);
    EXPECT_TRUE(test::ErrorLogText().isEmpty()) << test::ErrorLogText().toStdString();
}

TEST_F(DesktopNotifierTest, NotesWithTheSameKeyReplaceEachOtherOthersStack)
{
    test::TFakeNotificationServer server;
    ASSERT_TRUE(server.Register(m_bus.Connect()));
    TDesktopNotifier notifier(m_client);

    // Reports 1 and 2 of one warning sent at once: the second waits for the first's id
    // instead of going out as a new note. Report 3 comes later.
    const QString key = QStringLiteral("20240101161010");
    // The order of arrival follows from the waiting. 第1報 goes out and 第2報 is held until its id is
    // known, but the other earthquake has its own key and leaves at once. It therefore reaches the
    // server second, ahead of 第2報.
    notifier.Show(key, QStringLiteral("第1報"), QStringLiteral("M5.9"), true);
    notifier.Show(key, QStringLiteral("第2報"), QStringLiteral("M6.8"), true);
    notifier.Show(QStringLiteral("20240101162018"), QStringLiteral("別の地震 第1報"),
        QStringLiteral("M4.6"), true);
    ASSERT_TRUE(Settled(notifier));
    notifier.Show(key, QStringLiteral("第3報"), QStringLiteral("M7.4"), true);
    ASSERT_TRUE(Settled(notifier));

    ASSERT_EQ(server.Notes.size(), 4);
    const uint first = server.Notes[0].Id;
    EXPECT_EQ(server.Notes[0].ReplacesId, 0u);
    EXPECT_EQ(server.Notes[1].Summary, QStringLiteral("別の地震 第1報"));
    EXPECT_EQ(server.Notes[1].ReplacesId, 0u);
    EXPECT_NE(server.Notes[1].Id, first);
    EXPECT_EQ(server.Notes[2].Summary, QStringLiteral("第2報"));
    EXPECT_EQ(server.Notes[2].ReplacesId, first);
    EXPECT_EQ(server.Notes[3].Summary, QStringLiteral("第3報"));
    // Still the first id: replacing a note keeps its identity, so a whole series of reports
    // occupies one note on the screen.
    EXPECT_EQ(server.Notes[3].ReplacesId, first);
}

// Report 1 is sent at once. Reports 2, 3 and 4 arrive before its answer, and each takes the single
// waiting place from the one before, so the server sees just 1 and 4. Outdated reports are dropped
// instead of being shown in a quick burst.
TEST_F(DesktopNotifierTest, WhileAnAnswerIsAwaitedOnlyTheNewestNoteOfTheKeyWaits)
{
    test::TFakeNotificationServer server;
    ASSERT_TRUE(server.Register(m_bus.Connect()));
    TDesktopNotifier notifier(m_client);
    const QString key = QStringLiteral("20240101161010");
    for (int report = 1; report <= 4; ++report)
        notifier.Show(key, QStringLiteral("第%1報").arg(report), QString(), true);
    ASSERT_TRUE(Settled(notifier));
    ASSERT_EQ(server.Notes.size(), 2);
    EXPECT_EQ(server.Notes[0].Summary, QStringLiteral("第1報"));
    EXPECT_EQ(server.Notes[1].Summary, QStringLiteral("第4報"));
    EXPECT_EQ(server.Notes[1].ReplacesId, server.Notes[0].Id);
}

TEST_F(DesktopNotifierTest, WithoutAServerOneLogLineAndTheProgramGoesOn)
{
    // No server has registered on this bus, so the calls are answered with an error by the bus
    // itself.
    TDesktopNotifier notifier(m_client);
    int failed = 0;
    QObject::connect(&notifier, &TDesktopNotifier::failed, [&] { ++failed; });
    for (int i = 0; i < 3; ++i)
        notifier.Show(QStringLiteral("feed"), QStringLiteral("強震モニタ"), QString(), false);
    notifier.Show(
        QStringLiteral("20240101161010"), QStringLiteral("緊急地震速報"), QString(), true);
    ASSERT_TRUE(Settled(notifier));
    // A lower bound only: notes with the key "feed" may displace each other while waiting, but
    // each of the two keys has to report at least one failure.
    EXPECT_GE(failed, 2);
    const QString log = test::ErrorLogText();
    // Several notes failed but one line was written. Further failures stay silent until a note has
    // succeeded.
    EXPECT_EQ(log.count(QStringLiteral("TDesktopNotifier.Show")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ServiceUnknown"))) << log.toStdString();

    // A server that appears later gets the next note, and a later failure is logged again.
    {
        test::TFakeNotificationServer server;
        QDBusConnection serverBus = m_bus.Connect();
        ASSERT_TRUE(server.Register(serverBus));
        notifier.Show(QStringLiteral("feed"), QStringLiteral("強震モニタ"), QString(), false);
        ASSERT_TRUE(Settled(notifier));
        EXPECT_EQ(server.Notes.size(), 1);
        // Gives the name back, so that the next note finds no server again. The success in between
        // has re-armed the logging, hence two lines in total at the end.
        serverBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }
    notifier.Show(QStringLiteral("feed"), QStringLiteral("強震モニタ"), QString(), false);
    ASSERT_TRUE(Settled(notifier));
    EXPECT_EQ(test::ErrorLogText().count(QStringLiteral("TDesktopNotifier.Show")), 2);
}

TEST_F(DesktopNotifierTest, AServerThatNeverAnswersCostsOnlyTheTimeOut)
{
    test::TFakeNotificationServer server;
    // The server takes the calls and records them but sends no reply.
    server.Hang = true;
    ASSERT_TRUE(server.Register(m_bus.Connect()));
    TDesktopNotifier notifier(m_client);
    // 300 ms keeps the test short. The two notes share a key and time out one after the other, so
    // the whole wait is about 600 ms.
    notifier.SetTimeout(300);
    int failed = 0;
    QObject::connect(&notifier, &TDesktopNotifier::failed, [&] { ++failed; });
    const QString key = QStringLiteral("20240101161010");
    notifier.Show(key, QStringLiteral("第1報"), QString(), true);
    notifier.Show(key, QStringLiteral("第2報"), QString(), true);
    // Show returned at once; the answers fail by time-out, the waiting note is sent after
    // the first one's failure and fails in turn.
    ASSERT_TRUE(Settled(notifier));
    EXPECT_EQ(failed, 2);
    // The failure of the first note has to release the waiting one; otherwise a single lost answer
    // would block its key for good.
    EXPECT_EQ(server.Notes.size(), 2);
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("NoReply")))
        << test::ErrorLogText().toStdString();
}

TEST(DesktopNotifier, WithoutASessionBusOneLogLine)
{
    test::TScopedAppFolder folder;
    // A connection that never reached a bus.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/tavrio-test-bus"), QStringLiteral("tavrio-no-bus"));
    TDesktopNotifier notifier(none);
    int failed = 0;
    QObject::connect(&notifier, &TDesktopNotifier::failed, [&] { ++failed; });
    notifier.Show(QStringLiteral("feed"), QStringLiteral("強震モニタ"), QString(), false);
    notifier.Show(QStringLiteral("feed"), QStringLiteral("強震モニタ"), QString(), false);
    // Both failures are reported before Show returns, since nothing was pumped in between. The
    // signal comes for each note, the log line only once.
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(notifier.PendingCalls(), 0);
    EXPECT_EQ(test::ErrorLogText().count(QStringLiteral("no session bus")), 1);
    // Qt keeps connections in a table by name, so this one has to be removed explicitly.
    QDBusConnection::disconnectFromBus(QStringLiteral("tavrio-no-bus"));
}

} // namespace
