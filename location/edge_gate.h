#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "common/date_time.h"

namespace tavrio {

// The methods the map page may call by name. Nothing else of the receiver can be reached
// from the page. Both run on the UI thread, after the message that asked for them has
// been handled, and only while the gate that received it still exists.
class IEdgeGateReceiver {
public:
    virtual ~IEdgeGateReceiver() = default;
    // The marker moved. Both texts are decimal numbers with a point, checked to be a
    // latitude in -90..90 and a longitude in -180..180 before this is called; they are
    // the page's own texts otherwise (blanks and quotes removed).
    virtual void PosChanged(const QString &lat, const QString &lon) = 0;
    // The map is ready to be driven (once per page load).
    virtual void MapLoaded() = 0;
};

// The one reply handler of a script call: it gets the text after "return=".
using TResultProc = std::function<void(const QString &)>;

// Runs a script text in the page (without waiting for a result). The web view supplies
// it; the gate never sees the view, so the protocol works without one.
using TScriptRunner = std::function<void(const QString &)>;

// The two-way bridge between the map page and its receiver, on text alone.
//
// Page to program: each message the page posts is "<scheme>:" and a payload, the whole
// text URL-decoded first ("+" a blank, "%" and two hex digits one byte of UTF-8, "%%" one
// "%"). The payload is "return=<value>" (the reply to the last script call),
// "ScriptLoaded" (the page's script runs), a method name ("MapLoaded") or a method call
// with arguments ("PosChanged(35.6896,139.6922)"). The same message again within two
// seconds (of SystemNow, so tests move the manual clock) is dropped.
//
// Program to page: CallScript hands a script text to the runner after the caller has
// returned. Build every script with ScriptCall (location/edge_gate_script.h), never by
// pasting typed text into a script.
//
// Method calls travel over the message bus (location/edge_gate_bus.h) as the payload,
// "_" and the gate's tag, so each gate picks its own; the receiver's method runs from
// the event loop after the message handler has returned. UI thread only.
class TEdgeGate final : public QObject {
    Q_OBJECT

public:
    // `scheme` is stored lower-cased ("tessel" for the location page); `tag` is 0..9.
    TEdgeGate(IEdgeGateReceiver &receiver, TScriptRunner runner, const QString &scheme, int tag,
        QObject *parent = nullptr);
    ~TEdgeGate() override;
    Q_DISABLE_COPY_MOVE(TEdgeGate)

    // One message as the page posted it. Errors are dropped.
    void WebMessageReceived(const QString &message);

    // Asks the page to run `script`; `resultProc` (may be empty) becomes the pending reply
    // handler, replacing any earlier one. Returns at once; nothing while AppClosing is set.
    // The handler runs from the event loop once the reply has come, and never once the
    // gate is gone.
    void CallScript(const QString &script, TResultProc resultProc = {});

    // True once the page has reported "ScriptLoaded"; never goes back.
    bool Loaded() const { return FScriptLoaded; }
    bool ReplyPending() const { return static_cast<bool>(FResultProc); }
    QString Scheme() const { return FScheme; }
    int Tag() const { return FTag; }

    // Decodes and filters one raw message: the payload after "<scheme>:", or nothing when
    // the message is not accepted (not ours, a repeat within two seconds, undecodable;
    // the last is logged as "TEdgeGate.CheckURL").
    std::optional<QString> CheckURL(const QString &message);

    // Runs a receiver method by name from "Name" or "Name(arg,arg)", later, from the
    // event loop. An unknown name, a wrong number of arguments or arguments that do not
    // convert leave it undone, silently.
    void CallEvent(const QString &text);

private:
    void BusMessage(const QString &message);

    IEdgeGateReceiver &FReceiver;
    TScriptRunner FRunner;
    QString FScheme;
    int FTag = 0;
    TResultProc FResultProc;
    TDateTime FLastReturnTime = 0;
    QString FLastReturnString;
    bool FScriptLoaded = false;
    int FBusId = 0;
};

// "%%" is one "%", "%" and two hex digits one byte, "+" a blank; the bytes are read as
// UTF-8. Nothing for a "%" not followed by "%" or two hex digits, or for bytes that are
// not UTF-8.
std::optional<QString> DecodeGateMessage(const QString &message);

// The pieces of a method call's argument text, as the page wrote them: split at "," and
// ")", blank pieces and a lone ";" (the statement's end) dropped, each cleaned (blanks,
// a trailing ";" or ")", then one level of single and then double quotes, a doubled quote
// inside becoming one).
QStringList SplitGateArguments(const QString &argumentText);

} // namespace tavrio
