#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Push messages to phones. This file holds the FCM legacy HTTP interface (one JSON
// document posted with the server key) and the posting threads every push service
// shares: each message is posted on a thread of its own, every outcome is logged, and
// the threads are aborted and joined at close. The other services are in
// common/push_services.h.
namespace tavrio {

class THttpClient;

// An ordered list of JSON members, for the legacy document whose member order is fixed.
// Names and text values are always written as JSON strings (escaped by Qt's writer), so
// a title that starts with "{" or holds a double quote stays text; objects are added as
// objects and written by the same writer, never pasted.
class TParams {
public:
    void Add(const QString &name, const QString &value);
    void Add(const QString &name, int value);
    void Add(const QString &name, const TParams &object);
    void Add(const QString &name, const QJsonObject &object);
    QString ToJson() const;
    QByteArray ToStream() const { return ToJson().toUtf8(); }
    int Count() const { return static_cast<int>(FParams.size()); }

private:
    std::vector<std::pair<QString, QString>> FParams; // name and value in JSON form
};

// Callback with the answer's text (lines joined by CR LF) and the status code; called
// on the UI thread for a 200 answer only.
using THTTPResult = std::function<void(const QString &text, int statusCode)>;

// What goes into one message besides the texts: the Notification settings, taken on the
// UI thread (FcmSettingsFromOptions) and handed to the sending thread by value.
struct TFcmSettings {
    QString SendUrl;
    QString ServerKey;
    QString PackageName;
    int Priority = 1;
    int TimeToLive = 0;
    int Sound = 0;
    int Badge = 0;
};

// The document of one message (exposed for tests). Data that parses as a JSON object
// goes in as that object; any other data as text.
QString BuildFcmDocument(const TFcmSettings &settings, const QString &deviceToken,
    const QString &title, const QString &body, const QString &data);

// The end of one push post, whatever the service.
struct TPushOutcome {
    QString Service; // "FCM", "ntfy", "Webhook", "FCM v1"
    bool Success = false;
    int StatusCode = 0; // the service's status; 0 when no answer came
    // Success: the answer's text, lines joined by CR LF. Failure: the service's error
    // text, or why no answer came; one line, cut to a readable length, without secrets.
    QString Text;
};
// Called on the UI thread with the outcome of a post, success or not; never once
// AppClosing is set or the posts are aborted.
using TPushResult = std::function<void(const TPushOutcome &)>;

// "ntfy: HTTP 200", "ntfy: HTTP 401: unauthorized", "ntfy: no answer: <why>".
QString PushOutcomeText(const TPushOutcome &outcome);

// The service's error text from an answer body: the message of a JSON error answer
// ("error", "error_description", "error.message", "message"), else the body as text;
// one line, at most a few hundred characters.
QString ServiceErrorText(const QByteArray &body);

// The work of one post, run on the posting thread with a client of its own (the net
// settings' time-out, answers capped at 64 KiB, aborted at close). Throwing is allowed:
// the message becomes a failed outcome.
using TPushWork = std::function<TPushOutcome(THttpClient &client)>;

// Where a post's log lines go and what they must never contain.
struct TPushLogging {
    QString Location; // the error log's location text for a failure
    bool PlainSuccessLine = false; // "Notification: Success" without the service
    QStringList Secrets; // removed from every logged text
};

// Runs `work` on a new posting thread and returns at once. The thread logs the outcome
// (a success as an information line, a failure as an error line with the service, the
// status and the service's error text) and hands it to `onResult` on the UI thread.
// Refused (false, nothing started) once the posts have been aborted.
bool StartPushPost(TPushWork work, TPushLogging logging, TPushResult onResult);

// Builds the legacy message and posts it on a new thread; returns at once. Every
// outcome is logged; `onResult` is called for a 200 answer only.
void SendFcmMessage(const TFcmSettings &settings, const QString &deviceToken, const QString &title,
    const QString &body, const QString &data, THTTPResult onResult);
// The same post, handing every outcome to `onResult`.
void SendFcmMessageWithOutcome(const TFcmSettings &settings, const QString &deviceToken,
    const QString &title, const QString &body, const QString &data, TPushResult onResult);

// Posting threads still running, of every service.
int PendingFcmPosts();
int PendingPushPosts();
// Shut-down, on the UI thread: aborts every transfer in flight, joins every posting
// thread and refuses new posts from then on. No callback runs once this is called.
void AbortPushPosts();
void AbortFcmPosts();

} // namespace tavrio
