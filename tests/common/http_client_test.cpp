#include <gtest/gtest.h>

#include <atomic>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QStringList>

#include "common/http_client.h"
#include "local_servers.h"
#include "test_support.h"

namespace tavrio {
namespace {

using test::TLocalHttpServer;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = CurrentHttpSettings();
        THttpSettings settings;
        settings.UserAgent = QStringLiteral("TavrioTest/1.0");
        settings.AcceptEncoding = QStringLiteral("gzip deflate");
        settings.TimeOut = 1000;
        SetCurrentHttpSettings(settings);

        auto &s = m_server.Server();
        s.Get("/text", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("first\r\nsecond\nthird\rfourth", "text/plain");
        });
        s.Get("/bom", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("\xEF\xBB\xBF"
                            "震度\n",
                "text/plain");
        });
        s.Get("/sjis", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("\x93\x8C\x8B\x9E", "text/plain"); // 東京 in Shift_JIS
        });
        s.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("<html>not found</html>", "text/html");
        });
        s.Get("/broken", [](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content("server error page", "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request &, httplib::Response &res) {
            m_server.Sleep(5000);
            res.set_content("late", "text/plain");
        });
        s.Get(R"(/hop/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
            const int n = std::stoi(req.matches[1]);
            if (n >= m_hops)
                res.set_content("arrived", "text/plain");
            else
                res.set_redirect("/hop/" + std::to_string(n + 1));
        });
        s.Get("/loop",
            [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/loop"); });
        s.Get("/gzip", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Content-Encoding", "gzip");
            const QByteArray body = test::GzipBody("packed with gzip");
            res.set_content(body.constData(), static_cast<size_t>(body.size()), "text/plain");
        });
        s.Get("/deflate", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Content-Encoding", "deflate");
            const QByteArray body = test::DeflateBody("packed with deflate");
            res.set_content(body.constData(), static_cast<size_t>(body.size()), "text/plain");
        });
        s.Get("/headers", [](const httplib::Request &req, httplib::Response &res) {
            std::string text;
            for (const char *name : {"User-Agent", "Accept", "Accept-Language", "Accept-Encoding"})
                text += std::string(name) + "=" + req.get_header_value(name) + "\n";
            res.set_content(text, "text/plain");
        });
        s.Get("/chunked-large", [](const httplib::Request &, httplib::Response &res) {
            // No length announced: the cap has to act on the body as it arrives.
            res.set_chunked_content_provider(
                "application/octet-stream", [](size_t offset, httplib::DataSink &sink) {
                    if (offset >= 64 * 1024) {
                        sink.done();
                        return true;
                    }
                    const std::string block(4096, 'x');
                    return sink.write(block.data(), block.size());
                });
        });
        s.Get("/set-cookie", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Set-Cookie", "session=abc123; Path=/");
            res.set_content("set", "text/plain");
        });
        s.Get("/echo-cookie", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        m_server.Listen();
    }

    void TearDown() override { SetCurrentHttpSettings(m_saved); }

    QString Url(const char *path) const { return m_server.Url(QString::fromLatin1(path)); }

    TLocalHttpServer m_server;
    int m_hops = 0;
    THttpSettings m_saved;
};

TEST_F(HttpClientTest, TextKeepsEveryLineEndingInCrLf)
{
    EXPECT_EQ(HttpGetText(Url("/text")), QStringLiteral("first\r\nsecond\r\nthird\r\nfourth\r\n"));
    EXPECT_EQ(HttpGetStrings(Url("/text"), "UTF-8"),
        (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
            QStringLiteral("fourth")}));
}

TEST_F(HttpClientTest, ByteOrderMarkIsDroppedAndEncodingIsApplied)
{
    EXPECT_EQ(HttpGetText(Url("/bom")), QStringLiteral("震度\r\n"));
    EXPECT_EQ(HttpGetText(Url("/sjis"), "Shift_JIS"), QStringLiteral("東京\r\n"));
}

