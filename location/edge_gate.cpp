/*
 * Carries text messages from a web page to a fixed set of receiver methods, and scripts from the
 * program back to the page. A raw message is decoded, stripped of its scheme and checked for
 * repeats by CheckURL; WebMessageReceived then either hands a reply to the waiting handler or
 * sends the payload over the bus with the gate's tag. BusMessage picks up messages with that tag,
 * and CallEvent looks the method up in a table and queues the call. Receiver methods, reply
 * handlers and scripts all run from the event loop, and each checks AppClosing again at that
 * moment.
 */
#include "location/edge_gate.h"

#include <array>
#include <cmath>

#include <QByteArray>
#include <QLocale>
#include <QStringDecoder>

#include "common/globals.h"
#include "common/log.h"
#include "location/edge_gate_bus.h"

namespace tavrio {

namespace {

constexpr double kRepeatSeconds = 2.0;

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Drops one pair of `quote` around the text; a doubled quote inside stands for one.
QString Unquote(const QString &text, QChar quote)
{
    if (text.size() < 2 || !text.startsWith(quote) || !text.endsWith(quote))
        return text;
    QString inner = text.mid(1, text.size() - 2);
    inner.replace(QString(2, quote), QString(quote));
    return inner;
}

// A latitude or longitude as the page writes it: a plain decimal number with a point.
bool ParseCoordinate(const QString &text, double limit)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // `ok` has to be tested because a failed conversion yields 0, which lies within either limit.
    // The limits themselves are allowed: 90 passes as a latitude, 90.1 does not.
    return ok && std::isfinite(value) && std::fabs(value) <= limit;
}

// The page methods of the receiver, by name (matched ignoring case) and parameter count.
struct TPageMethod {
    const char16_t *name;
    // CallEvent compares this with the number of arguments before it queues the call, so `invoke`
    // may index `args` up to it without checking.
    int paramCount;
    void (*invoke)(IEdgeGateReceiver &receiver, const QStringList &args);
};

const std::array<TPageMethod, 3> kPageMethods{{
    {u"PosChanged", 2,
        [](IEdgeGateReceiver &receiver, const QStringList &args) {
            // A value out of range drops the call silently; the receiver gets the original texts,
            // not reformatted numbers.
            if (ParseCoordinate(args[0], 90.0) && ParseCoordinate(args[1], 180.0))
                receiver.PosChanged(args[0], args[1]);
        }},
    // The page's script is ready: the gate has noted it already, the receiver does nothing.
    {u"ScriptLoaded", 0, [](IEdgeGateReceiver &, const QStringList &) {}},
    {u"MapLoaded", 0,
        [](IEdgeGateReceiver &receiver, const QStringList &) { receiver.MapLoaded(); }},
}};

} // namespace

std::optional<QString> DecodeGateMessage(const QString &message)
{
    QByteArray bytes;
    bytes.reserve(message.size());
    // Working on UTF-8 bytes lets characters the page left unescaped pass through beside the
    // escaped ones.
    const QByteArray utf8 = message.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%') {
            // Tested before the hex digits, so "%%41" gives the text "%41" and not "%A".
            if (i + 1 < utf8.size() && utf8[i + 1] == '%') {
                bytes += '%';
                ++i;
                continue;
            }
            if (i + 2 >= utf8.size())
                return std::nullopt;
            const int hi = HexDigit(QLatin1Char(utf8[i + 1]));
            const int lo = HexDigit(QLatin1Char(utf8[i + 2]));
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // For "%E6" this is 14 * 16 + 6 = 230, the first byte of a three-byte character;
            // "%E6%96%B0" as a whole gives 新.
            bytes += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            bytes += c;
        }
    }
    // Stateless makes a character cut off at the end an error instead of something kept for a next
    // call. The bytes are converted when the QString is built, so hasError is meaningful only
    // after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// For "35.6896,139.6922)" the comma and the bracket each flush one piece, and the last flush finds
// nothing. Since blank pieces are dropped, "a,,b" counts as two arguments.
QStringList SplitGateArguments(const QString &argumentText)
{
    QStringList args;
    QString piece;
    const auto flush = [&] {
        QString arg = piece;
        piece.clear();
        if (arg.trimmed().isEmpty() || arg.trimmed() == u";")
            return;
        while (!arg.isEmpty() && arg.back().isSpace())
            arg.chop(1);
        if (arg.endsWith(u';')) {
            arg.chop(1);
            while (!arg.isEmpty() && arg.back().isSpace())
                arg.chop(1);
        }
        if (arg.endsWith(u')'))
            arg.chop(1);
        arg = arg.trimmed();
        arg = Unquote(arg, u'\'');
        arg = Unquote(arg, u'"');
        args << arg;
    };
    for (const QChar c : argumentText) {
        if (c == u',' || c == u')')
            flush();
        else
            piece += c;
    }
    flush();
    return args;
}

