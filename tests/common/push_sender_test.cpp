// The push sender against a stand-in push service on loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iterator>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "common/globals.h"
#include "common/http_client.h"
#include "common/push_sender.h"
#include "common/ui_thread.h"
#include "local_servers.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// Drives SendFcmMessage against a local HTTP server and checks both ends: the request the server
// recorded, and the callback, log files and pending count on the sending side. The fixed key and
// package name let the expected documents and the log searches be plain literals. Posts run on
// threads of their own, so a test pumps events until PendingFcmPosts is zero before it reads any
// result. AppFolder is redirected to a temporary folder, which gives each fixture test its own
// logs.
TFcmSettings Settings(const QString &url, int priority = 1)
{
    TFcmSettings s;
    s.SendUrl = url;
    s.ServerKey = QStringLiteral("SECRET-KEY-123");
    s.PackageName = QStringLiteral("jp.example.tavrio");
    s.Priority = priority;
    // Zeros are not left out of the document: time_to_live is sent as 0, Sound 0 becomes "default"
    // and Badge 0 becomes the text "0".
    s.TimeToLive = 0;
    s.Sound = 0;
    s.Badge = 0;
    return s;
}

class PushSenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = AppFolder;
        AppFolder = m_dir.path();
        AppClosing = false;
    }
    void TearDown() override
    {
        // Drain the posts before AppFolder goes back, or a late one could write its error line
        // into the restored folder.
        test::PumpUntil([] { return PendingFcmPosts() == 0; });
        AppFolder = m_saved;
    }
    QString LogText(const char *name) const
    {
        return QString::fromUtf8(test::ReadFile(m_dir.filePath(QString::fromLatin1(name))));
    }
    // Sends and waits until the posting thread has finished.
    void SendAndWait(const TFcmSettings &s, const QString &token, const QString &title,
        const QString &body, const QString &data, THTTPResult onResult = {})
    {
        SendFcmMessage(s, token, title, body, data, std::move(onResult));
        // Tests read their callback variables right after this, so they rely on the count reaching
        // zero only once the callback has run. A fatal assertion leaves just this helper: after a
        // time-out the test is marked failed, but its body goes on.
        ASSERT_TRUE(test::PumpUntil([] { return PendingFcmPosts() == 0; }));
    }

    QTemporaryDir m_dir;
    QString m_saved;
};

// One row holds the inputs that vary and the exact text they must produce. The message body is the
// same for the whole table, so the test passes it itself.
struct DocumentCase {
    const char *name;
    const char *token;
    int priority;
    const char *title;
    const char *data;
    const char *document;
};

// An empty token addresses the topic through "condition"; otherwise the token goes into "to".
// Priority 1 gives "high", 0 gives "normal" and 5 an empty string. Empty data leaves out the
// "Data" member altogether.
const DocumentCase kDocuments[] = {
    {"topic", "", 1, "緊急地震速報 16:10:20", "",
        R"({"condition":"'TavrioEEW' in topics","priority":"high","restricted_package_name":"jp.example.tavrio","time_to_live":0,"notification":{"sound":"default","badge":"0","title":"緊急地震速報 16:10:20","body":"M7.4 石川県能登地方 10km"}})"},
    {"token", "device-token-1", 0, "T", "",
        R"({"to":"device-token-1","priority":"normal","restricted_package_name":"jp.example.tavrio","time_to_live":0,"notification":{"sound":"default","badge":"0","title":"T","body":"M7.4 石川県能登地方 10km"}})"},
    {"priority_5_is_empty", "", 5, "T", "",
        R"({"condition":"'TavrioEEW' in topics","priority":"","restricted_package_name":"jp.example.tavrio","time_to_live":0,"notification":{"sound":"default","badge":"0","title":"T","body":"M7.4 石川県能登地方 10km"}})"},
    {"data_object", "", 1, "T", R"({"id":1})",
        R"({"condition":"'TavrioEEW' in topics","priority":"high","restricted_package_name":"jp.example.tavrio","time_to_live":0,"notification":{"sound":"default","badge":"0","title":"T","body":"M7.4 石川県能登地方 10km"},"Data":{"id":1}})"},
    {"data_text", "", 1, "T", "plain",
        R"({"condition":"'TavrioEEW' in topics","priority":"high","restricted_package_name":"jp.example.tavrio","time_to_live":0,"notification":{"sound":"default","badge":"0","title":"T","body":"M7.4 石川県能登地方 10km"},"Data":"plain"})"},
    {"quote_and_backslash_escaped", "", 1, R"(Say "hi" \o/)", "",
        R"({"condition":"'TavrioEEW' in topics","priority":"high","restricted_package_name":"jp.example.tavrio","time_to_live":0,"notification":{"sound":"default","badge":"0","title":"Say \"hi\" \\o/","body":"M7.4 石川県能登地方 10km"}})"},
    // A title that looks like an object stays text: it cannot add members.
    {"title_starting_with_a_brace", "", 1, R"({"x":1},"to":"y")", "",
        R"({"condition":"'TavrioEEW' in topics","priority":"high","restricted_package_name":"jp.example.tavrio","time_to_live":0,"notification":{"sound":"default","badge":"0","title":"{\"x\":1},\"to\":\"y\"","body":"M7.4 石川県能登地方 10km"}})"},
    // Data is parsed, not pasted: what is not one object is text.
    {"data_brace_but_not_an_object", "", 1, "T", R"({"id":1},"to":"y")",
        R"({"condition":"'TavrioEEW' in topics","priority":"high","restricted_package_name":"jp.example.tavrio","time_to_live":0,"notification":{"sound":"default","badge":"0","title":"T","body":"M7.4 石川県能登地方 10km"},"Data":"{\"id\":1},\"to\":\"y\""})"},
};

