/*
 * Runs the feed's fetching threads against a local HTTP server and checks what reaches the
 * response queue. A test pushes seconds into the request queue; a thread takes each one, fills the
 * URL template, fetches, has DecodeDataTime turn the text into a frame and queues a response if
 * all of that worked. The test pumps events until the expected state is reached, stops the thread
 * and then reads the queue. FeedServer picks its answer by the second in the requested URL, so
 * good and bad answers can be mixed in one run. Global flags such as FormVisible steer the
 * threads, so SetUp resets them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include <QJsonDocument>
#include <QJsonObject>

#include "common/delay_execute.h"
#include "common/globals.h"
#include "common/ntp_client.h"
#include "monitor/feed_acquisition.h"
#include "monitor/http_thread.h"
#include "net_test_support.h"

namespace tavrio {
namespace {

// A feed document in the real shape: every value a string, null blocks in a quiet second.
QByteArray FeedDocument(const std::string &stamp)
{
    // stamp is yyyymmddhhnnss
    const std::string iso = stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2)
        + "T" + stamp.substr(8, 2) + ":" + stamp.substr(10, 2) + ":" + stamp.substr(12, 2)
        + "+09:00";
    // The literal is split around the time: its last quote opens the dataTime value and the first
    // quote of the next literal closes it. Stamp 20240501120009 gives 2024-05-01T12:00:09+09:00.
    const std::string json = R"({"realTimeData":{"siteConfigId":"20230101000000","dataTime":")"
        + iso
        + R"(","intensity":"abcdefghijk","estShindo":null},"hypoInfo":null,"psWave":null,)"
          R"("estShindo":null,"copyright":"test","version":"1.0"})";
    return QByteArray::fromStdString(json);
}

// Stands in for the feed decoder: a frame whose time is the document's dataTime, none
// for a document that is not a JSON object with one.
std::unique_ptr<TKyoshinRec> DecodeDataTime(const QString &text)
{
    // Broken text gives a null document, which is not an object, so the Garbage answer ends here.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return nullptr;
    // No step needs a check of its own: a missing key or a value of the wrong type becomes an
    // empty object and finally an empty string, which yields no time.
    const auto time = ISO8601ToJst(doc.object()
                                       .value(QStringLiteral("realTimeData"))
                                       .toObject()
                                       .value(QStringLiteral("dataTime"))
                                       .toString());
    if (!time)
        return nullptr;
    auto frame = std::make_unique<TKyoshinRec>();
    InitKyoshinRec(*frame, *time);
    frame->KyoshinDateTime = *time;
    return frame;
}

// All tests share one fixed minute, so the second alone names a request. It is also the key under
// which FeedServer looks up a fault.
TDateTime At(int second)
{
    return EncodeDateTime(2024, 5, 1, 12, 0, second);
}

// Serves the feed under /RealTimeData/(date)/(datetime).json; chosen seconds misbehave.
class FeedServer {
public:
    // None, Slow, Gzip and Deflate deliver the whole document with status 200. The rest leave the
    // client without a usable one, each failing at a different stage.
    enum Fault { None, NotFound, ServerError, Slow, Gzip, Deflate, RedirectLoop, Garbage };

    FeedServer()
    {
        // Handlers are registered before Listen starts the server's thread. The pattern lets only
        // digits through, so Serve can cut the stamp apart and convert it without checks.
        m_http.Server().Get(R"(/RealTimeData/(\d{8})/(\d{14})\.json)",
            [this](const httplib::Request &req, httplib::Response &res) { Serve(req, res); });
        // Redirects to itself, so a client that follows gets no further than its own redirect
        // limit.
        m_http.Server().Get("/loop",
            [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/loop"); });
        m_http.Listen();
    }
    // The server has to stop here, in the destructor's body. Members are destroyed in reverse
    // order, so the mutex and the fault map go before m_http, and a handler still running then
    // would use them after their end.
    ~FeedServer() { m_http.Stop(); }

    // Locked because Serve reads the map on the server's threads. An entry overrides the default
    // even when it is None, which lets chosen seconds answer normally while the default is Slow.
    void SetFault(int second, Fault fault)
    {
        std::lock_guard lock(m_mutex);
        m_faults[second] = fault;
    }
    void SetDefaultFault(Fault fault)
    {
        std::lock_guard lock(m_mutex);
        m_default = fault;
    }
    void SetSlowMs(int ms) { m_slowMs = ms; }
    QString Template() const
    {
        return m_http.Url(QStringLiteral("/RealTimeData/(date)/(datetime).json"));
    }
    int Hits() const { return m_hits.load(); }
    int InFlight() const { return m_inFlight.load(); }
    std::string LastUserAgent() const
    {
        std::lock_guard lock(m_mutex);
        return m_userAgent;
    }

private:
    void Serve(const httplib::Request &req, httplib::Response &res)
    {
        ++m_hits;
        // Raised before any waiting, so a request held up in the Slow branch counts as in flight.
        ++m_inFlight;
        const std::string stamp = req.matches[2];
        Fault fault;
        {
            // The lock covers only the look-up. Held through the switch, a Slow answer would block
            // the other requests and the setters.
            std::lock_guard lock(m_mutex);
            m_userAgent = req.get_header_value("User-Agent");
            // The last two digits of the stamp are the second: 20240501120009 gives "09", read as
            // decimal 9.
            const auto it = m_faults.find(std::stoi(stamp.substr(12, 2)));
            fault = it != m_faults.end() ? it->second : m_default;
        }
        const QByteArray doc = FeedDocument(stamp);
        switch (fault) {
        case NotFound:
            res.status = 404;
            res.set_content("not here", "text/plain");
            break;
        case ServerError:
            res.status = 500;
            res.set_content(doc.toStdString(), "application/json"); // a body, but not a 200
            break;
        case Slow:
            // Ends early once the server is stopping, so a long delay does not hold up the end of
            // a test.
            m_http.Sleep(m_slowMs);
            res.set_content(doc.toStdString(), "application/json");
            break;
        case Gzip: {
            const QByteArray body = test::GzipBody(doc);
            res.set_header("Content-Encoding", "gzip");
            res.set_content(body.constData(), static_cast<size_t>(body.size()), "application/json");
            break;
        }
        case Deflate: {
            const QByteArray body = test::DeflateBody(doc);
            res.set_header("Content-Encoding", "deflate");
            res.set_content(body.constData(), static_cast<size_t>(body.size()), "application/json");
            break;
        }
        case RedirectLoop:
            res.set_redirect("/loop");
            break;
        case Garbage:
            // The transfer itself succeeds with status 200; it is the decoder that has to turn
            // this down.
            res.set_content("{\"realTimeData\":", "application/json");
            break;
        case None:
            res.set_content(doc.toStdString(), "application/json");
            break;
        }
        // Each case leaves by break and not by return, so the count comes down on every branch.
        --m_inFlight;
    }

    test::TLocalHttpServer m_http;
    mutable std::mutex m_mutex;
    std::map<int, Fault> m_faults;
    Fault m_default = None;
    std::string m_userAgent;
    std::atomic<int> m_hits{0};
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_slowMs{300};
};

class HttpThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseSystemClock();
        FormVisible = true;
        IsDebugMode = false;
        MonitorRunning = true;
        m_settings.UserAgent = QStringLiteral("TavrioTest/feed");
        m_settings.KyoshinTimeOut = 1000;
        m_settings.YahooURL = m_server.Template();
    }
    void TearDown() override
    {
        FormVisible = true;
        MonitorRunning = true;
    }

    // One slot for each thread; the thread's number, 0 in the single-thread tests, selects its
    // slot. The settings are handed over here, so a test changes m_settings before this call.
    std::shared_ptr<TFeedContext> Context(int slots)
    {
        auto context
            = std::make_shared<TFeedContext>(slots, m_requests, m_responses, &DecodeDataTime);
        context->SetNetSettings(m_settings);
        return context;
    }

    void Request(TDateTime dataTime)
    {
        auto item = std::make_unique<TRequestRec>();
        item->DataTime = dataTime;
        PushItem(m_requests.get(), std::move(item));
    }

    // Empties the queue: PopItem gives null when nothing is left, which ends the loop. A second
    // call finds nothing, so take the whole result at once.
    std::vector<std::unique_ptr<TResponseRec>> Responses()
    {
        std::vector<std::unique_ptr<TResponseRec>> list;
        while (auto rec = PopItem(m_responses.get()))
            list.push_back(std::move(rec));
        return list;
    }

    // Declared first, so AppFolder already points to the temporary folder when the other members
    // are built, and is put back only after they are gone.
    test::TScopedAppFolder m_folder;
    FeedServer m_server;
    TFeedNetSettings m_settings;
    std::shared_ptr<TRequestQueue> m_requests = std::make_shared<TRequestQueue>();
    std::shared_ptr<TResponseQueue> m_responses = std::make_shared<TResponseQueue>();
};

TEST(UrlTemplateTest, PlaceHoldersAreFilledEverywhereIgnoringCase)
{
    // Month, day, hour, minute and second are all below ten, so a missing leading zero would show:
    // the full stamp is 20240102030405.
    const TDateTime t = EncodeDateTime(2024, 1, 2, 3, 4, 5);
    struct Case {
        const char *urlTemplate;
        const char *url;
    };
    const Case cases[] = {
        {"https://feed/RealTimeData/(date)/(datetime).json",
            "https://feed/RealTimeData/20240102/20240102030405.json"},
        {"https://feed/(DATE)/(DateTime).json", "https://feed/20240102/20240102030405.json"},
        {"x/(date)(date)/(datetime)?d=(datetime)",
            "x/2024010220240102/20240102030405?d=20240102030405"},
        {"https://feed/fixed.json", "https://feed/fixed.json"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            FillUrlTemplate(QString::fromLatin1(c.urlTemplate), t), QString::fromLatin1(c.url))
            << c.urlTemplate;
}

TEST_F(HttpThreadTest, FetchesDecodesAndQueuesTheRequestedSecond)
{
    // Seconds 9 and 10 come compressed and 8 plain; all three must give the same kind of record.
    m_server.SetFault(9, FeedServer::Gzip);
    m_server.SetFault(10, FeedServer::Deflate);
    THTTPThread thread(0, Context(1));
    thread.Start();
    Request(At(8));
    Request(At(9));
    Request(At(10));
    ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(m_responses.get()) == 3; }));
    thread.Stop();

    const auto list = Responses();
    for (size_t i = 0; i < list.size(); ++i) {
        const TResponseRec &rec = *list[i];
        // A single thread takes requests in the order they were queued, so entry i belongs to
        // second 8 + i.
        const TDateTime expected = At(8 + static_cast<int>(i));
        EXPECT_EQ(rec.ResponseCode, 200);
        EXPECT_EQ(rec.ReportTime, expected);
        ASSERT_TRUE(rec.KyoshinRec);
        // ReportTime is the request's own value and can be compared exactly. The frame's time went
        // through text and back, so it is compared in whole milliseconds.
        EXPECT_EQ(MilliSecondsBetween(expected, rec.KyoshinRec->DateTime), 0);
        EXPECT_EQ(rec.URL, FillUrlTemplate(m_settings.YahooURL, expected));
        EXPECT_GT(rec.AccessTime, 0.0);
        EXPECT_EQ(rec.ResponseTime, 0); // measured only in debug mode
    }
    EXPECT_EQ(m_server.LastUserAgent(), "TavrioTest/feed");
}

TEST_F(HttpThreadTest, FailuresLeaveNoRecordAndNoLogLine)
{
    m_server.SetFault(1, FeedServer::NotFound);
    m_server.SetFault(2, FeedServer::ServerError);
    m_server.SetFault(3, FeedServer::Slow);
    m_server.SetFault(4, FeedServer::RedirectLoop);
    m_server.SetFault(5, FeedServer::Garbage);
    m_server.SetSlowMs(3000); // beyond the 1000 ms time-out
    // Promises 400 bytes, sends 60 and closes. The status is 200, so only the missing rest of the
    // body marks this answer as a failure.
    test::TRawTcpServer truncated("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 400\r\nConnection: close\r\n\r\n"
        + FeedDocument("20240501120006").left(60));

    auto context = Context(1);
    THTTPThread thread(0, context);
    thread.Start();
    for (int s = 1; s <= 5; ++s)
        Request(At(s));
    Request(At(7)); // a good second after the bad ones: one thread serves them in order
    // Being served in order, the answer for second 7 proves that the five before it are finished,
    // and no fixed wait is needed.
    ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(m_responses.get()) == 1; }));

    TFeedNetSettings rawSettings = m_settings;
    rawSettings.YahooURL
        = QStringLiteral("http://127.0.0.1:%1/(datetime).json").arg(truncated.Port());
    // Storing the settings is not enough: the flag raised after it tells the thread to take them
    // over before its next request. Raised first, it could be cleared while the old settings were
    // still in place.
    context->SetNetSettings(rawSettings);
    context->SetHTTPSettingsChanged();
    Request(At(6));
    // Second 6 must leave no response to wait for, so this watches for the request being taken and
    // the flag being cleared instead.
    ASSERT_TRUE(test::PumpUntil(
        [&] { return ItemCount(m_requests.get()) == 0 && !context->HTTPSettingsChanged(0); }));
    thread.Stop();

    const auto list = Responses();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->ReportTime, At(7));
    for (const char *log :
        {"TavrioError.log", "TavrioNetError.log", "TavrioInfo.log", "TavrioDebug.log"})
        EXPECT_TRUE(m_folder.LogText(QString::fromLatin1(log)).isEmpty()) << log;
}

TEST_F(HttpThreadTest, SlowServerWithOneThreadServesEveryRequestInTurn)
{
    m_server.SetDefaultFault(FeedServer::Slow);
    m_server.SetSlowMs(400);
    // Each answer takes 400 ms, well within the limit, and all five about 2 seconds. Requests made
    // in the meantime must wait in the queue and not be dropped; five hits also rule out repeated
    // fetches.
    m_settings.KyoshinTimeOut = 5000;
    THTTPThread thread(0, Context(1));
    thread.Start();
    for (int s = 10; s < 15; ++s)
        Request(At(s));
    ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(m_responses.get()) == 5; }));
    thread.Stop();
    const auto list = Responses();
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i]->ReportTime, At(10 + static_cast<int>(i)));
    EXPECT_EQ(m_server.Hits(), 5);
}

TEST_F(HttpThreadTest, HiddenWindowEmptiesTheQueueWithoutFetching)
{
    FormVisible = false;
    THTTPThread thread(0, Context(1));
    thread.Start();
    for (int s = 0; s < 3; ++s)
        Request(At(s));
    ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(m_requests.get()) == 0; }));
    // Stopping comes before the counts, as the last request can be out of the queue and still in
    // the thread's hands.
    thread.Stop();
    EXPECT_EQ(m_server.Hits(), 0);
    EXPECT_EQ(ItemCount(m_responses.get()), 0);
}

TEST_F(HttpThreadTest, DebugModeMeasuresTheFetch)
{
    IsDebugMode = true;
    m_server.SetDefaultFault(FeedServer::Slow);
    m_server.SetSlowMs(50);
    THTTPThread thread(0, Context(1));
    thread.Start();
    Request(At(0));
    ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(m_responses.get()) == 1; }));
    thread.Stop();
    // TearDown leaves this flag alone, so it is cleared here for tests outside this fixture.
    IsDebugMode = false;
    EXPECT_GE(Responses().front()->ResponseTime, 50);
}

TEST_F(HttpThreadTest, AppliedSettingsReachEveryThreadBeforeItsNextRequest)
{
    TFeedAcquisition pool(3, 2000, m_settings, m_requests, m_responses, &DecodeDataTime);
    MonitorRunning = false; // only the requests this test makes
    pool.Start();
    TFeedNetSettings changed = m_settings;
    changed.UserAgent = QStringLiteral("TavrioTest/changed");
    // Upper-casing is meant for the place holders only: the result ends in (DATE)/(DATETIME).json.
    // The replacements bring back the scheme, folder and extension, which the server matches by
    // case.
    changed.YahooURL
        = m_settings.YahooURL.toUpper()
              .replace(QStringLiteral("HTTP://"), QStringLiteral("http://"))
              .replace(QStringLiteral("/REALTIMEDATA/"), QStringLiteral("/RealTimeData/"))
              .replace(QStringLiteral(".JSON"), QStringLiteral(".json"));
    pool.ApplyNetSettings(changed, 3000);
    EXPECT_EQ(CachedAccessDelay.load(), 3000);
    // Any of the three threads may take the request below, so each must have cleared its own flag
    // first. Otherwise the old user agent could still be sent.
    ASSERT_TRUE(test::PumpUntil([&] {
        for (int i = 0; i < pool.ThreadCount(); ++i) {
            if (pool.Context()->HTTPSettingsChanged(i))
                return false;
        }
        return true;
    }));
    Request(At(20));
    ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(m_responses.get()) == 1; }));
    pool.Stop();
    EXPECT_EQ(m_server.LastUserAgent(), "TavrioTest/changed");
    EXPECT_EQ(Responses().front()->ReportTime, At(20));
    // A global that outlives the test, set back to the delay the pool was built with.
    CachedAccessDelay = 2000;
}

// The window's close order with everything busy: fetches hanging on a slow server,
// frames waiting in the response queue, the clock and the delayed-action thread running.
TEST_F(HttpThreadTest, ClosingWithFetchesInFlightAndResponsesQueued)
{
    // A silent time server: it receives requests and never replies, so the clock client is left
    // waiting when the close begins.
    test::TSntpTestServer ntp(0.0, true);
    m_server.SetDefaultFault(FeedServer::Slow);
    m_server.SetSlowMs(20000);
    // The pool requests seconds by itself here. Odd ones hang for up to 20 seconds and even ones
    // answer at once, which gives both states the test needs: fetches in flight and frames in the
    // queue.
    for (int s = 0; s < 60; s += 2)
        m_server.SetFault(s, FeedServer::None); // even seconds answer at once
    m_settings.KyoshinTimeOut = 8000;
    NTPSynced = false;
    CachedAccessDelay = 2000;

    auto ntpClient = std::make_unique<TNTPClient>(
        [&] {
            return TNtpSettings{QStringLiteral("127.0.0.1"), ntp.Port(), false};
        },
        [](const QString &, bool) {});
    ntpClient->Start();
    auto delay = std::make_unique<TDelayExecute>();
    delay->Start();
    // The queued action holds a second reference to this counter, so use_count later tells whether
    // the action was destroyed, and the value whether it ran.
    auto neverRuns = std::make_shared<int>(0);
    QueueDelayedAction(
        60000, [neverRuns](const QString &) { ++*neverRuns; }, QString());
    auto pool = std::make_unique<TFeedAcquisition>(
        4, 2000, m_settings, m_requests, m_responses, &DecodeDataTime);
    pool->Start();

    ASSERT_TRUE(test::PumpUntil(
        [&] { return m_server.InFlight() >= 2 && ItemCount(m_responses.get()) >= 1; }, 30000));

    // Close: the flag first, then the queues are drained and dropped by their creator
    // while the threads may still hold them, then the threads in the window's order.
    AppClosing = true;
    while (PopItem(m_requests.get())) { }
    while (PopItem(m_responses.get())) { }
    // Watches the queue without keeping it alive. After the two resets the pool's side holds the
    // remaining references.
    std::weak_ptr<TResponseQueue> responses = m_responses;
    m_requests.reset();
    m_responses.reset();
    ntpClient.reset();
    delay.reset();
    pool.reset();
    AppClosing = false;

    // Nothing waited for the slow answers, and nothing survives its owner.
    EXPECT_GE(m_server.InFlight(), 1);
    EXPECT_TRUE(responses.expired());
    EXPECT_EQ(*neverRuns, 0);
    // Only the test's own reference is left: the delayed action was thrown away unrun and not
    // leaked.
    EXPECT_EQ(neverRuns.use_count(), 1);
}

} // namespace
} // namespace tavrio