TEST_F(HttpClientTest, FailuresGiveAnEmptyResult)
{
    struct Case {
        const char *name;
        QString url;
    };
    const Case cases[] = {
        {"404 page", Url("/missing")},
        {"500 page", Url("/broken")},
        {"no answer within the time-out", Url("/slow")},
        {"redirect loop", Url("/loop")},
        {"nothing listening", QStringLiteral("http://127.0.0.1:1/none")},
        {"not a URL", QStringLiteral("::::")},
        {"unsupported scheme", QStringLiteral("file:///etc/passwd")},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(HttpGetStrings(c.url, "UTF-8").isEmpty()) << c.name;
        EXPECT_TRUE(HttpGetText(c.url).isEmpty()) << c.name;
    }
}

TEST_F(HttpClientTest, FollowsTenRedirectsButNotEleven)
{
    m_hops = 10;
    EXPECT_EQ(HttpGetText(Url("/hop/0")), QStringLiteral("arrived\r\n"));
    m_hops = 11;
    EXPECT_TRUE(HttpGetText(Url("/hop/0")).isEmpty());
}

TEST_F(HttpClientTest, SendsTheFixedAndConfiguredHeaders)
{
    const QStringList lines = HttpGetStrings(Url("/headers"), "UTF-8");
    EXPECT_TRUE(lines.contains(QStringLiteral("User-Agent=TavrioTest/1.0")));
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "Accept=text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,"
        "*/*;q=0.8,application/signed-exchange;v=b3;q=0.9")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Accept-Language=ja,en-US;q=0.9,en;q=0.8")));
    // The setting's own text, not a normalised list.
    EXPECT_TRUE(lines.contains(QStringLiteral("Accept-Encoding=gzip deflate")));
}

TEST_F(HttpClientTest, DecodesOnlyWhenTheSettingNamesAnEncoding)
{
    struct Case {
        const char *acceptEncoding;
        bool decoded;
    };
    const Case cases[] = {
        {"gzip deflate", true}, {"gzip", true}, {"deflate", true}, {"identity", false}, {"", false},
        {"GZIP, DEFLATE", false}, // the test is case-sensitive
    };
    for (const Case &c : cases) {
        THttpSettings settings = CurrentHttpSettings();
        settings.AcceptEncoding = QString::fromLatin1(c.acceptEncoding);
        std::unique_ptr<THttpClient> client = CreateHTTPClient();
        client->ApplySettings(settings);

        const THttpResponse gzip = client->Get(Url("/gzip"));
        const THttpResponse deflate = client->Get(Url("/deflate"));
        ASSERT_TRUE(gzip.Completed && deflate.Completed) << c.acceptEncoding;
        if (c.decoded) {
            EXPECT_EQ(gzip.Body, QByteArray("packed with gzip")) << c.acceptEncoding;
            EXPECT_EQ(deflate.Body, QByteArray("packed with deflate")) << c.acceptEncoding;
        } else {
            EXPECT_EQ(gzip.Body, test::GzipBody("packed with gzip")) << c.acceptEncoding;
            EXPECT_EQ(deflate.Body, test::DeflateBody("packed with deflate")) << c.acceptEncoding;
        }
        const QStringList headers
            = QString::fromUtf8(client->Get(Url("/headers")).Body).split(u'\n');
        EXPECT_TRUE(headers.contains(
            QStringLiteral("Accept-Encoding=") + QString::fromLatin1(c.acceptEncoding)))
            << c.acceptEncoding;
    }
}

TEST_F(HttpClientTest, CookiesLiveAsLongAsTheClient)
{
    std::unique_ptr<THttpClient> client = CreateHTTPClient();
    ASSERT_EQ(client->Get(Url("/set-cookie")).StatusCode, 200);
    EXPECT_EQ(client->Get(Url("/echo-cookie")).Body, QByteArray("session=abc123"));

    std::unique_ptr<THttpClient> fresh = CreateHTTPClient();
    EXPECT_EQ(fresh->Get(Url("/echo-cookie")).Body, QByteArray());
}

TEST_F(HttpClientTest, StatusIsReportedForNon200Answers)
{
    std::unique_ptr<THttpClient> client = CreateHTTPClient();
    const THttpResponse missing = client->Get(Url("/missing"));
    EXPECT_TRUE(missing.Completed);
    EXPECT_EQ(missing.StatusCode, 404);
    const THttpResponse slow = client->Get(Url("/slow"));
    EXPECT_FALSE(slow.Completed);
    EXPECT_FALSE(slow.Error.isEmpty());
}

