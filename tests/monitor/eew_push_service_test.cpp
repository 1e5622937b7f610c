// The warning's push goes through the service the Notification section chooses, and
// only when that service's setting is there.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include <QJsonDocument>
#include <QJsonObject>

#include "common/globals.h"
#include "common/push_sender.h"
#include "monitor/eew_notification.h"
#include "monitor/eew_records.h"
#include "local_servers.h"
#include "settings/options.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// Appears as 16:10:20 in the expected webhook text, so that text must change along with it.
const TDateTime kNow = EncodeDateTime(2024, 1, 1, 16, 10, 20);

// Fills in what the push texts need. The training flag is the only difference between the real
// warning and the drill.
TEEWRec Warning(bool training = false)
{
    TEEWRec r;
    InitEEWRec(r, QStringLiteral("20240101161010"));
    r.ReportNo = 1;
    r.Magnitude = 7.4f;
    r.EpicenterName = QStringLiteral("石川県能登地方");
    r.Depth = QStringLiteral("10km");
    r.IsTraining = training;
    r.IsNewReport = true;
    return r;
}

// Keeps the path, headers and body of every POST; answers 200 with a small document.
class TPostRecorder {
public:
    // Holds copies, because the request handed to the handler is gone once the answer has been
    // sent.
    struct Post {
        std::string Path;
        httplib::Headers Headers;
        std::string Body;
    };
    TPostRecorder()
    {
        // Accepts every path, so one server can play all the services and the recorded path tells
        // which one was addressed.
        m_http.Server().Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
            // The handler runs on a server thread while the test thread reads the list through
            // Posts().
            std::lock_guard lock(m_mutex);
            m_posts.push_back({req.path, req.headers, req.body});
            // The text "answer-1" is what SendAndWait counts in the message log; change both
            // together.
            res.set_content(R"({"id":"answer-1"})", "application/json");
        });
        m_http.Listen();
    }
    // The handler uses this object, so the server is stopped before the list and the mutex are
    // destroyed.
    ~TPostRecorder() { m_http.Stop(); }
    QString Url(const char *path) const { return m_http.Url(QString::fromLatin1(path)); }
    std::vector<Post> Posts() const
    {
        // The list is copied under the lock, so callers can go through it while further posts
        // arrive.
        std::lock_guard lock(m_mutex);
        return m_posts;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Post> m_posts;
    test::TLocalHttpServer m_http;
};

class EEWPushServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppClosing = false;
        UseManualClock(kNow);
        m_options = std::make_unique<TOptions>(m_folder.IniPath());
        Options = m_options.get();
        auto &n = Options->Notification();
        n.SetSendEnabled(true);
        // Every service has its setting; PushService picks the one used.
        n.SetSendUrl(m_server.Url("/fcm/send"));
        n.SetServerKey(QStringLiteral("KEY-9"));
        n.SetNtfyUrl(m_server.Url("/ntfy-topic"));
        // The last part of the path is a word that can be searched for: a test checks that it does
        // not turn up in the info log.
        n.SetWebhookUrl(m_server.Url("/webhook/SECRET"));
    }
    void TearDown() override
    {
        // Drains the posts while the options and the manual clock are still in place.
        test::PumpUntil([] { return PendingPushPosts() == 0; });
        Options = nullptr;
        m_options.reset();
        UseSystemClock();
    }
    // Sends the warning and waits until its answer is in the message log.
    void SendAndWait(const TEEWRec &report)
    {
        // The recorder and the log keep everything from earlier sends, so the wait is for one more
        // than before. On the third send that means three posts and three logged answers; merely
        // looking for the text would succeed at once on the old entries.
        const size_t before = m_server.Posts().size();
        SendEEWNotification(report);
        ASSERT_TRUE(test::PumpUntil([&] {
            return PendingPushPosts() == 0 && m_server.Posts().size() == before + 1
                && m_folder.LogText(QStringLiteral("TavrioMessage.log"))
                       .count(QStringLiteral("answer-1"))
                == static_cast<qsizetype>(before + 1);
        }));
    }

    test::TScopedAppFolder m_folder;
    TPostRecorder m_server;
    std::unique_ptr<TOptions> m_options;
};

