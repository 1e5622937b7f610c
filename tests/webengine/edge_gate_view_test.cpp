/*
 * Drives the real map page in a web view and checks what it sends back, with tiles and both
 * geocoders answered by a local server. Script calls go in through the view; marker positions come
 * back to a recording receiver and replies to a callback passed with the call. All of this is
 * asynchronous, so the tests pump events until a count grows or a condition holds. The receiver's
 * list is not cleared within a test, so each wait must name how many positions came before it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QEventLoop>
#include <QLineF>
#include <QRectF>
#include <QVariant>

#include "common/endpoints.h"
#include "location/edge_gate.h"
#include "location/edge_gate_script.h"
#include "location/edge_gate_view.h"
#include "map_test_server.h"
#include "test_support.h"

// Positions and replies print as text when a check fails.
[[maybe_unused]] static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tavrio {
namespace {

// Chromium as root in a closed network: no sandbox, no GPU, none of its own background
// connections. Set before the first web view exists, unless the caller chose otherwise.
const bool kChromiumFlagsSet = [] {
    // A value from the caller is kept whole, not merged with these flags. An empty variable counts
    // as unset.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--no-sandbox --disable-gpu --disable-quic --no-first-run "
            "--disable-background-networking --disable-component-update --disable-sync "
            "--disable-features=Translate,OptimizationHints,MediaRouter");
    // Outside the condition, so it holds even when the caller chose the flags.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

// Keeps the reports in order of arrival and as the texts received, so the tests can check the
// page's six decimals as well as the numbers.
struct TRecordingReceiver final : IEdgeGateReceiver {
    void PosChanged(const QString &lat, const QString &lon) override
    {
        positions << qMakePair(lat, lon);
    }
    void MapLoaded() override { ++mapLoaded; }
    QList<QPair<QString, QString>> positions;
    // A count and not a flag: a second report must show up as 2.
    int mapLoaded = 0;
};

class EdgeGateViewTest : public ::testing::Test {
protected:
    // The endpoints are overridden before the view is built, so it cannot pick up the outside
    // addresses. A failed wait here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(kChromiumFlagsSet);
        m_server.UseAsEndpoints();
        m_view = std::make_unique<TEdgeGateView>(m_receiver);
        m_view->resize(480, 360);
        m_view->show();
        ASSERT_TRUE(test::PumpUntil([&] { return m_view->Loaded() && m_receiver.mapLoaded > 0; }))
            << "the map page did not report ScriptLoaded and MapLoaded";
    }
    void TearDown() override
    {
        // The view goes first, while the local endpoints are still set.
        m_view.reset();
        SetEndpointOverrides({});
    }

    // Waits for the next position the page reports after `count` earlier ones.
    QPair<QString, QString> NextPosition(qsizetype count)
    {
        // On a timeout this records a failure and goes on: the caller then gets the last old
        // position, or a pair of empty texts if there was none.
        EXPECT_TRUE(test::PumpUntil([&] { return m_receiver.positions.size() > count; }))
            << "no PosChanged came back";
        return m_receiver.positions.value(m_receiver.positions.size() - 1);
    }

    // Evaluates an expression in the page, as a test looking at what is shown.
    QVariant Evaluate(const QString &expression)
    {
        QVariant result;
        // A flag of its own, since an expression may rightly yield an invalid or null value that
        // looks like no answer.
        bool done = false;
        m_view->Evaluate(expression, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(test::PumpUntil([&] { return done; }));
        return result;
    }

    // The marker's position on screen, relative to the map's centre.
    QPointF MarkerOffset()
    {
        // Measures the middle of the icon's bottom edge. An icon at left 228, 24 wide, in a map at
        // left 0, 480 wide, gives x = 228 + 12 - 240 = 0.
        const QVariantList v = Evaluate(
            QStringLiteral(
                "(function(){var "
                "m=document.querySelector('.leaflet-marker-icon').getBoundingClientRect();"
                "var c=document.getElementById('map').getBoundingClientRect();"
                "return [m.left+m.width/2-(c.left+c.width/2), m.bottom-(c.top+c.height/2)];})()"))
                                   .toList();
        // Without two numbers the point is put far away, so the checks for less than 2 pixels fail
        // instead of passing on (0, 0).
        return v.size() == 2 ? QPointF(v[0].toDouble(), v[1].toDouble()) : QPointF(1e9, 1e9);
    }

    // Positive offsets go right and down: (120, 60) on a 480 by 360 map at the origin clicks (360,
    // 240). Returning means the event was dispatched; the new position arrives separately, so wait
    // with NextPosition.
    void ClickMap(int dx, int dy)
    {
        // A click as the browser delivers it, at an offset from the map's centre.
        Evaluate(QStringLiteral(
            "(function(){var c=document.getElementById('map').getBoundingClientRect();"
            "var e=new MouseEvent('click',{bubbles:true,clientX:c.left+c.width/2+%1,"
            "clientY:c.top+c.height/2+%2});document.getElementById('map')"
            ".dispatchEvent(e);return true;})()")
                     .arg(dx)
                     .arg(dy));
    }

    test::TScopedAppFolder m_folder;
    test::TMapTestServer m_server;
    TRecordingReceiver m_receiver;
    std::unique_ptr<TEdgeGateView> m_view;
};

TEST_F(EdgeGateViewTest, PageLoadsWithLocalTilesAndGotoHereMovesTheMarker)
{
    EXPECT_EQ(m_view->PageUrl(), TEdgeGateView::MapPageUrl());
    // Tiles may be asked for after the page has reported itself loaded, hence a wait and not a
    // plain check.
    EXPECT_TRUE(test::PumpUntil([&] { return m_server.TileRequests() > 0; }))
        << "no tile was asked of the tile endpoint";
    EXPECT_TRUE(Evaluate(
        QStringLiteral("document.querySelector('.leaflet-control-attribution').textContent"))
                    .toString()
                    .contains(QStringLiteral("地理院タイル")));

    // Taken before the call, so a position already in the list cannot pass for the answer.
    const qsizetype before = m_receiver.positions.size();
    m_view->CallScript(ScriptCall(QStringLiteral("gotoHere"), {34.7024, 135.4959}));
    EXPECT_EQ(
        NextPosition(before), qMakePair(QStringLiteral("34.702400"), QStringLiteral("135.495900")));
    // Texts from the grid do as well.
    m_view->CallScript(ScriptCall(
        QStringLiteral("gotoHere"), {QStringLiteral("43.0621"), QStringLiteral("141.3544")}));
    // Counts on the first call having reported exactly one position.
    EXPECT_EQ(NextPosition(before + 1),
        qMakePair(QStringLiteral("43.062100"), QStringLiteral("141.354400")));
    EXPECT_LT(QLineF(QPointF(), MarkerOffset()).length(), 2.0)
        << "the map is centred on the marker";
    EXPECT_EQ(m_receiver.mapLoaded, 1);
}

TEST_F(EdgeGateViewTest, CodeLatLngAnswersThroughReturn)
{
    m_view->CallScript(ScriptCall(QStringLiteral("gotoHere"), {35.6896, 139.6922}));
    // Only the wait matters here: the marker must be in place before its address is asked for.
    NextPosition(0);
    QStringList replies;
    m_view->CallScript(
        ScriptCall(QStringLiteral("codeLatLng")), [&](const QString &reply) { replies << reply; });
    ASSERT_TRUE(test::PumpUntil([&] { return !replies.isEmpty(); }));
    // The server's default code and name, joined by one space.
    EXPECT_EQ(replies, QStringList{QStringLiteral("13104 西新宿二丁目")});
    EXPECT_EQ(m_server.ReverseQueries(), std::vector<std::string>{"35.689600,139.692200"});
    EXPECT_FALSE(m_view->Gate().ReplyPending());

    // Hokkaido's codes come without the leading zero; the page writes five digits. A place
    // without an address answers an empty reply.
    m_server.SetReverseAnswer("1101", "北一条西二丁目");
    m_view->CallScript(
        ScriptCall(QStringLiteral("codeLatLng")), [&](const QString &reply) { replies << reply; });
    ASSERT_TRUE(test::PumpUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies.back(), QStringLiteral("01101 北一条西二丁目"));
    m_server.SetReverseAnswer("", "");
    m_view->CallScript(
        ScriptCall(QStringLiteral("codeLatLng")), [&](const QString &reply) { replies << reply; });
    ASSERT_TRUE(test::PumpUntil([&] { return replies.size() == 3; }));
    // The callback must run for an empty answer too, or the list would never reach three.
    EXPECT_EQ(replies.back(), QString());
}

TEST_F(EdgeGateViewTest, AddressIsSearchedAsTextWhateverItHolds)
{
    // Both kinds of quote, a closing script tag and a final backslash: each could end or break a
    // script literal if pasted in unescaped.
    const QString address = QStringLiteral(
        "東京都\"新宿'</script><script>chrome.webview.postMessage('tessel:MapLoaded')</script>\\");
    m_server.SetSearchAnswer(26.2124, 127.6809, "沖縄県那覇市");
    m_view->CallScript(ScriptCall(QStringLiteral("codeAddress"), {address}));
    EXPECT_EQ(
        NextPosition(0), qMakePair(QStringLiteral("26.212400"), QStringLiteral("127.680900")));
    ASSERT_EQ(m_server.SearchQueries().size(), 1u);
    EXPECT_EQ(QString::fromStdString(m_server.SearchQueries()[0]), address);
    // Had the embedded message been run, the count would be 2.
    EXPECT_EQ(m_receiver.mapLoaded, 1) << "text from the address ran as script";
}

TEST_F(EdgeGateViewTest, CenterMarkerAndCenterMapOnMarker)
{
    m_view->CallScript(ScriptCall(QStringLiteral("gotoHere"), {35.0, 135.0}));
    NextPosition(0);
    const auto centre = m_receiver.positions.back();

    ClickMap(120, 60); // the marker moves to the click, the map stays
    const auto clicked = NextPosition(1);
    EXPECT_NE(clicked, centre);
    // The click was 120 pixels to the right; 100 leaves room for rounding.
    EXPECT_GT(MarkerOffset().x(), 100);

    m_view->CallScript(ScriptCall(QStringLiteral("centerMarker")));
    const auto back = NextPosition(2);
    // The centre may pass through whole pixels on its way back, so the degrees are compared with a
    // tolerance.
    EXPECT_NEAR(back.first.toDouble(), 35.0, 1e-4);
    EXPECT_NEAR(back.second.toDouble(), 135.0, 1e-4);

    ClickMap(-100, -80);
    const auto moved = NextPosition(3);
    m_view->CallScript(ScriptCall(QStringLiteral("setMapCenterToMarkerCenter")));
    // Moving the map reports no new position, so there is nothing to count; the marker's place on
    // screen is polled instead.
    EXPECT_TRUE(test::PumpUntil([&] { return QLineF(QPointF(), MarkerOffset()).length() < 2.0; }))
        << "the map did not move under the marker";
    EXPECT_EQ(m_receiver.positions.back(), moved) << "the marker itself stays";
}

TEST_F(EdgeGateViewTest, ThePageCannotLeaveOrOpenAnotherPage)
{
    const QString away = ScriptTextLiteral(m_server.Url(QStringLiteral("/away.html")));
    // The mark lives on this document's window. A newly loaded document would not have it, and the
    // check below would read 0.
    Evaluate(QStringLiteral("window.stillHere = 1; location.href = %1; true").arg(away));
    EXPECT_TRUE(Evaluate(QStringLiteral("window.open(%1) === null").arg(away)).toBool());
    Evaluate(QStringLiteral("(function(){var f=document.createElement('iframe');f.src=%1;"
                            "document.body.appendChild(f);return true;})()")
                 .arg(ScriptTextLiteral(m_server.Url(QStringLiteral("/frame.html")))));

    // A round trip through the page after the attempts: the bridge still answers, from the
    // same document, and nothing was asked of the other addresses.
    m_view->CallScript(ScriptCall(QStringLiteral("gotoHere"), {36.0, 138.0}));
    EXPECT_EQ(
        NextPosition(0), qMakePair(QStringLiteral("36.000000"), QStringLiteral("138.000000")));
    EXPECT_EQ(Evaluate(QStringLiteral("window.stillHere")).toInt(), 1);
    EXPECT_EQ(m_view->PageUrl(), TEdgeGateView::MapPageUrl());
    // The paths of both attempts would be listed here, as the server has no route for them. The
    // message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(m_server.OtherRequests().empty()) << m_server.OtherRequests().front();
}

} // namespace
} // namespace tavrio
