// The ground amplification lookup against a J-SHIS stand-in on loopback, blocking and on
// its worker thread.

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <mutex>

#include <QCoreApplication>
#include <QThread>

#include "common/endpoints.h"
#include "location/mesh_info.h"
#include "local_servers.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// The tests run the amplification lookup over real HTTP against a local server whose handler
// records the request and returns a body the test can change. The fixture points the JShis
// endpoint at that server and puts the earlier overrides back afterwards. GetMeshInfo is checked
// for the URL it requests, its limits and its fallback "1"; TMeshInfoLookup for the thread of its
// callback, its busy signal and the dropping of cancelled answers. The sample holds two
// amplification values, so taking the last one would show as 9.99 instead of 1.44.
const char kAnswer[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml" xmlns:jshis="http://www.j-shis.bosai.go.jp/map/gml">
 <gml:featureMember><jshis:SSTRCT>
  <jshis:CODE>5339452422</jshis:CODE><jshis:JCODE>22</jshis:JCODE>
  <jshis:AVS>277</jshis:AVS><jshis:ARV>1.44</jshis:ARV>
 </jshis:SSTRCT></gml:featureMember>
 <gml:featureMember><jshis:SSTRCT><jshis:ARV>9.99</jshis:ARV></jshis:SSTRCT></gml:featureMember>
</gml:FeatureCollection>
)";

// A J-SHIS stand-in: answers the mesh information path with a body of the test's choice
// and keeps the requests it saw.
class MeshInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedEndpoints = EndpointOverrides();
        m_server.Server().Get(R"(/map/api/sstrct/V(\d)/meshinfo\.gml)",
            [this](const httplib::Request &req, httplib::Response &res) {
                {
                    // Handlers run on the server's threads while the test polls Requests(). The
                    // lock ends before the delay, so a request can be seen while its answer is
                    // still held back; the cancellation test depends on that.
                    std::lock_guard lock(m_mutex);
                    // Stored without the parameter names: path, '?', the position value, '&', the
                    // epsg value.
                    m_requests.push_back(req.path + '?' + req.get_param_value("position") + '&'
                        + req.get_param_value("epsg"));
                }
                if (m_delayMs > 0)
                    m_server.Sleep(m_delayMs);
                // m_body has no lock, so a test may change it only while no request is running.
                res.set_content(m_body, "application/xml");
            });
        m_server.Listen();
        PointAt(m_server.Url(QString()));
    }
    void TearDown() override
    {
        m_server.Stop();
        SetEndpointOverrides(m_savedEndpoints);
    }
    static void PointAt(const QString &host)
    {
        SetEndpointOverrides({{QStringLiteral("JShis"), host}});
    }
    std::vector<std::string> Requests()
    {
        // The copy is made under the lock, so the caller can index it freely while the server goes
        // on recording.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    test::TScopedAppFolder m_folder;
    QMap<QString, QString> m_savedEndpoints;
    std::string m_body = kAnswer;
    std::atomic<int> m_delayMs{0};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    // Declared last and so destroyed first, while the members its handler uses still exist.
    test::TLocalHttpServer m_server;
};

TEST_F(MeshInfoTest, ReturnsTheFirstAmplificationOfTheAnswer)
{
    EXPECT_EQ(GetMeshInfo(35.6896f, 139.6922f, 3), QStringLiteral("1.44"));
    // The longitude comes first; each float is written widened to double.
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(
        Requests()[0], "/map/api/sstrct/V3/meshinfo.gml?139.692199707031,35.6896018981934&4326");
    EXPECT_TRUE(MeshInfoUrl(35.6896f, 139.6922f, 3)
                    .endsWith(QStringLiteral("/map/api/sstrct/V3/meshinfo.gml?position="
                                             "139.692199707031,35.6896018981934&epsg=4326")));
    EXPECT_TRUE(test::ErrorLogText().isEmpty());
}