TEdgeGate::TEdgeGate(IEdgeGateReceiver &receiver, TScriptRunner runner, const QString &scheme,
    int tag, QObject *parent)
    : QObject(parent)
    , FReceiver(receiver)
    , FRunner(std::move(runner))
    , FScheme(scheme.toLower())
    , FTag(tag)
{
    // The listener is removed in the destructor, before `this` goes.
    FBusId = EdgeGateBus::Subscribe([this](const QString &message) { BusMessage(message); });
}

TEdgeGate::~TEdgeGate()
{
    EdgeGateBus::Unsubscribe(FBusId);
}

// Remembers the last accepted message for the repeat check, so calling it twice with the same text
// gives a payload and then nothing.
std::optional<QString> TEdgeGate::CheckURL(const QString &message)
{
    try {
        const std::optional<QString> decoded = DecodeGateMessage(message);
        if (!decoded)
            throw std::runtime_error("the message is not URL-encoded UTF-8");
        const QString prefix = FScheme + u':';
        if (!decoded->startsWith(prefix, Qt::CaseInsensitive))
            return std::nullopt;
        const TDateTime now = SystemNow();
        // TDateTime counts days, hence 86400 to get seconds. A negative result means the clock was
        // set back, and the message is then accepted.
        const double elapsed = (now - FLastReturnTime) * 86400.0;
        if (elapsed >= 0 && elapsed < kRepeatSeconds
            && decoded->compare(FLastReturnString, Qt::CaseInsensitive) == 0)
            return std::nullopt;
        // Updated only for accepted messages. The same text arriving at 0, 1.5 and 3 seconds is
        // accepted, dropped and accepted again, because the third is measured from the first.
        FLastReturnString = *decoded;
        FLastReturnTime = now;
        return decoded->mid(prefix.size());
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TEdgeGate.CheckURL"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void TEdgeGate::WebMessageReceived(const QString &message)
{
    try {
        const std::optional<QString> payload = CheckURL(message);
        if (!payload || payload->isEmpty())
            return;
        const QString tag = QString::number(FTag);
        if (payload->startsWith(u"return=", Qt::CaseInsensitive)) {
            // Taken at once, so a later call waits for its own reply; run from the event
            // loop like the page's method calls, so a handler that releases the web view
            // does not pull it away from under the message being delivered.
            TResultProc handler = std::move(FResultProc);
            // A moved-from std::function has an unspecified state; clearing it keeps ReplyPending
            // correct.
            FResultProc = nullptr;
            if (handler) {
                QMetaObject::invokeMethod(
                    this,
                    [handler, reply = payload->mid(7)] {
                        if (!AppClosing.load())
                            handler(reply);
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        // Only the first report takes this path, and anything after the name is dropped. The flag
        // is set before sending because Send runs the listeners at once, and they may ask Loaded.
        if (!FScriptLoaded && payload->startsWith(u"ScriptLoaded", Qt::CaseInsensitive)) {
            FScriptLoaded = true;
            EdgeGateBus::Send(QStringLiteral("ScriptLoaded_") + tag);
            return;
        }
        // With tag 3, "MapLoaded" travels as "MapLoaded_3"; BusMessage cuts the ending off again.
        EdgeGateBus::Send(*payload + u'_' + tag);
    } catch (...) {
        // A message that cannot be handled is dropped without a word.
    }
}

void TEdgeGate::BusMessage(const QString &message)
{
    if (AppClosing.load())
        return;
    const QString suffix = u'_' + QString::number(FTag);
    if (message.compare(QStringLiteral("ScriptLoaded") + suffix, Qt::CaseInsensitive) == 0) {
        FScriptLoaded = true;
        return;
    }
    if (message.endsWith(suffix))
        CallEvent(message.chopped(suffix.size()));
}

void TEdgeGate::CallEvent(const QString &text)
{
    if (AppClosing.load())
        return;
    const qsizetype open = text.indexOf(u'(');
    // "MapLoaded" and "MapLoaded()" both end up with no arguments, so either form matches a method
    // that takes none.
    const QString name = (open < 0 ? text : text.left(open)).trimmed();
    const QStringList args = open < 0 ? QStringList() : SplitGateArguments(text.mid(open + 1));
    const TPageMethod *method = nullptr;
    for (const TPageMethod &m : kPageMethods) {
        if (name.compare(QStringView(m.name), Qt::CaseInsensitive) == 0)
            method = &m;
    }
    if (method == nullptr || method->paramCount != args.size())
        return;
    // Runs after the message handler has returned, and not at all once the gate is gone.
    QMetaObject::invokeMethod(
        this,
        [this, method, args] {
            if (AppClosing.load())
                return;
            try {
                method->invoke(FReceiver, args);
            } catch (...) {
                // An error inside the receiver's method is its own business.
            }
        },
        Qt::QueuedConnection);
}

void TEdgeGate::CallScript(const QString &script, TResultProc resultProc)
{
    if (AppClosing.load())
        return;
    // Stored before the script is queued, so the handler is in place when the reply comes. An
    // empty one also removes the handler of an earlier call.
    FResultProc = std::move(resultProc);
    QMetaObject::invokeMethod(
        this,
        [this, script] {
            if (!AppClosing.load() && FRunner)
                FRunner(script);
        },
        Qt::QueuedConnection);
}

} // namespace tavrio
