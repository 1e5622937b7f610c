/*
 * Drives the HTTP client against a local server in which each route acts out one behaviour: odd
 * line ends, error pages, redirects, compression, cookies, stalls and endless bodies. For each
 * test the fixture saves the shared HTTP settings, installs its own with a short time-out,
 * registers the routes and only then starts listening. Tests use either the text helpers, which
 * reduce any failure to an empty result, or a client object, which reports status, failure kind
 * and error text. Transfers cut by a limit are also checked through the net error log in a
 * temporary application folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>

#include "common/http_client.h"
#include "local_servers.h"
#include "test_support.h"

namespace tavrio {
namespace {

using test::TLocalHttpServer;

// Nearly six times the default cap of 16777216 bytes, so a transfer that was cut cannot be
// mistaken for one that ran to its end.
constexpr size_t kHugeBody = 100u * 1000 * 1000;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are shared by the whole process, so the old ones are kept here and put back
        // in TearDown; otherwise later tests would inherit the short time-out.
        m_saved = CurrentHttpSettings();
        THttpSettings settings;
        settings.UserAgent = QStringLiteral("TavrioTest/1.0");
        settings.AcceptEncoding = QStringLiteral("gzip deflate");
        // In milliseconds. /slow waits five times as long and so runs into it, while /trickle
        // sends a byte every 100 ms and stays clear of it.
        settings.TimeOut = 1000;
        SetCurrentHttpSettings(settings);

        auto &s = m_server.Server();
        // Mixes all three kinds of line end and leaves the last line without one.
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
        // The error pages carry a body on purpose: an empty result then shows that the helpers
        // drop the page, not that there was none.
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
        // Each hop redirects to the next number until m_hops is reached, so a client starting at
        // /hop/0 has to follow exactly m_hops redirects to arrive.
        s.Get(R"(/hop/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
            const int n = std::stoi(req.matches[1]);
            if (n >= m_hops)
                res.set_content("arrived", "text/plain");
            else
                res.set_redirect("/hop/" + std::to_string(n + 1));
        });
        s.Get("/loop",
            [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/loop"); });
        // Sent compressed whatever the request accepts, so the body the client returns shows
        // whether it decoded.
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
        // Echoes the request headers as name=value lines, with nothing after the sign for a header
        // that did not come.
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
                    // The offset counts the bytes sent so far. Sixteen blocks of 4096 make exactly
                    // 65536, which lets a test set its cap right at the size of the body.
                    if (offset >= 64 * 1024) {
                        sink.done();
                        return true;
                    }
                    const std::string block(4096, 'x');
                    return sink.write(block.data(), block.size());
                });
        });
        // 100 MB streamed 64 KiB at a time, with or without announcing the length, made
        // as it goes so the test's memory stays small; m_streamed counts what the server
        // managed to hand over.
        const auto write = [this](size_t offset, httplib::DataSink &sink) {
            static const std::string block(64 * 1024, 'x');
            // The last block is shorter: after 1525 full blocks, 99942400 bytes, only 57600
            // remain.
            const size_t n = std::min(block.size(), kHugeBody - offset);
            // The write fails once the client has gone. Returning false ends the stream, and the
            // block is left out of the count.
            if (!sink.write(block.data(), n))
                return false;
            m_streamed += n;
            return true;
        };
        // The handlers run after SetUp has returned, so they hold a copy of the lambda and not a
        // reference to the local one.
        s.Get("/stream-100mb", [write](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [write](size_t offset, httplib::DataSink &sink) {
                    // Without an announced length the server keeps asking for more, so the end has
                    // to be declared through done().
                    if (offset < kHugeBody)
                        return write(offset, sink);
                    sink.done();
                    return true;
                });
        });
        s.Get("/announced-100mb", [write](const httplib::Request &, httplib::Response &res) {
            // With the length announced, the server stops by itself once that many bytes are out,
            // so no done() is needed.
            res.set_content_provider(kHugeBody, "application/octet-stream",
                [write](size_t offset, size_t, httplib::DataSink &sink) {
                    return write(offset, sink);
                });
        });
        // A server that trickles: one byte every 100 ms, far inside any no-progress
        // time-out, for a minute. Not a text type: the server would gzip it, and its
        // compressor would hold the bytes back.
        s.Get("/trickle", [this](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink &sink) {
                    // One byte per call makes the offset a count of calls: 600 calls at 100 ms
                    // each last about a minute.
                    if (offset >= 600) {
                        sink.done();
                        return true;
                    }
                    m_server.Sleep(100);
                    return sink.write("x", 1);
                });
        });
        // Path is an instruction to the client and not part of the cookie, so only session=abc123
        // is expected back at /echo-cookie.
        s.Get("/set-cookie", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Set-Cookie", "session=abc123; Path=/");
            res.set_content("set", "text/plain");
        });
        s.Get("/echo-cookie", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        // Comes last so that no request can arrive before its route exists.
        m_server.Listen();
    }

    void TearDown() override { SetCurrentHttpSettings(m_saved); }

    QString Url(const char *path) const { return m_server.Url(QString::fromLatin1(path)); }

    // Lines of the net error log.
    QStringList NetErrorLines() const
    {
        return SplitLines(m_folder.LogText(QStringLiteral("TavrioNetError.log")));
    }

    test::TScopedAppFolder m_folder;
    TLocalHttpServer m_server;
    int m_hops = 0;
    // Atomic because the server's threads add to it while the test's thread resets and reads it.
    std::atomic<size_t> m_streamed{0};
    THttpSettings m_saved;
};

// Every line end becomes CR LF, and the last line gains one it did not have. The list form holds
// the same four lines without their ends.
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
    // The four bytes of the answer become two characters only if they are read in the encoding
    // named by the caller.
    EXPECT_EQ(HttpGetText(Url("/sjis"), "Shift_JIS"), QStringLiteral("東京\r\n"));
}

// The helpers do not say why a fetch failed: an error page, a refused connection and a malformed
// address all look the same. Callers that need the reason have to use THttpClient::Get.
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

// Checks both sides of the limit. One redirect too many gives an empty text and not the body of
// the last redirect answer.
TEST_F(HttpClientTest, FollowsTenRedirectsButNotEleven)
{
    m_hops = 10;
    EXPECT_EQ(HttpGetText(Url("/hop/0")), QStringLiteral("arrived\r\n"));
    m_hops = 11;
    EXPECT_TRUE(HttpGetText(Url("/hop/0")).isEmpty());
}

// User-Agent and Accept-Encoding follow the settings installed in SetUp, while the other two are
// constants of the client.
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

// Naming either encoding switches decoding on for both: with "gzip" alone the deflate body is
// unpacked too. Without a recognised name the caller gets the packed bytes as they came, and the
// transfer still counts as completed.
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
        // Changes this client only; the shared settings stay as SetUp left them.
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
        // Split into lines so that whole lines are compared; a search in the text would let "gzip"
        // match "gzip deflate". For the empty setting, the echo reads the same whether the header
        // was sent empty or not at all.
        const QStringList headers
            = QString::fromUtf8(client->Get(Url("/headers")).Body).split(u'\n');
        EXPECT_TRUE(headers.contains(
            QStringLiteral("Accept-Encoding=") + QString::fromLatin1(c.acceptEncoding)))
            << c.acceptEncoding;
    }
}

// Cookies are kept in the client object: the next request of the same client returns them, and a
// second client starts with none.
TEST_F(HttpClientTest, CookiesLiveAsLongAsTheClient)
{
    std::unique_ptr<THttpClient> client = CreateHTTPClient();
    ASSERT_EQ(client->Get(Url("/set-cookie")).StatusCode, 200);
    EXPECT_EQ(client->Get(Url("/echo-cookie")).Body, QByteArray("session=abc123"));

    std::unique_ptr<THttpClient> fresh = CreateHTTPClient();
    EXPECT_EQ(fresh->Get(Url("/echo-cookie")).Body, QByteArray());
}

// Completed speaks of the transfer and not of the status, so a 404 page is a completed answer.
// Only a transfer that broke off leaves it false and fills in the error text.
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
    // The zeroed address leaves the port at 0, which asks the system for a free one; getsockname
    // then reads back which port was given.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(closedFd, reinterpret_cast<sockaddr *>(&addr), len), 0);
    ASSERT_EQ(::getsockname(closedFd, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    // The socket stays bound until the end of the test, so no other program can start listening on
    // this port meanwhile.
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1/none").arg(ntohs(addr.sin_port));
    // Announces 100 bytes, sends 15 and closes, so the loss can be noticed only by comparing with
    // the announced length.
    test::TRawTcpServer truncated("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n"
                                  "Connection: close\r\n\r\nonly part of it");
    const QString truncatedUrl = QStringLiteral("http://127.0.0.1:%1/doc").arg(truncated.Port());

    struct Case {
        const char *name;
        QString url;
        bool abort;
        THttpFailure failure;
    };
    // A stall, a refused connection and an abort have kinds of their own; the redirect loop, the
    // short body and the malformed address share Network.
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
        // The client is given the flag's address, so the flag has to outlive it; declared first,
        // it is destroyed last. In the abort row it is raised before the transfer begins.
        std::atomic<bool> abort{c.abort};
        std::unique_ptr<THttpClient> client = CreateHTTPClient();
        client->SetAbortFlag(&abort);
        const THttpResponse response = client->Get(c.url);
        EXPECT_EQ(response.Failure, c.failure) << c.name;
        // Three fields have to agree for every outcome: the transfer is completed exactly when
        // there is no failure kind and no error text.
        EXPECT_EQ(response.Completed, c.failure == THttpFailure::None) << c.name;
        EXPECT_EQ(response.Error.isEmpty(), c.failure == THttpFailure::None) << c.name;
    }
    ::close(closedFd);
}

// The cap is inclusive, as a body of 65536 bytes passes a cap of 64 * 1024, and a cap of 0 means
// no limit. It holds with an announced length and without one: /text has 26 bytes, which pass 1000
// and fail 10.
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
        // A refused body is dropped whole and not shortened to the cap, so a caller cannot take a
        // fragment for the document.
        EXPECT_TRUE(response.Body.isEmpty()) << c.name;
        EXPECT_EQ(response.Failure, THttpFailure::Network) << c.name;
        EXPECT_TRUE(response.Error.contains(QStringLiteral("larger than %1 bytes").arg(c.cap)))
            << c.name << ": " << response.Error.toStdString();
    }
}

// A client that names no kind still has a cap and a deadline; each kind's deadline
// leaves its time-out room to report as a time-out, and follows a changed time-out.
TEST_F(HttpClientTest, EveryClientIsBounded)
{
    std::unique_ptr<THttpClient> plain = CreateHTTPClient();
    EXPECT_EQ(plain->MaxBodySize(), kDefaultMaxBodySize);
    EXPECT_EQ(plain->Deadline(), kDefaultDeadlineMs);
    EXPECT_EQ(THttpClient().MaxBodySize(), kDefaultMaxBodySize);

    for (const THttpKind kind : {THttpKind::General, THttpKind::Feed, THttpKind::SiteList,
             THttpKind::MeshInfo, THttpKind::Picture}) {
        for (const int timeOut : {2000, 8000, 30000}) {
            const THttpLimits limits = HttpLimitsOf(kind, timeOut);
            EXPECT_GT(limits.MaxBodySize, 0) << static_cast<int>(kind);
            EXPECT_LE(limits.MaxBodySize, kDefaultMaxBodySize) << static_cast<int>(kind);
            // At least two seconds lie between the time-out and the deadline. If they met, a
            // server that never answers could be reported as a missed deadline instead of a
            // time-out.
            EXPECT_GE(limits.DeadlineMs, timeOut + 2000) << static_cast<int>(kind);
        }
    }
    // The feed's documents are small and a late second is useless: tight bounds, and its
    // failures go to the feed's health record rather than the log.
    const THttpLimits feed = HttpLimitsOf(THttpKind::Feed, 8000);
    EXPECT_EQ(feed.MaxBodySize, 2 * 1024 * 1024);
    EXPECT_EQ(feed.DeadlineMs, 10000);
    EXPECT_FALSE(feed.LogCut);

    THttpClient client(THttpKind::Feed);
    THttpSettings settings;
    settings.TimeOut = 5000;
    client.ApplySettings(settings);
    // The 5000 ms time-out plus the 2000 ms margin; applying the settings moved the deadline along
    // with it.
    EXPECT_EQ(client.Deadline(), 7000);
    client.SetDeadline(1500); // set by hand: kept over later settings
    client.ApplySettings(settings);
    EXPECT_EQ(client.Deadline(), 1500);
}

// 100 MB streamed at a client that keeps at most its cap: the transfer ends as soon as
// the cap is passed (the server hands over little more than the cap, never the 100 MB),
// with no body and one net error line that names the host but not the path.
TEST_F(HttpClientTest, HundredMegabyteAnswerIsCutAtTheCap)
{
    struct Case {
        const char *name;
        const char *path;
        size_t mostStreamed; // what the server may have handed over before the cut
    };
    // With the length announced the client can refuse before reading the body, so less than one
    // cap may leave the server. Without it the client has to read up to the cap while more waits
    // in the socket buffers, hence twice the cap, 33554432 bytes, still only a third of the full
    // body.
    const Case cases[] = {
        {"length announced", "/announced-100mb?key=secret",
            static_cast<size_t>(kDefaultMaxBodySize)},
        {"length not announced", "/stream-100mb?key=secret",
            2 * static_cast<size_t>(kDefaultMaxBodySize)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with no log and a zero count, so the single line and the byte total
        // checked below belong to this row alone.
        QFile::remove(m_folder.FilePath(QStringLiteral("TavrioNetError.log")));
        m_streamed = 0;
        std::unique_ptr<THttpClient> client = CreateHTTPClient();
        const THttpResponse response = client->Get(Url(c.path));
        EXPECT_FALSE(response.Completed);
        EXPECT_EQ(response.Failure, THttpFailure::Network);
        EXPECT_TRUE(response.Body.isEmpty());
        EXPECT_EQ(
            response.Error, QStringLiteral("body larger than %1 bytes").arg(kDefaultMaxBodySize));
        // The server finds the connection gone at its next write.
        EXPECT_LT(m_streamed.load(), c.mostStreamed);

        const QStringList lines = NetErrorLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(
            "THttpClient.Get:download from 127.0.0.1: body larger than 16777216 bytes")))
            << lines[0].toStdString();
        // The query of the requested address must not reach the log, which names only the host.
        EXPECT_FALSE(lines[0].contains(QStringLiteral("secret")));
    }
    // The same answer through the text helper: empty, and logged once more.
    EXPECT_TRUE(HttpGetText(Url("/stream-100mb"), "UTF-8", THttpKind::SiteList).isEmpty());
    const QStringList lines = NetErrorLines();
    // The line of the last row is still there, as the log is removed at the start of a row and not
    // at its end. The helper's own cut adds the second.
    ASSERT_EQ(lines.size(), 2);
    // The kind decides both the wording, "site list" instead of "download", and the cap, here
    // 8388608 bytes, half the default.
    EXPECT_TRUE(lines[1].endsWith(
        QStringLiteral("THttpClient.Get:site list from 127.0.0.1: body larger than 8388608 bytes")))
        << lines[1].toStdString();
}

// A byte every 100 ms never trips the no-progress time-out; the deadline ends it.
TEST_F(HttpClientTest, TricklingAnswerEndsAtTheDeadline)
{
    std::unique_ptr<THttpClient> client = CreateHTTPClient();
    // Ends a transfer that would otherwise take about a minute, after some fifteen bytes have
    // arrived.
    client->SetDeadline(1500);
    const THttpResponse response = client->Get(Url("/trickle"));
    EXPECT_FALSE(response.Completed);
    // Shares its kind with an ordinary stall; only the error text tells a missed deadline from a
    // server that sent nothing.
    EXPECT_EQ(response.Failure, THttpFailure::TimeOut);
    EXPECT_TRUE(response.Body.isEmpty());
    EXPECT_EQ(response.Error, QStringLiteral("transfer not complete within 1500 ms"));
    const QStringList lines = NetErrorLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(
        "THttpClient.Get:download from 127.0.0.1: transfer not complete within 1500 ms")))
        << lines[0].toStdString();

    // A plain time-out (nothing moves) is no cut and writes nothing.
    const THttpResponse slow = CreateHTTPClient()->Get(Url("/slow"));
    EXPECT_EQ(slow.Failure, THttpFailure::TimeOut);
    EXPECT_EQ(slow.Error, QStringLiteral("no response within 1000 ms"));
    EXPECT_EQ(NetErrorLines().size(), 1);

    // The feed's clients leave the record to the feed's health.
    THttpClient feed(THttpKind::Feed);
    feed.ApplySettings(CurrentHttpSettings());
    feed.SetDeadline(1500);
    EXPECT_EQ(feed.Get(Url("/trickle")).Failure, THttpFailure::TimeOut);
    // The same cut wrote a line for the general client above, so an unchanged count shows that the
    // kind decides whether it is logged.
    EXPECT_EQ(NetErrorLines().size(), 1);
}

// The 15 bytes that did arrive are not passed on as a short document: the helper returns nothing,
// and the client reports an incomplete transfer although the status was 200.
TEST_F(HttpClientTest, TruncatedBodyIsAFailure)
{
    test::TRawTcpServer raw("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n"
                            "Connection: close\r\n\r\nonly part of it");
    const QString url = QStringLiteral("http://127.0.0.1:%1/doc").arg(raw.Port());
    EXPECT_TRUE(HttpGetText(url).isEmpty());
    std::unique_ptr<THttpClient> client = CreateHTTPClient();
    EXPECT_FALSE(client->Get(url).Completed);
}

// CR LF counts as one line end, but LF CR counts as two, so "a\n\rb" has an empty line in the
// middle. A final line end adds no further line: "\n" alone is one empty line, and a null text has
// no lines at all.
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