TEST_F(MeshInfoTest, OutsideTheServiceAreaGivesOneWithoutARequest)
{
    // Each case breaks a single limit. NaN is listed because it compares false with everything: a
    // check that only asked "below 20 or above 46" would let it through.
    struct Case {
        float lat, lon;
        int version;
    } cases[] = {
        {19.9f, 139.0f, 3},
        {46.1f, 139.0f, 3},
        {35.0f, 121.9f, 3},
        {35.0f, 154.1f, 3},
        {35.0f, 139.0f, 0},
        {35.0f, 139.0f, 4},
        {std::numeric_limits<float>::quiet_NaN(), 139.0f, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetMeshInfo(c.lat, c.lon, c.version), QStringLiteral("1"))
            << c.lat << ' ' << c.lon << ' ' << c.version;
    EXPECT_TRUE(Requests().empty());
    // The edges themselves are inside.
    EXPECT_EQ(GetMeshInfo(20.0f, 122.0f, 1), QStringLiteral("1.44"));
    // The two calls touch all four limits, and they use versions 1 and 2, the accepted ones not
    // used elsewhere.
    EXPECT_EQ(GetMeshInfo(46.0f, 154.0f, 2), QStringLiteral("1.44"));
    EXPECT_EQ(Requests().size(), 2u);
}

TEST_F(MeshInfoTest, AnswerWithoutBothMarksGivesOne)
{
    // In turn: no closing mark, no opening mark, neither, and an empty body.
    for (const char *body :
        {"<jshis:ARV>1.44", "1.44</jshis:ARV>", "<html>maintenance</html>", ""}) {
        m_body = body;
        EXPECT_EQ(GetMeshInfo(35.0f, 139.0f, 3), QStringLiteral("1")) << body;
    }
    // The text between the marks is taken as it stands.
    m_body = "<jshis:ARV> n/a </jshis:ARV>";
    EXPECT_EQ(GetMeshInfo(35.0f, 139.0f, 3), QStringLiteral(" n/a "));
    EXPECT_TRUE(test::ErrorLogText().isEmpty());
}

TEST_F(MeshInfoTest, FailuresAreLoggedAndGiveOne)
{
    PointAt(m_server.Url(QStringLiteral("/elsewhere"))); // 404
    EXPECT_EQ(GetMeshInfo(35.0f, 139.0f, 3), QStringLiteral("1"));
    PointAt(QStringLiteral("http://127.0.0.1:9")); // nothing listens
    EXPECT_EQ(GetMeshInfo(35.0f, 139.0f, 3), QStringLiteral("1"));
    const QString errors = test::ErrorLogText();
    // One log entry for each of the two failures, the HTTP status and the refused connection.
    EXPECT_EQ(errors.count(QStringLiteral("CommonUnit.GetMeshInfo")), 2) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("404"))) << errors.toStdString();
}

TEST_F(MeshInfoTest, LookupAnswersOnTheUIThreadAndShowsBusy)
{
    TMeshInfoLookup lookup;
    std::vector<bool> busy;
    lookup.SetOnBusy([&](bool b) { busy.push_back(b); });
    QString answer;
    bool onUIThread = false;
    lookup.Start(35.6896f, 139.6922f, 3, [&](const QString &amp) {
        answer = amp;
        onUIThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    // Busy straight after Start, because the answer is delivered only once the event loop runs.
    EXPECT_TRUE(lookup.Busy());
    ASSERT_TRUE(test::PumpUntil([&] { return !answer.isEmpty(); }));
    EXPECT_EQ(answer, QStringLiteral("1.44"));
    EXPECT_TRUE(onUIThread);
    EXPECT_FALSE(lookup.Busy());
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

// The page was left while J-SHIS was still answering: the answer never arrives, and the
// transfer is cut short instead of holding the worker.
TEST_F(MeshInfoTest, CancelledLookupDropsItsAnswer)
{
    m_delayMs = 60000;
    int answers = 0;
    // Declared outside the block because the lookup's callbacks hold references to it and must not
    // outlive it.
    std::vector<bool> busy;
    {
        TMeshInfoLookup lookup;
        lookup.SetOnBusy([&](bool b) { busy.push_back(b); });
        lookup.Start(35.0f, 139.0f, 3, [&](const QString &) { ++answers; });
        // Waits until the request has reached the server, so that Cancel meets a transfer in
        // progress and not one that has yet to begin.
        ASSERT_TRUE(test::PumpUntil([&] { return !Requests().empty(); }));
        lookup.Cancel();
        EXPECT_FALSE(lookup.Busy());
        // A second lookup replaces a first one that is still running.
        m_delayMs = 0;
        QString second;
        lookup.Start(36.0f, 140.0f, 3, [&](const QString &amp) { second = amp; });
        ASSERT_TRUE(test::PumpUntil([&] { return !second.isEmpty(); }));
        EXPECT_EQ(second, QStringLiteral("1.44"));
        m_delayMs = 60000;
        lookup.Start(37.0f, 140.0f, 3, [&](const QString &) { ++answers; });
        ASSERT_TRUE(test::PumpUntil([&] { return Requests().size() == 3; }));
    } // destroyed with a lookup in flight: joins without waiting out the answer
    // Gives a callback that was wrongly left in the queue the chance to run before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
    // Start, Cancel, Start, answer, Start: destroying the lookup adds no final false.
    EXPECT_EQ(busy, (std::vector<bool>{true, false, true, false, true}));
    // A transfer that was cut short on purpose is not logged as a failure.
    EXPECT_TRUE(test::ErrorLogText().isEmpty()) << test::ErrorLogText().toStdString();
}

} // namespace
