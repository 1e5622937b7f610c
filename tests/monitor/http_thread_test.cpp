/*
 * Runs the fetch threads against loopback servers and checks what comes out of the response queue,
 * the health record and the log files. A test pushes a second into the request queue; a thread
 * fills the URL template with it, fetches the document, decodes it with Decode and queues the
 * frame. FeedServer builds its document from the timestamp in the requested path and picks its
 * misbehaviour by that second, so a result can be traced to its request. The tests wait with
 * PumpUntil and stop the threads before they judge what was collected. Flags such as
 * MonitorRunning, FormVisible and IsDebugMode are process-wide, so the fixture sets them before a
 * test starts its threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>

#include "common/delay_execute.h"
#include "common/globals.h"
#include "common/ntp_client.h"
#include "monitor/feed_acquisition.h"
#include "monitor/feed_health.h"
#include "monitor/http_thread.h"
#include "monitor/realtime_decoder.h"
#include "monitor/site_tables.h"
#include "local_servers.h"
#include "test_support.h"

namespace tavrio {
namespace {

// FeedDocument spells out eleven site letters and appends one more, so this count must stay 12
// unless that string grows with it. Site 11 is also named outright in the checks, as City11.
constexpr int kSiteCount = 12;
constexpr qint64 kSiteConfigId = 20230101000000;
constexpr int kUserSite = 5;

// The fetch threads' site list, in the table layout: kSiteCount sites in a row from
// Kyushu to Tohoku, the user standing on site kUserSite. Loaded once, before any test
// points AppFolder at its own folder, so the table's "loaded" line stays out of the
// logs the tests check.
const TSiteTables &Tables()
{
    // Fetch threads reach this through Decode, possibly several at once. Initialisation of
    // function statics is thread-safe in C++, so the table is filled by one caller and the others
    // wait until it is complete.
    static TSiteTables tables;
    static const bool loaded = [] {
        QStringList lines{QStringLiteral("SiteConfigId,%1").arg(kSiteConfigId),
            QStringLiteral(
                "Index,LatLon.X,LatLon.Y,MapXY.X,MapXY.Y,CityName,AreaCode,AreaIndex,Prefecture")};
        for (int i = 0; i < kSiteCount; ++i) {
            // Site 5 lands on 134.7 + 5 = 139.7 and 33.7 + 0.4 * 5 = 35.7, exactly the user
            // position passed to LoadSiteListLines below. Changing these formulas means changing
            // that point or kUserSite too.
            const double lon = 134.7 + i;
            const double lat = 33.7 + 0.4 * i;
            // arg() replaces every occurrence of the lowest marker left, so the first call fills
            // the index, City%1 and Pref%1 together. Site 11 becomes
            // "11,145.7,38.1,540,360,City11,311,2,Pref11".
            lines << QStringLiteral("%1,%2,%3,%4,%5,City%1,%6,%7,Pref%1")
                         .arg(i)
                         .arg(lon, 0, 'f', 1)
                         .arg(lat, 0, 'f', 1)
                         .arg(100 + 40 * i)
                         .arg(800 - 40 * i)
                         .arg(300 + i)
                         .arg(i % 3);
        }
        tables.LoadSiteListLines(lines, kSiteConfigId, TPointF{139.7f, 35.7f});
        return true;
    }();
    (void)loaded;
    return tables;
}

// The decoder as the monitor hands it to the fetch threads: bound to its tables, taking
// the body as received.
std::unique_ptr<TKyoshinRec> Decode(const QByteArray &body)
{
    return DecodeRealTimeData(body, Tables());
}

// The scale the last site reports in the document of a second, so every decoded frame
// shows which document it came from.
int LastSiteScale(int second)
{
    // The remainder keeps the scale within 0 to 20, the letters a to u. Seconds 21 apart share a
    // scale: 9 and 30 both give 9, so a test that compares scales should keep its seconds closer
    // together than that.
    return second % 21;
}

// A feed document in the real shape: every value a string, null blocks in a quiet
// second; with `report`, one warning and its wave radii. `magnitude` lets a test send a
// value the decoder must refuse.
QByteArray FeedDocument(
    const std::string &stamp, bool report = false, const std::string &magnitude = "7.1")
{
    // stamp is yyyymmddhhnnss
    const std::string iso = stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2)
        + "T" + stamp.substr(8, 2) + ":" + stamp.substr(10, 2) + ":" + stamp.substr(12, 2)
        + "+09:00";
    // One letter per site, scale i for site i; the last one names the second.
    std::string letters = "abcdefghijk";
    // The twelfth letter, for site 11. Second 8 gives scale 8 and the letter i. The user's site 5
    // keeps the fixed letter f, so its scale is 5 in each document.
    letters += static_cast<char>('a' + LastSiteScale(std::stoi(stamp.substr(12, 2))));
    std::string hypo = "null";
    std::string waves = "null";
    if (report) {
        // The calculated intensity "6-" is expected back from the decoder as the text "5.5", and
        // the region name is multi-byte UTF-8. A change to the values here has to be matched in
        // the field checks of the first fetch test.
        hypo = R"({"items":[{"reportTime":")" + iso
            + R"(","regionCode":"289","regionName":"福島県沖","longitude":"E141.8",)"
              R"("isCancel":"false","depth":"50km","calcintensity":"6-","isFinal":"false",)"
              R"("isTraining":"false","latitude":"N37.7","originTime":")"
            + iso + R"(","magnitude":")" + magnitude
            + R"(","reportNum":"18","reportId":"20210213230800"}]})";
        waves = R"({"items":[{"latitude":"N37.7","longitude":"E141.8",)"
                R"("pRadius":"306.923","sRadius":"164.467"}]})";
    }
    const std::string json = R"({"realTimeData":{"dataTime":")" + iso + R"(","siteConfigId":")"
        + std::to_string(kSiteConfigId) + R"(","intensity":")" + letters + R"("},"psWave":)" + waves
        + R"(,"hypoInfo":)" + hypo
        + R"(,"estShindo":null,"copyright":["NIED","LY Corporation"],"version":"2.0"})";
    return QByteArray::fromStdString(json);
}

// The date and hour are fixed, so the second alone identifies a request made by a test. It is also
// the key under which FeedServer stores faults and reports.
TDateTime At(int second)
{
    return EncodeDateTime(2024, 5, 1, 12, 0, second);
}

// Serves the feed under /RealTimeData/(date)/(datetime).json; chosen seconds misbehave.
class FeedServer {
public:
    // None is a real choice as well as the initial default: setting it for one second exempts that
    // second from a default fault, which the closing test uses to let even seconds answer at once.
    enum Fault {
        None,
        NotFound,
        ServerError,
        Slow,
        Gzip,
        Deflate,
        RedirectLoop,
        Garbage,
        Refused,
        Huge, // 100 MB streamed without a length
        Trickle, // a byte every 100 ms, for a minute
    };

    FeedServer()
    {
        // Serve reads the second capture as the timestamp. The pattern admits exactly 14 digits
        // there, so taking two characters at offset 12 and converting them to a number cannot
        // fail.
        m_http.Server().Get(R"(/RealTimeData/(\d{8})/(\d{14})\.json)",
            [this](const httplib::Request &req, httplib::Response &res) { Serve(req, res); });
        m_http.Server().Get("/loop",
            [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/loop"); });
        m_http.Listen();
    }
    // Stopped here while all members are alive. m_http is declared first and so destroyed last;
    // left to its own destructor, it would outlive the mutex and maps that its handlers use.
    ~FeedServer() { m_http.Stop(); }

    // Tests set faults while server threads may be in Serve, so the maps and the default are
    // touched under the mutex.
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
    // Atomic rather than under the mutex, because Serve reads it after it has released the lock.
    void SetSlowMs(int ms) { m_slowMs = ms; }
    // The documents of these seconds carry a warning.
    void SetReport(int second)
    {
        std::lock_guard lock(m_mutex);
        m_reports.insert(second);
    }
    QString Template() const
    {
        return m_http.Url(QStringLiteral("/RealTimeData/(date)/(datetime).json"));
    }
    int Hits() const { return m_hits.load(); }
    // Counts requests inside Serve. A Slow answer stays counted during its wait; Huge and Trickle
    // do not, since their bodies are produced after the handler has returned.
    int InFlight() const { return m_inFlight.load(); }
    std::string LastUserAgent() const
    {
        std::lock_guard lock(m_mutex);
        return m_userAgent;
    }

private:
    void Serve(const httplib::Request &req, httplib::Response &res)
    {
        // Counted on arrival, before any fault is applied, so fetches that time out or fail are
        // included in Hits().
        ++m_hits;
        ++m_inFlight;
        const std::string stamp = req.matches[2];
        const int second = std::stoi(stamp.substr(12, 2));
        Fault fault;
        bool report = false;
        {
            // The lock covers just the lookups. Holding it through the answer would let one Slow
            // request block the other requests and the tests' own calls.
            std::lock_guard lock(m_mutex);
            m_userAgent = req.get_header_value("User-Agent");
            // An entry for the second wins over the default, even when that entry is None.
            const auto it = m_faults.find(second);
            fault = it != m_faults.end() ? it->second : m_default;
            report = m_reports.count(second) > 0;
        }
        const QByteArray doc = FeedDocument(stamp, report);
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
            // The wait comes before any content is set, so the client receives nothing until it
            // ends. That makes this a test of the time to the first byte, where Trickle tests the
            // time for the whole body.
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
            // /loop redirects to itself, so the fetch ends only when the client stops following
            // redirects.
            res.set_redirect("/loop");
            break;
        case Garbage:
            res.set_content("{\"realTimeData\":", "application/json");
            break;
        case Huge:
            // Made as it goes; not a text type, which the server would compress.
            res.set_chunked_content_provider(
                "application/octet-stream", [](size_t offset, httplib::DataSink &sink) {
                    // One 64 KiB block serves all calls. The offset is the number of bytes sent so
                    // far, so the stream ends after 1526 blocks, 100,007,936 bytes. If the client
                    // hangs up first, the failed write is returned as false and stops the stream.
                    static const std::string block(64 * 1024, ' ');
                    if (offset >= 100u * 1000 * 1000) {
                        sink.done();
                        return true;
                    }
                    return sink.write(block.data(), block.size());
                });
            break;
        case Trickle:
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink &sink) {
                    // 600 single bytes at 100 ms each make the minute. Each gap is far below the
                    // fixture's 1000 ms time-out, so a limit on the wait between bytes would not
                    // end this; it takes a deadline for the whole answer.
                    if (offset >= 600) {
                        sink.done();
                        return true;
                    }
                    m_http.Sleep(100);
                    return sink.write(" ", 1);
                });
            break;
        case Refused: // well-formed JSON, but a magnitude the decoder does not accept
            // The warning is put in whatever SetReport says, because the unacceptable magnitude
            // sits inside it.
            res.set_content(FeedDocument(stamp, true, "M7").toStdString(), "application/json");
            break;
        case None:
            res.set_content(doc.toStdString(), "application/json");
            break;
        }
        --m_inFlight;
    }

    test::TLocalHttpServer m_http;
    mutable std::mutex m_mutex;
    std::map<int, Fault> m_faults;
    std::set<int> m_reports;
    Fault m_default = None;
    std::string m_userAgent;
    std::atomic<int> m_hits{0};
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_slowMs{300};
};

// A loopback port bound but never listening: a connection to it is refused at once, and
// no other program can take the port while the test holds it.
class ClosedPort {
public:
    ClosedPort()
        : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // Zero-initialised, so the port asked for is 0 and the system picks a free one;
        // getsockname then reads back which. If either call fails, m_port stays 0, which the tests
        // can check before they use it.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), len) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    ~ClosedPort() { ::close(m_fd); }
    // A copy would close the same descriptor twice and could release the port while the other
    // object still relies on it.
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;
    int Port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

class HttpThreadTest : public ::testing::Test {
protected:
    // The fixture's members, m_folder among them, are constructed before SetUp runs, so loading
    // the table there would be too late. Suite set-up runs before the first fixture object exists.
    static void SetUpTestSuite() { Tables(); }
    // Sets the flags afresh because an earlier test may have ended with them changed. The 1000 ms
    // time-out is the figure the slow and trickling answers are measured against, so those delays
    // have to move with it.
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
    // Runs even when a failed ASSERT has left the test body early, so a hidden window or a paused
    // monitor does not leak into later tests.
    void TearDown() override
    {
        FormVisible = true;
        MonitorRunning = true;
    }

    // Passes on m_settings as it stands at the call, so a test that needs another URL or time-out
    // changes it first. The context shares the fixture's queues, which is how Request and
    // Responses reach the threads.
    std::shared_ptr<TFeedContext> Context(int slots, std::shared_ptr<TFeedHealth> health = nullptr)
    {
        auto context = std::make_shared<TFeedContext>(
            slots, m_requests, m_responses, &Decode, std::move(health));
        context->SetNetSettings(m_settings);
        return context;
    }

    // Puts the request straight into the queue, past the scheduler, so a test that starts a bare
    // THTTPThread decides exactly which seconds are fetched.
    void Request(TDateTime dataTime)
    {
        auto item = std::make_unique<TRequestRec>();
        item->DataTime = dataTime;
        PushItem(m_requests.get(), std::move(item));
    }

    // Empties the queue and hands over ownership, in queue order. A second call finds nothing
    // more, so a test that needs the records again has to keep the list.
    std::vector<std::unique_ptr<TResponseRec>> Responses()
    {
        std::vector<std::unique_ptr<TResponseRec>> list;
        while (auto rec = PopItem(m_responses.get()))
            list.push_back(std::move(rec));
        return list;
    }

    test::TScopedAppFolder m_folder;
    FeedServer m_server;
    TFeedNetSettings m_settings;
    std::shared_ptr<TRequestQueue> m_requests = std::make_shared<TRequestQueue>();
    std::shared_ptr<TResponseQueue> m_responses = std::make_shared<TResponseQueue>();
};

// The date has single-digit parts, so the results also show the zero padding: 2 January, 03:04:05
// becomes 20240102030405. Two rows repeat a placeholder or change its case, and the last has none
// and must come through untouched.
TEST(UrlTemplateTest, PlaceHoldersAreFilledEverywhereIgnoringCase)
{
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

// One thread takes the three requests in order, so record i belongs to second 8 + i. Second 8 is
// plain and quiet, while 9 and 10 are compressed and carry a warning.
TEST_F(HttpThreadTest, FetchesDecodesAndQueuesTheRequestedSecond)
{
    // Compressed answers carry the warning, so its non-ASCII region name goes through
    // the decompression and the UTF-8 decoding too.
    m_server.SetFault(9, FeedServer::Gzip);
    m_server.SetFault(10, FeedServer::Deflate);
    m_server.SetReport(9);
    m_server.SetReport(10);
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
        const int second = 8 + static_cast<int>(i);
        const TDateTime expected = At(second);
        SCOPED_TRACE(second);
        EXPECT_EQ(rec.ResponseCode, 200);
        EXPECT_EQ(rec.ReportTime, expected);
        EXPECT_EQ(rec.URL, FillUrlTemplate(m_settings.YahooURL, expected));
        EXPECT_GT(rec.AccessTime, 0.0);
        EXPECT_EQ(rec.ResponseTime, 0); // measured only in debug mode

        ASSERT_TRUE(rec.KyoshinRec);
        const TKyoshinRec &frame = *rec.KyoshinRec;
        EXPECT_EQ(MilliSecondsBetween(expected, frame.DateTime), 0);
        EXPECT_EQ(frame.KyoshinDateTime, frame.DateTime);
        ASSERT_EQ(frame.RealShindo.size(), static_cast<size_t>(kSiteCount));
        // Ties the frame to its own document: seconds 8, 9 and 10 give scales 8, 9 and 10. A frame
        // decoded from a neighbour's body would fail here even if its time had been set from the
        // request.
        EXPECT_EQ(frame.RealShindo.back().Scale, LastSiteScale(second));
        EXPECT_EQ(frame.RealShindo.back().CityName, QStringLiteral("City11"));
        ASSERT_NE(frame.UserSiteRec, nullptr);
        EXPECT_EQ(frame.UserSiteRec->Index, kUserSite);
        EXPECT_EQ(frame.UserSiteRec->Scale, kUserSite);
        EXPECT_EQ(frame.UserSiteRec->Shindo, -2.5f);

        if (second == 8) {
            EXPECT_TRUE(frame.EEWList.empty()) << "a quiet second";
            continue;
        }
        ASSERT_EQ(frame.EEWList.size(), 1u);
        const TEEWRec &eew = *frame.EEWList.front();
        EXPECT_EQ(eew.ReportID, QStringLiteral("20210213230800"));
        EXPECT_EQ(eew.ReportNo, 18);
        EXPECT_EQ(eew.EpicenterName, QStringLiteral("福島県沖"));
        EXPECT_FLOAT_EQ(eew.Magnitude, 7.1f);
        EXPECT_EQ(eew.DepthInt, 50);
        EXPECT_EQ(eew.MaxShindo, QStringLiteral("5.5"));
        EXPECT_FLOAT_EQ(eew.PWaveRadius, 306.923f);
        EXPECT_FLOAT_EQ(eew.SWaveRadius, 164.467f);
        EXPECT_GT(eew.SWaveRadiusInMap, 0.0f);
    }
    EXPECT_EQ(m_server.LastUserAgent(), "TavrioTest/feed");
}

// The monitor is told of each frame as it is queued, so it can show it at once; a second
// that yields no frame tells nothing.
TEST_F(HttpThreadTest, EachQueuedFrameIsAnnouncedOnceItIsInTheQueue)
{
    m_server.SetFault(2, FeedServer::NotFound);
    m_server.SetFault(3, FeedServer::Garbage);
    std::atomic<int> announced{0};
    std::atomic<bool> queuedFirst{true};
    auto context = std::make_shared<TFeedContext>(1, m_requests, m_responses, &Decode, nullptr,
        [&] {
            // Nothing takes frames out during the run, so at the nth announcement the queue must
            // hold at least n. If a frame were announced before it was queued, the first call
            // would see 0 where 1 is needed.
            const int n = announced.fetch_add(1) + 1;
            if (ItemCount(m_responses.get()) < n)
                queuedFirst = false;
        });
    context->SetNetSettings(m_settings);
    THTTPThread thread(0, context);
    thread.Start();
    for (int second = 1; second <= 5; ++second)
        Request(At(second));
    ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(m_responses.get()) == 3; }));
    // The two failed seconds are behind the last frame in the queue, already served.
    thread.Stop();
    // Checked after Stop because the third frame can be seen in the queue a moment before its
    // announcement is made.
    EXPECT_EQ(announced.load(), 3);
    EXPECT_TRUE(queuedFirst.load());
}

TEST_F(HttpThreadTest, FailuresLeaveNoRecordAndNoLogLine)
{
    m_server.SetFault(1, FeedServer::NotFound);
    m_server.SetFault(2, FeedServer::ServerError);
    m_server.SetFault(3, FeedServer::Slow);
    m_server.SetFault(4, FeedServer::RedirectLoop);
    m_server.SetFault(5, FeedServer::Garbage);
    m_server.SetFault(6, FeedServer::Refused);
    m_server.SetSlowMs(3000); // beyond the 1000 ms time-out
    // The header promises 400 bytes but at most 60 follow before the connection closes. The status
    // is 200, so the shortfall itself has to be noticed.
    test::TRawTcpServer truncated("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 400\r\nConnection: close\r\n\r\n"
        + FeedDocument("20240501120006").left(60));

    auto context = Context(1);
    THTTPThread thread(0, context);
    thread.Start();
    for (int s = 1; s <= 6; ++s)
        Request(At(s));
    Request(At(7)); // a good second after the bad ones: one thread serves them in order
    ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(m_responses.get()) == 1; }));

    TFeedNetSettings rawSettings = m_settings;
    rawSettings.YahooURL
        = QStringLiteral("http://127.0.0.1:%1/(datetime).json").arg(truncated.Port());
    // The settings go in before the flag is raised. The other way round, the thread could answer
    // the flag with the old URL and send the next request to the feed server.
    context->SetNetSettings(rawSettings);
    context->SetHTTPSettingsChanged();
    Request(At(6));
    // This request is meant to fail and leaves no response to wait for. An empty queue shows it
    // was taken, and the cleared flag shows the thread has picked up the new settings.
    ASSERT_TRUE(test::PumpUntil(
        [&] { return ItemCount(m_requests.get()) == 0 && !context->HTTPSettingsChanged(0); }));
    thread.Stop();

    const auto list = Responses();
    // Eight requests were made and one record remains, for second 7. The thread therefore got
    // through six different failures and still served the next request.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->ReportTime, At(7));
    for (const char *log :
        {"TavrioError.log", "TavrioNetError.log", "TavrioInfo.log", "TavrioDebug.log"})
        EXPECT_TRUE(m_folder.LogText(QString::fromLatin1(log)).isEmpty()) << log;
}

// Each failed second reaches the health record with its reason, still without a log line;
// the words are the ones the title bar shows once the feed has been quiet for a while.
TEST_F(HttpThreadTest, FailuresAreReportedToTheHealthRecordWithTheirReason)
{
    ClosedPort closed;
    ASSERT_NE(closed.Port(), 0);
    test::TRawTcpServer truncated("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 400\r\nConnection: close\r\n\r\n"
        + FeedDocument("20240501120006").left(60));
    m_server.SetFault(1, FeedServer::NotFound);
    m_server.SetFault(2, FeedServer::Slow);
    m_server.SetSlowMs(3000); // beyond the 1000 ms time-out
    m_server.SetFault(3, FeedServer::Refused);
    m_server.SetFault(4, FeedServer::Garbage);
    m_server.SetFault(5, FeedServer::ServerError);
    // Huge crosses the 2,097,152-byte cap with its 33rd block of 65,536 bytes. Trickle has
    // delivered about 30 of its 600 bytes when the 3 s deadline passes, so neither case waits for
    // the full body.
    m_server.SetFault(7, FeedServer::Huge);
    m_server.SetFault(8, FeedServer::Trickle);
    struct Case {
        const char *name;
        int second;
        QString urlTemplate; // empty: the feed server
        std::optional<TFeedFailureKind> kind; // nothing: the second yields a frame
        int status;
        const char *words;
    };
    // A status is expected just for the two HTTP failures and is 0 elsewhere. The 500 row carries
    // a well-formed document, which shows that the status alone decides. In the rows with their
    // own URL the second selects no fault, because FeedServer is not contacted.
    const Case cases[] = {
        {"a good second", 0, {}, std::nullopt, 0, ""},
        {"404", 1, {}, TFeedFailureKind::HttpStatus, 404, "HTTP 404"},
        {"500 with a feed document", 5, {}, TFeedFailureKind::HttpStatus, 500, "HTTP 500"},
        {"an answer later than the time-out", 2, {}, TFeedFailureKind::TimeOut, 0, "タイムアウト"},
        {"nothing listening", 0,
            QStringLiteral("http://127.0.0.1:%1/(datetime).json").arg(closed.Port()),
            TFeedFailureKind::ConnectionRefused, 0, "接続拒否"},
        {"a document the decoder refuses", 3, {}, TFeedFailureKind::RefusedDocument, 0,
            "受信データを読めません"},
        {"a document that is not JSON", 4, {}, TFeedFailureKind::RefusedDocument, 0,
            "受信データを読めません"},
        // The feed's client keeps at most 2 MiB and gives up 2 s after its time-out.
        {"a body over the feed's cap", 7, {}, TFeedFailureKind::NetworkError, 0,
            "通信エラー (body larger than 2097152 bytes)"},
        {"an answer trickling past the deadline", 8, {}, TFeedFailureKind::TimeOut, 0,
            "タイムアウト"},
        {"a body cut short", 6,
            QStringLiteral("http://127.0.0.1:%1/(datetime).json").arg(truncated.Port()),
            TFeedFailureKind::NetworkError, 0, "通信エラー ("},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row's URL stays in m_settings just long enough for Context to pass it on. It is put
        // back right after, so the next row starts from the feed server again.
        if (!c.urlTemplate.isEmpty())
            m_settings.YahooURL = c.urlTemplate;
        // Started long enough ago that the first evaluation finds the feed quiet.
        auto health = std::make_shared<TFeedHealth>(IncSecond(CorrectedNow(), -60));
        THTTPThread thread(0, Context(1, health));
        m_settings.YahooURL = m_server.Template();
        thread.Start();
        Request(At(c.second));
        // Either outcome ends the wait, since the good second never sets a failure and the bad
        // ones never queue a frame.
        ASSERT_TRUE(test::PumpUntil(
            [&] { return health->LastFailure() || ItemCount(m_responses.get()) > 0; }));
        thread.Stop();

        const std::optional<TFeedFailure> failure = health->LastFailure();
        // Counting also empties the queue, so a frame from this row cannot end the wait of the
        // next one early.
        EXPECT_EQ(Responses().size(), c.kind ? 0u : 1u);
        ASSERT_EQ(failure.has_value(), c.kind.has_value());
        if (!c.kind)
            continue;
        EXPECT_EQ(failure->Kind, *c.kind);
        EXPECT_EQ(failure->StatusCode, c.status);
        for (const char *log :
            {"TavrioError.log", "TavrioNetError.log", "TavrioInfo.log", "TavrioDebug.log"})
            EXPECT_TRUE(m_folder.LogText(QString::fromLatin1(log)).isEmpty()) << log;
        // Evaluated after the log check, because finding the feed quiet writes a line to
        // TavrioInfo.log. That line is removed at the end of the row, or the next row's check
        // would find it.
        const TFeedHealthState state = health->Evaluate(CorrectedNow());
        EXPECT_TRUE(state.Stale);
        const QString firstLine = state.ToolTip.split(u'\n').value(0);
        EXPECT_TRUE(firstLine.startsWith(QStringLiteral("⚠ ")));
        EXPECT_TRUE(firstLine.contains(
            QStringLiteral("データが届いていません: ") + QString::fromUtf8(c.words)))
            << firstLine.toStdString();
        QFile::remove(m_folder.Path() + QStringLiteral("/TavrioInfo.log")); // the quiet line
    }
}

TEST_F(HttpThreadTest, ThePoolReportsToTheHealthRecordItHandsOut)
{
    ClosedPort closed;
    m_settings.YahooURL = QStringLiteral("http://127.0.0.1:%1/(datetime).json").arg(closed.Port());
    TFeedAcquisition pool(2, 2000, m_settings, m_requests, m_responses, &Decode);
    ASSERT_TRUE(pool.Health());
    // The pool and its threads must share one record. With two, the failure below would be written
    // where the owner of the pool never looks.
    EXPECT_EQ(pool.Health(), pool.Context()->Health);
    MonitorRunning = false; // only the request this test makes
    pool.Start();
    Request(At(30));
    ASSERT_TRUE(test::PumpUntil([&] { return pool.Health()->LastFailure().has_value(); }));
    pool.Stop();
    EXPECT_EQ(pool.Health()->LastFailure()->Kind, TFeedFailureKind::ConnectionRefused);
}

TEST_F(HttpThreadTest, SlowServerWithOneThreadServesEveryRequestInTurn)
{
    m_server.SetDefaultFault(FeedServer::Slow);
    m_server.SetSlowMs(400);
    // Well above the 400 ms delay, so a slow answer here is a success and not a time-out. The five
    // fetches take at least 2 s in a row on the single thread.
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
    // Exactly five: no second was skipped and none was fetched twice while the others waited.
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
    // An empty queue says only that the last request was taken. Stopping first gives a fetch that
    // should not have begun the chance to show up in the counts.
    thread.Stop();
    EXPECT_EQ(m_server.Hits(), 0);
    EXPECT_EQ(ItemCount(m_responses.get()), 0);
}

TEST_F(HttpThreadTest, DebugModeMeasuresTheFetch)
{
    IsDebugMode = true;
    // The server's 50 ms wait gives the measured time a known lower bound; outside debug mode the
    // field is 0.
    m_server.SetDefaultFault(FeedServer::Slow);
    m_server.SetSlowMs(50);
    THTTPThread thread(0, Context(1));
    thread.Start();
    Request(At(0));
    ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(m_responses.get()) == 1; }));
    thread.Stop();
    IsDebugMode = false;
    EXPECT_GE(Responses().front()->ResponseTime, 50);
}

TEST_F(HttpThreadTest, AppliedSettingsReachEveryThreadBeforeItsNextRequest)
{
    TFeedAcquisition pool(3, 2000, m_settings, m_requests, m_responses, &Decode);
    MonitorRunning = false; // only the requests this test makes
    pool.Start();
    TFeedNetSettings changed = m_settings;
    changed.UserAgent = QStringLiteral("TavrioTest/changed");
    // Upper-casing turns the placeholders into (DATE) and (DATETIME), which must still be filled.
    // The scheme, folder and extension are then restored, because the server's route matches case
    // exactly.
    changed.YahooURL
        = m_settings.YahooURL.toUpper()
              .replace(QStringLiteral("HTTP://"), QStringLiteral("http://"))
              .replace(QStringLiteral("/REALTIMEDATA/"), QStringLiteral("/RealTimeData/"))
              .replace(QStringLiteral(".JSON"), QStringLiteral(".json"));
    pool.ApplyNetSettings(changed, 3000);
    EXPECT_EQ(CachedAccessDelay.load(), 3000);
    // Any of the three threads may take the request, so all of them must have dropped their old
    // settings first. Otherwise the user agent check would depend on which one happened to be
    // free.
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
    // The delay is a global that TearDown does not restore.
    CachedAccessDelay = 2000;
}

// The window's close order with everything busy: fetches hanging on a slow server,
// frames waiting in the response queue, the clock and the delayed-action thread running.
TEST_F(HttpThreadTest, ClosingWithFetchesInFlightAndResponsesQueued)
{
    test::TSntpTestServer ntp(0.0, true);
    // With alternate seconds hanging and answering at once, the schedule alone brings about both
    // states the test needs: fetches in flight and frames queued. No request is pushed by hand
    // here.
    m_server.SetDefaultFault(FeedServer::Slow);
    m_server.SetSlowMs(20000);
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
    auto neverRuns = std::make_shared<int>(0);
    // Due in a minute, long after the test ends. The action holds its own reference to the
    // counter, so the count shows later whether the pending action was destroyed.
    QueueDelayedAction(
        60000, [neverRuns](const QString &) { ++*neverRuns; }, QString());
    auto pool
        = std::make_unique<TFeedAcquisition>(4, 2000, m_settings, m_requests, m_responses, &Decode);
    pool->Start();

    // At least two odd seconds must be hanging and one even second delivered before closing
    // starts, or the close would not meet busy threads and a filled queue.
    ASSERT_TRUE(test::PumpUntil(
        [&] { return m_server.InFlight() >= 2 && ItemCount(m_responses.get()) >= 1; }, 30000));

    // Close: the flag first, then the queues are drained and dropped by their creator
    // while the threads may still hold them, then the threads in the window's order.
    AppClosing = true;
    while (PopItem(m_requests.get())) { }
    while (PopItem(m_responses.get())) { }
    // Taken before the reset, as it can watch the queue without keeping it alive. After the resets
    // the fixture holds no reference, so whatever still does belongs to the pool.
    std::weak_ptr<TResponseQueue> responses = m_responses;
    m_requests.reset();
    m_responses.reset();
    ntpClient.reset();
    delay.reset();
    pool.reset();
    // Put back at once, because later tests in this process start threads that would otherwise
    // find the program closing.
    AppClosing = false;

    // Nothing waited for the slow answers, and nothing survives its owner.
    EXPECT_GE(m_server.InFlight(), 1);
    // Expired once the pool is gone, so no thread or context kept the queue. The counter's use
    // count of 1 below says the same for the delayed action: the test's own pointer is the last
    // one.
    EXPECT_TRUE(responses.expired());
    EXPECT_EQ(*neverRuns, 0);
    EXPECT_EQ(neverRuns.use_count(), 1);
}

} // namespace
} // namespace tavrio