// Four sends in a row, switching services between them on the same options, so the choice has to
// be read anew for each send.
TEST_F(EEWPushServiceTest, TheChosenServiceGetsTheWarning)
{
    auto &n = Options->Notification();
    n.SetPushService(1);
    SendAndWait(Warning());
    auto post = m_server.Posts().back();
    EXPECT_EQ(post.Path, "/ntfy-topic");
    // ntfy gets the message as the plain request body, while the webhook further down gets JSON
    // with title and body joined by a line break in one field.
    EXPECT_EQ(QString::fromStdString(post.Body), QStringLiteral("M7.4 石川県能登地方 10km"));
    EXPECT_EQ(post.Headers.find("Priority")->second, "5");
    EXPECT_EQ(post.Headers.find("Tags")->second, "warning,rotating_light");

    // A drill is marked for ntfy as it is in the title.
    SendAndWait(Warning(true));
    // Read again after each send, since post is a copy of the last entry and does not follow the
    // recorder.
    post = m_server.Posts().back();
    EXPECT_EQ(post.Headers.find("Priority")->second, "3");
    EXPECT_EQ(post.Headers.find("Tags")->second, "training");

    n.SetPushService(2);
    SendAndWait(Warning());
    post = m_server.Posts().back();
    EXPECT_EQ(post.Path, "/webhook/SECRET");
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(post.Body))
                  .object()
                  .value(QStringLiteral("text"))
                  .toString(),
        QStringLiteral("緊急地震速報 16:10:20\nM7.4 石川県能登地方 10km"));

    n.SetPushService(0);
    SendAndWait(Warning());
    post = m_server.Posts().back();
    EXPECT_EQ(post.Path, "/fcm/send");
    EXPECT_EQ(post.Headers.find("Authorization")->second, "key=KEY-9");

    const QString info = m_folder.LogText(QStringLiteral("TavrioInfo.log"));
    // Two, because the warning and the drill both went to ntfy.
    EXPECT_EQ(info.count(QStringLiteral("Notification: Success (ntfy, 200)")), 2);
    EXPECT_EQ(info.count(QStringLiteral("Notification: Success (Webhook, 200)")), 1);
    // The line end belongs to the search text: without it, a looser match on the start of the line
    // would also count the entries that name a service.
    EXPECT_EQ(info.count(QStringLiteral("Notification: Success\r\n")), 1);
    EXPECT_FALSE(info.contains(QStringLiteral("SECRET")));
    EXPECT_TRUE(m_folder.LogText(QStringLiteral("TavrioError.log")).isEmpty());
}

TEST_F(EEWPushServiceTest, WithoutTheChosenServicesSettingNothingIsSent)
{
    auto &n = Options->Notification();
    // Pairs each service number with the setter for the setting it depends on, so the loop can
    // empty exactly that one.
    const std::pair<int, void (TOptionsNotification::*)(const QString &)> cases[] = {
        {0, &TOptionsNotification::SetServerKey},
        {1, &TOptionsNotification::SetNtfyUrl},
        {2, &TOptionsNotification::SetWebhookUrl},
        {3, &TOptionsNotification::SetFcmKeyFile},
    };
    for (const auto &[service, clear] : cases) {
        // Cleared settings stay cleared in later rounds. In the first round the ntfy and webhook
        // addresses are still set, so falling back to another service would show up as a post.
        n.SetPushService(service);
        (n.*clear)(QString());
        SendEEWNotification(Warning());
        EXPECT_EQ(PendingPushPosts(), 0) << service;
    }
    // Sending switched off: nothing, whatever is set.
    n.SetPushService(1);
    // Puts back the address the loop cleared, so the switch alone is left to stop the push.
    n.SetNtfyUrl(m_server.Url("/ntfy-topic"));
    n.SetSendEnabled(false);
    SendEEWNotification(Warning());
    EXPECT_EQ(PendingPushPosts(), 0);
    EXPECT_TRUE(m_server.Posts().empty());
    // Both logs stay empty: a missing setting is passed over silently and not reported as a
    // failure.
    EXPECT_TRUE(m_folder.LogText(QStringLiteral("TavrioError.log")).isEmpty());
    EXPECT_TRUE(m_folder.LogText(QStringLiteral("TavrioInfo.log")).isEmpty());
}

} // namespace
