/*
 * Tests the gate between the map's web page and the program in both directions. A message from the
 * page is decoded, checked against the gate's prefix, passed over a shared bus by tag, and ends as
 * a call on the receiver or as the reply to a script. Scripts travel the other way through the
 * function handed to the gate. Receiver calls, replies and scripts wait for the event loop, so the
 * tests pump events before they look at results. The last groups test the helpers alone: decoding,
 * argument splitting and the building of script calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include "common/date_time.h"
#include "common/globals.h"
#include "location/edge_gate.h"
#include "location/edge_gate_bus.h"
#include "location/edge_gate_script.h"
#include "test_support.h"

namespace tavrio {
namespace {

// Writes down what the page asked for, as "PosChanged(lat|lon)" or "MapLoaded".
struct TRecordingReceiver final : IEdgeGateReceiver {
    // The bar between the two texts shows where one argument ends, so a wrongly split pair cannot
    // look like a right one.
    void PosChanged(const QString &lat, const QString &lon) override
    {
        calls << QStringLiteral("PosChanged(%1|%2)").arg(lat, lon);
    }
    void MapLoaded() override { calls << QStringLiteral("MapLoaded"); }
    QStringList calls;
};

// Delivers what the gate has queued. Before this call a test sees just the immediate effects of a
// message.
void RunPendingEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The clock stands still unless a test advances it, so the two-second rule for repeated messages
// does not depend on how fast the test runs.
class EdgeGateTest : public ::testing::Test {
protected:
    void SetUp() override { UseManualClock(EncodeDateTime(2024, 5, 1, 12, 0, 0, 0)); }
    void TearDown() override
    {
        UseSystemClock();
        // The flag is global, and one test sets it; left on, it would silence the gates of the
        // tests that follow.
        AppClosing = false;
    }

    // The gate keeps using the receiver by reference, so a test declares the receiver first and
    // lets the gate go before it. Scripts are recorded in the list instead of being run. The
    // prefix is given in capitals while most messages use "tessel:", which shows that its case
    // does not matter.
    std::unique_ptr<TEdgeGate> MakeGate(IEdgeGateReceiver &receiver, int tag = 0)
    {
        return std::make_unique<TEdgeGate>(
            receiver, [this](const QString &script) { scripts << script; },
            QStringLiteral("TESSEL"), tag);
    }

    test::TScopedAppFolder m_folder;
    QStringList scripts;
};

TEST_F(EdgeGateTest, MessagesReachTheThreePageMethodsOnly)
{
    struct Case {
        const char *message;
        const char *expected; // empty: no call
    };
    const Case cases[] = {
        {"tessel:PosChanged(35.1,139.2)", "PosChanged(35.1|139.2)"},
        {"tessel:PosChanged('35.1', '139.2');", "PosChanged(35.1|139.2)"},
        {"tessel:PosChanged(\"35.1\" , \"139.2\")", "PosChanged(35.1|139.2)"},
        {"tessel:poschanged(-33.5,-70.25)", "PosChanged(-33.5|-70.25)"},
        {"TESSEL:MapLoaded", "MapLoaded"},
        {"tessel:maploaded()", "MapLoaded"},
        {"tessel%3AMapLoaded", "MapLoaded"},
        {"tessel:PosChanged%2835.1%2C139.2%29", "PosChanged(35.1|139.2)"},
        {"other:MapLoaded", ""},
        {"MapLoaded", ""},
        {"tessel:PosChanged(35.1)", ""},
        {"tessel:PosChanged(35.1,139.2,3)", ""},
        {"tessel:NoSuchMethod()", ""},
        {"tessel:MapLoaded(1)", ""},
        {"tessel:ScriptLoaded()", ""},
        {"tessel:deleteLater()", ""},
        // Coordinates are checked before the receiver sees them.
        {"tessel:PosChanged(91,139.2)", ""},
        {"tessel:PosChanged(35.1,-180.5)", ""},
        {"tessel:PosChanged(abc,139.2)", ""},
        {"tessel:PosChanged(35%2C1,139.2)", ""},
        {"tessel:PosChanged(35.1;alert(1),139.2)", ""},
        {"tessel:PosChanged(nan,inf)", ""},
        {"tessel:", ""},
    };
    // Each case gets a gate of its own. The clock does not move here, so a shared gate could drop
    // a case as a repeat of the one before.
    for (const Case &c : cases) {
        TRecordingReceiver receiver;
        const auto gate = MakeGate(receiver);
        gate->WebMessageReceived(QString::fromUtf8(c.message));
        // The method runs after the message handler has returned, never inside it.
        EXPECT_TRUE(receiver.calls.isEmpty()) << c.message;
        RunPendingEvents();
        // An empty expectation stands for an empty list, not for a list with one empty text.
        const QStringList expected
            = *c.expected ? QStringList{QString::fromUtf8(c.expected)} : QStringList{};
        EXPECT_EQ(receiver.calls, expected) << c.message;
    }
}

TEST_F(EdgeGateTest, SameMessageWithinTwoSecondsIsDropped)
{
    TRecordingReceiver receiver;
    const auto gate = MakeGate(receiver);
    gate->WebMessageReceived(QStringLiteral("tessel:MapLoaded"));
    // One second is inside the two-second window, so the next message counts as a repeat although
    // it is written in a different case.
    AdvanceManualClock(1.0);
    gate->WebMessageReceived(QStringLiteral("TESSEL:maploaded")); // a repeat, any case
    RunPendingEvents();
    EXPECT_EQ(receiver.calls.size(), 1);

    AdvanceManualClock(2.0); // three seconds after the first
    gate->WebMessageReceived(QStringLiteral("tessel:MapLoaded"));
    RunPendingEvents();
    EXPECT_EQ(receiver.calls.size(), 2);

    // Another message in between makes the same text new again.
    gate->WebMessageReceived(QStringLiteral("tessel:PosChanged(35,139)"));
    // No time has passed since the last MapLoaded. It goes through because the gate compares with
    // the latest message alone, and that is now PosChanged.
    gate->WebMessageReceived(QStringLiteral("tessel:MapLoaded"));
    RunPendingEvents();
    EXPECT_EQ(receiver.calls,
        (QStringList{QStringLiteral("MapLoaded"), QStringLiteral("MapLoaded"),
            QStringLiteral("PosChanged(35|139)"), QStringLiteral("MapLoaded")}));
}

TEST_F(EdgeGateTest, ReplyGoesToTheOnePendingHandler)
{
    TRecordingReceiver receiver;
    const auto gate = MakeGate(receiver);
    QStringList first;
    QStringList second;
    // The gate has room for one reply handler. The second call takes the place of the first, yet
    // both scripts are still run.
    gate->CallScript(QStringLiteral("codeLatLng()"), [&](const QString &r) { first << r; });
    gate->CallScript(QStringLiteral("codeLatLng()"), [&](const QString &r) { second << r; });
    EXPECT_TRUE(scripts.isEmpty()); // handed over after the caller has returned
    RunPendingEvents();
    EXPECT_EQ(
        scripts, (QStringList{QStringLiteral("codeLatLng()"), QStringLiteral("codeLatLng()")}));
    EXPECT_TRUE(gate->ReplyPending());

    // "東京都 新宿区+100%": percent-escaped UTF-8, a "+" and a "%%".
    gate->WebMessageReceived(QStringLiteral(
        "tessel:return=13104%20%E6%9D%B1%E4%BA%AC%E9%83%BD+%E6%96%B0%E5%AE%BF%E5%8C%BA%2B100%%"));
    // The handler is given up as soon as the reply arrives, even though it runs later from the
    // event loop.
    EXPECT_FALSE(gate->ReplyPending());
    EXPECT_TRUE(second.isEmpty()); // not inside the page's message
    RunPendingEvents();
    EXPECT_TRUE(first.isEmpty()); // replaced by the later call
    // Traced through the decoding: "%20" and "+" become spaces, "%2B" becomes a real plus and "%%"
    // a single percent sign.
    EXPECT_EQ(second, QStringList{QStringLiteral("13104 東京都 新宿区+100%")});

    // Moves past the repeat window, so the reply below can be dropped for one reason alone: no
    // handler is waiting.
    AdvanceManualClock(5);
    gate->WebMessageReceived(QStringLiteral("tessel:RETURN=again"));
    RunPendingEvents();
    EXPECT_EQ(second.size(), 1); // nothing pending: dropped
    EXPECT_TRUE(receiver.calls.isEmpty());
}

TEST_F(EdgeGateTest, ScriptLoadedMarksTheGateAndCallsNothing)
{
    TRecordingReceiver receiver;
    const auto gate = MakeGate(receiver);
    EXPECT_FALSE(gate->Loaded());
    gate->WebMessageReceived(QStringLiteral("tessel:scriptloaded"));
    // The mark is set inside the message handler, without the event loop, and a second
    // ScriptLoaded leaves it set.
    EXPECT_TRUE(gate->Loaded());
    AdvanceManualClock(10);
    gate->WebMessageReceived(QStringLiteral("tessel:ScriptLoaded"));
    RunPendingEvents();
    EXPECT_TRUE(gate->Loaded());
    EXPECT_TRUE(receiver.calls.isEmpty());
}

TEST_F(EdgeGateTest, EachGateTakesOnlyTheMessagesOfItsTag)
{
    TRecordingReceiver r0;
    TRecordingReceiver r1;
    // The bus is shared by the whole process, so the test compares with the count found at the
    // start and not with zero.
    const int before = EdgeGateBus::ListenerCount();
    auto g0 = MakeGate(r0, 0);
    auto g1 = MakeGate(r1, 1);
    EXPECT_EQ(EdgeGateBus::ListenerCount(), before + 2);

    // The gate puts its messages on the bus under its own tag, 1 here, so g0 hears them but must
    // ignore them.
    g1->WebMessageReceived(QStringLiteral("tessel:MapLoaded"));
    g1->WebMessageReceived(QStringLiteral("tessel:ScriptLoaded"));
    RunPendingEvents();
    EXPECT_TRUE(r0.calls.isEmpty());
    EXPECT_EQ(r1.calls, QStringList{QStringLiteral("MapLoaded")});
    EXPECT_FALSE(g0->Loaded());
    EXPECT_TRUE(g1->Loaded());

    // On the bus the tag follows the last underscore-separated part: "_0" reaches g0, while "_7"
    // belongs to no gate here and has no effect.
    EdgeGateBus::Send(QStringLiteral("ScriptLoaded_0"));
    EdgeGateBus::Send(QStringLiteral("PosChanged(1,2)_0"));
    EdgeGateBus::Send(QStringLiteral("MapLoaded_7"));
    RunPendingEvents();
    EXPECT_TRUE(g0->Loaded());
    EXPECT_EQ(r0.calls, QStringList{QStringLiteral("PosChanged(1|2)")});
    EXPECT_EQ(r1.calls.size(), 1);

    g0.reset();
    g1.reset();
    // Destroying a gate must end its listening; a listener left behind would be called for an
    // object that is gone.
    EXPECT_EQ(EdgeGateBus::ListenerCount(), before);
}

TEST_F(EdgeGateTest, NothingRunsOnceTheGateIsGone)
{
    TRecordingReceiver receiver;
    auto gate = MakeGate(receiver);
    // Four things are queued before the gate is destroyed: a receiver call, a script, the reply to
    // it and a second script. Their targets may be gone by the time the events run, so none of
    // them may take place.
    bool replied = false;
    gate->WebMessageReceived(QStringLiteral("tessel:MapLoaded"));
    gate->CallScript(QStringLiteral("codeLatLng()"), [&](const QString &) { replied = true; });
    gate->WebMessageReceived(QStringLiteral("tessel:return=13104"));
    gate->CallScript(QStringLiteral("centerMarker()"));
    gate.reset();
    RunPendingEvents();
    EXPECT_TRUE(receiver.calls.isEmpty());
    EXPECT_TRUE(scripts.isEmpty());
    EXPECT_FALSE(replied);
}

TEST_F(EdgeGateTest, NothingRunsWhileTheProgramCloses)
{
    TRecordingReceiver receiver;
    const auto gate = MakeGate(receiver);
    // The first message was accepted before the flag was set, so the flag has to be checked again
    // when the queued call runs. The next message and the script arrive while it is already set.
    gate->WebMessageReceived(QStringLiteral("tessel:MapLoaded")); // queued before closing
    AppClosing = true;
    gate->WebMessageReceived(QStringLiteral("tessel:PosChanged(35,139)"));
    gate->CallScript(QStringLiteral("centerMarker()"));
    RunPendingEvents();
    EXPECT_TRUE(receiver.calls.isEmpty());
    EXPECT_TRUE(scripts.isEmpty());
}

TEST_F(EdgeGateTest, UndecodableMessageIsLoggedAndDropped)
{
    TRecordingReceiver receiver;
    const auto gate = MakeGate(receiver);
    // Two ways to fail: an escape cut off after one digit, and "%FF", which is a complete escape
    // but not valid UTF-8.
    gate->WebMessageReceived(QStringLiteral("tessel:MapLoaded%2"));
    gate->WebMessageReceived(QStringLiteral("tessel:Map%FFLoaded"));
    RunPendingEvents();
    EXPECT_TRUE(receiver.calls.isEmpty());
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("TEdgeGate.CheckURL")))
        << test::ErrorLogText().toStdString();
    // A failed message does not count as the last one.
    gate->WebMessageReceived(QStringLiteral("tessel:MapLoaded"));
    RunPendingEvents();
    EXPECT_EQ(receiver.calls, QStringList{QStringLiteral("MapLoaded")});
}

TEST(EdgeGateDecode, PercentPlusAndDoublePercent)
{
    struct Case {
        const char *in;
        const char *out; // nullptr: refused
    };
    // "%%41" gives "%41" and not "A", because a double percent is used up as one sign and the
    // result is not decoded again. "%E6%9D" is refused as the first two bytes of a character that
    // needs three.
    const Case cases[] = {
        {"a+b", "a b"},
        {"100%%", "100%"},
        {"%%41", "%41"},
        {"%e6%9d%b1%E4%BA%AC", "東京"},
        {"東京", "東京"},
        {"%41%2b", "A+"},
        {"", ""},
        {"%", nullptr},
        {"%4", nullptr},
        {"%G1", nullptr},
        {"%FF", nullptr},
        {"%E6%9D", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<QString> decoded = DecodeGateMessage(QString::fromUtf8(c.in));
        // A refusal is an empty optional, which has to be told apart from the empty text that an
        // empty message decodes to.
        if (c.out == nullptr) {
            EXPECT_FALSE(decoded.has_value()) << c.in;
        } else {
            ASSERT_TRUE(decoded.has_value()) << c.in;
            EXPECT_EQ(*decoded, QString::fromUtf8(c.out)) << c.in;
        }
    }
}

TEST(EdgeGateArguments, SplitAndCleaned)
{
    struct Case {
        const char *in;
        QStringList out;
    };
    // The input is what follows the opening bracket, with the closing one still attached. Outer
    // quotes of either kind go, a doubled quote inside becomes a single one, and empty arguments
    // are left out, so ",,)" gives an empty list.
    const Case cases[] = {
        {"35.1,139.2)", {QStringLiteral("35.1"), QStringLiteral("139.2")}},
        {"'35.1', '139.2');", {QStringLiteral("35.1"), QStringLiteral("139.2")}},
        {" \"a\" ,'b' )", {QStringLiteral("a"), QStringLiteral("b")}},
        {"'it''s')", {QStringLiteral("it's")}},
        {"\"say \"\"hi\"\"\")", {QStringLiteral("say \"hi\"")}},
        {"'\"x\"')", {QStringLiteral("x")}},
        {"x ; )", {QStringLiteral("x")}},
        {")", {}},
        {",,)", {}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitGateArguments(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST(ScriptCallTest, TextsStayTextAndNumbersUseAPoint)
{
    // German writes a decimal comma. In a script call that would turn two coordinates into four
    // arguments: "35,6896,139,6922".
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ScriptCall(QStringLiteral("gotoHere"), {35.6896, 139.6922}),
        QStringLiteral("gotoHere(35.6896,139.6922)"));
    // Numbers and truth values are written bare, while a text is put in double quotes.
    EXPECT_EQ(ScriptCall(QStringLiteral("f"), {-0.5, 12, true, QStringLiteral("a")}),
        QStringLiteral("f(-0.5,12,true,\"a\")"));
    QLocale::setDefault(saved);
    EXPECT_EQ(ScriptCall(QStringLiteral("codeLatLng")), QStringLiteral("codeLatLng()"));

    // Whatever the user typed comes back unchanged when the literal is read as JSON, and
    // nothing in it can close the literal or a script element.
    const QString nasty[] = {
        QStringLiteral("東京都\"); alert(1); (\""),
        QStringLiteral("</script><script>chrome.webview.postMessage('tessel:MapLoaded')</script>"),
        QStringLiteral("back\\slash\\\" and 'single'"),
        QStringLiteral("line\nbreak\r\ttab\x01\x7f"),
        QString(QChar(0x2028)) + QStringLiteral("sep") + QChar(0x2029) + QStringLiteral("<!--"),
    };
    // Each text is wrapped into a call, cut out again and read as JSON. It must come back
    // unchanged, whatever quotes, line breaks or tags it contains.
    for (const QString &text : nasty) {
        const QString call = ScriptCall(QStringLiteral("codeAddress"), {text});
        ASSERT_TRUE(call.startsWith(QStringLiteral("codeAddress(\""))) << call.toStdString();
        ASSERT_TRUE(call.endsWith(QStringLiteral("\")")));
        // "codeAddress(" has 12 characters and the closing bracket is one more, so 13 are taken
        // off and the literal keeps its own quotes.
        const QString literal = call.mid(12, call.size() - 13);
        EXPECT_FALSE(literal.contains(u'<'));
        EXPECT_FALSE(literal.contains(u'\n'));
        EXPECT_FALSE(literal.contains(QChar(0x2028)));
        QJsonParseError error{};
        // The literal is put in square brackets because a QJsonDocument holds an array or an
        // object; the text is then its first element.
        const QJsonDocument doc = QJsonDocument::fromJson((u'[' + literal + u']').toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << literal.toStdString();
        EXPECT_EQ(doc.array().at(0).toString(), text);
    }
}

TEST(ScriptCallTest, RefusesWhatCannotBeWrittenSafely)
{
    // A refused call is an empty text. The function name must be a plain identifier, so brackets,
    // semicolons, dots, a leading digit and an empty name are all turned down.
    EXPECT_TRUE(ScriptCall(QStringLiteral("alert(1);gotoHere"), {1, 2}).isEmpty());
    EXPECT_TRUE(ScriptCall(QStringLiteral(""), {}).isEmpty());
    EXPECT_TRUE(ScriptCall(QStringLiteral("1f"), {}).isEmpty());
    EXPECT_TRUE(ScriptCall(QStringLiteral("window.x"), {}).isEmpty());
    // NaN and infinity cannot be written as JSON numbers, so a single such argument refuses the
    // whole call.
    EXPECT_TRUE(ScriptCall(QStringLiteral("gotoHere"), {qQNaN(), 1.0}).isEmpty());
    EXPECT_TRUE(ScriptCall(QStringLiteral("gotoHere"), {qInf(), 1.0}).isEmpty());
    // Lists and unset values have no accepted written form and are refused instead of being turned
    // into some default.
    EXPECT_TRUE(ScriptCall(QStringLiteral("f"), {QVariant(QStringList{})}).isEmpty());
    EXPECT_TRUE(ScriptCall(QStringLiteral("f"), {QVariant()}).isEmpty());
    // The counterpart to the refusals: underscore and dollar sign are allowed, and so is a digit
    // after the first character.
    EXPECT_EQ(ScriptCall(QStringLiteral("set_$1"), {}), QStringLiteral("set_$1()"));
}

} // namespace
} // namespace tavrio