TEST_F(PushSenderTest, TheServiceReceivesTheExactDocument)
{
    // Rejecting each post lets one pass over the table check the documents and, at the end, the
    // error lines.
    test::TPushServer server(401, "");
    for (const DocumentCase &c : kDocuments) {
        SCOPED_TRACE(c.name);
        // The server keeps its requests across rows, so the size is taken first; exactly one more
        // catches a lost post as well as a repeated one.
        const size_t before = server.Requests().size();
        SendAndWait(Settings(server.Url(), c.priority), QString::fromUtf8(c.token),
            QString::fromUtf8(c.title), QStringLiteral("M7.4 石川県能登地方 10km"),
            QString::fromUtf8(c.data));
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto &r = requests.back();
        // Compared as text, not as parsed JSON: member order, spacing and unescaped Japanese
        // characters are all part of what is expected.
        EXPECT_EQ(r.Body, c.document);
        EXPECT_EQ(r.Path, "/fcm/send");
        EXPECT_EQ(r.Authorization, "key=SECRET-KEY-123");
        EXPECT_EQ(r.ContentType, "application/json");
        QJsonParseError error;
        const QJsonDocument doc
            = QJsonDocument::fromJson(QByteArray::fromStdString(r.Body), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << "the document is valid JSON";
        // Reading the title back shows that the escaping undoes itself: Say "hi" \o/ travels as
        // Say \"hi\" \\o/ and decodes to the original.
        EXPECT_EQ(
            doc.object().value(QStringLiteral("notification"))[QStringLiteral("title")].toString(),
            QString::fromUtf8(c.title));
    }
    // Each rejection is one error line with the status and the service's text.
    const QString log = LogText("TavrioError.log");
    // The table has eight rows, so eight lines; taking the count from the table keeps this right
    // when a row is added.
    EXPECT_EQ(log.count(QStringLiteral("CommonUnit.SendFcmMessage.Post:FCM: HTTP 401")),
        static_cast<qsizetype>(std::size(kDocuments)));
    EXPECT_FALSE(log.contains(QStringLiteral("SECRET-KEY-123")));
}

TEST_F(PushSenderTest, AnAcceptedMessageReachesTheCallbackOnTheUIThread)
{
    test::TPushServer server(200, "{\"multicast_id\":1,\n\"success\":1}\n");
    std::atomic<int> calls{0};
    QString text;
    int status = 0;
    bool onUiThread = false;
    SendAndWait(Settings(server.Url()), QString(), QStringLiteral("T"), QStringLiteral("B"),
        QString(), [&](const QString &answer, int code) {
            text = answer;
            status = code;
            // Asked inside the callback, because only there does the answer tell which thread
            // delivered it.
            onUiThread = IsUIThread();
            ++calls;
        });
    EXPECT_EQ(calls.load(), 1);
    // The line feed between the two lines arrives as CR LF, and the one at the end is dropped.
    EXPECT_EQ(text, QStringLiteral("{\"multicast_id\":1,\r\n\"success\":1}"));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(onUiThread);
}

TEST_F(PushSenderTest, ARejectedMessageIsLoggedAndSkipsTheCallback)
{
    test::TPushServer server(
        401, "<HTML>\n<TITLE>Unauthorized SECRET-KEY-123</TITLE>\n</HTML>\n", false, "text/html");
    std::atomic<int> calls{0};
    SendAndWait(Settings(server.Url()), QString(), QStringLiteral("T"), QStringLiteral("B"),
        QString(), [&](const QString &, int) { ++calls; });
    // A rejection is final: the post is not tried again.
    EXPECT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(calls.load(), 0);
    // The status and the service's text on one line; a key the service echoes is masked.
    const QString log = LogText("TavrioError.log");
    // Line feeds inside the answer become spaces and the last one disappears, so the entry's own
    // CR LF follows </HTML> directly.
    EXPECT_TRUE(log.contains(QStringLiteral("CommonUnit.SendFcmMessage.Post:FCM: HTTP 401: "
                                            "<HTML> <TITLE>Unauthorized ***</TITLE> </HTML>\r\n")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("SECRET-KEY-123")));
    EXPECT_TRUE(LogText("TavrioInfo.log").isEmpty());
}

TEST_F(PushSenderTest, AFailedPostIsLoggedWithoutTheKey)
{
    // A port that was just closed: nobody listens there.
    QString url;
    {
        test::TPushServer gone(200, "");
        url = gone.Url();
    }
    std::atomic<int> calls{0};
    SendAndWait(Settings(url), QString(), QStringLiteral("T"), QStringLiteral("B"), QString(),
        [&](const QString &, int) { ++calls; });
    EXPECT_EQ(calls.load(), 0);
    const QString log = LogText("TavrioError.log");
    // Only the prefix is compared, since the wording of a connection failure depends on the
    // system.
    EXPECT_TRUE(log.contains(QStringLiteral("CommonUnit.SendFcmMessage.Post:")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("SECRET-KEY-123")));
}

TEST_F(PushSenderTest, OverlappingMessagesDoNotDisturbEachOther)
{
    test::TPushServer server(200, "ok");
    std::atomic<int> calls{0};
    TFcmSettings s = Settings(server.Url());
    for (int i = 0; i < 4; ++i)
        SendFcmMessage(s, QString(), QStringLiteral("T%1").arg(i), QStringLiteral("B"), QString(),
            [&](const QString &, int) { ++calls; });
    // All four posts are started before any wait, so they can be in flight together. The callbacks
    // refer to local variables and must have run before the test ends.
    ASSERT_TRUE(test::PumpUntil([&] { return calls.load() == 4 && PendingFcmPosts() == 0; }));
    std::vector<std::string> titles;
    for (const auto &r : server.Requests())
        titles.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(r.Body))
                             .object()
                             .value(QStringLiteral("notification"))[QStringLiteral("title")]
                             .toString()
                             .toStdString());
    // Threads may reach the server in any order. After sorting, each title must appear once, which
    // rules out lost, doubled or mixed-up messages.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"T0", "T1", "T2", "T3"}));
}