// Callers that tell the user why a fetch failed read the kind; the text stays libcurl's.
TEST_F(HttpClientTest, FailureKindTellsWhyATransferFailed)
{
    // Bound but never listening: a connection is refused at once.
    const int closedFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(closedFd, reinterpret_cast<sockaddr *>(&addr), len), 0);
    ASSERT_EQ(::getsockname(closedFd, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1/none").arg(ntohs(addr.sin_port));
    test::TRawTcpServer truncated("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n"
                                  "Connection: close\r\n\r\nonly part of it");
    const QString truncatedUrl = QStringLiteral("http://127.0.0.1:%1/doc").arg(truncated.Port());

    struct Case {
        const char *name;
        QString url;
        bool abort;
        THttpFailure failure;
    };
    const Case cases[] = {
        {"a page", Url("/text"), false, THttpFailure::None},
        {"a 404 page is a completed transfer", Url("/missing"), false, THttpFailure::None},
        {"no answer within the time-out", Url("/slow"), false, THttpFailure::TimeOut},
        {"nothing listening", closedUrl, false, THttpFailure::ConnectionRefused},
        {"redirect loop", Url("/loop"), false, THttpFailure::Network},
        {"body cut short", truncatedUrl, false, THttpFailure::Network},
        {"not a URL", QStringLiteral("::::"), false, THttpFailure::Network},
        {"abort flag raised", Url("/slow"), true, THttpFailure::Aborted},
    };
    for (const Case &c : cases) {
        std::atomic<bool> abort{c.abort};
        std::unique_ptr<THttpClient> client = CreateHTTPClient();
        client->SetAbortFlag(&abort);
        const THttpResponse response = client->Get(c.url);
        EXPECT_EQ(response.Failure, c.failure) << c.name;
        EXPECT_EQ(response.Completed, c.failure == THttpFailure::None) << c.name;
        EXPECT_EQ(response.Error.isEmpty(), c.failure == THttpFailure::None) << c.name;
    }
    ::close(closedFd);
}

TEST_F(HttpClientTest, BodyLargerThanTheCapIsRefused)
{
    struct Case {
        const char *name;
        const char *path;
        qint64 cap;
        bool completed;
    };
    const Case cases[] = {
        {"announced length within the cap", "/text", 1000, true},
        {"announced length above the cap", "/text", 10, false},
        {"unannounced body within the cap", "/chunked-large", 64 * 1024, true},
        {"unannounced body above the cap", "/chunked-large", 10000, false},
        {"no cap", "/chunked-large", 0, true},
    };
    for (const Case &c : cases) {
        std::unique_ptr<THttpClient> client = CreateHTTPClient();
        client->SetMaxBodySize(c.cap);
        const THttpResponse response = client->Get(Url(c.path));
        EXPECT_EQ(response.Completed, c.completed) << c.name;
        if (c.completed)
            continue;
        EXPECT_TRUE(response.Body.isEmpty()) << c.name;
        EXPECT_EQ(response.Failure, THttpFailure::Network) << c.name;
        EXPECT_TRUE(response.Error.contains(QStringLiteral("larger than %1 bytes").arg(c.cap)))
            << c.name << ": " << response.Error.toStdString();
    }
}

TEST_F(HttpClientTest, TruncatedBodyIsAFailure)
{
    test::TRawTcpServer raw("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n"
                            "Connection: close\r\n\r\nonly part of it");
    const QString url = QStringLiteral("http://127.0.0.1:%1/doc").arg(raw.Port());
    EXPECT_TRUE(HttpGetText(url).isEmpty());
    std::unique_ptr<THttpClient> client = CreateHTTPClient();
    EXPECT_FALSE(client->Get(url).Completed);
}

TEST(SplitLinesTest, LineEndingsAsAStringListReadsThem)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\n\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\n"), {QString()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text.toStdString();
}

} // namespace
} // namespace tavrio