// Shut-down ends posts for good, so it runs in a child process of its own.
TEST(PushSenderShutdown, AServerThatNeverAnswersDoesNotHoldUpClosing)
{
    // This style starts the test program afresh for the child instead of only forking it, which
    // matters where threads are in use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 only if both checks hold. The pending count is
    // read straight after AbortFcmPosts with no pumping between, so the abort itself must end the
    // post, and without calling back. _Exit leaves at once, running no destructors that might wait
    // for the silent server.
    EXPECT_EXIT(
        {
            test::TPushServer server(200, "late", true);
            std::atomic<int> calls{0};
            SendFcmMessage(Settings(server.Url()), QString(), QStringLiteral("T"),
                QStringLiteral("B"), QString(), [&](const QString &, int) { ++calls; });
            // Wait until the post is in flight, then close as the program does.
            test::PumpUntil([&] { return server.RequestCount() == 1; });
            AppClosing = true;
            AbortFcmPosts();
            const bool ended = PendingFcmPosts() == 0 && calls.load() == 0;
            // Closed for good: a later message starts no thread.
            const bool refused
                = !StartPushPost([](THttpClient &) { return TPushOutcome{}; }, TPushLogging{}, {})
                && PendingPushPosts() == 0;
            std::_Exit(ended && refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
