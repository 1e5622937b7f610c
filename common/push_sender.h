#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

// Push messages to phones through the FCM legacy HTTP interface: one JSON document
// posted with the server key on a short-lived thread of its own.
namespace tavrio {

// An ordered list of JSON members. Names and text values are written as JSON strings
// (escaped), so a title with a double quote still makes a valid document; a value
// that begins with "{" is taken to be an object already.
class TParams {
public:
    void Add(const QString &name, const QString &value);
    void Add(const QString &name, int value);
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

// The document of one message (exposed for tests).
QString BuildFcmDocument(const TFcmSettings &settings, const QString &deviceToken,
    const QString &title, const QString &body, const QString &data);

// Builds the message and posts it on a new thread; returns at once. The thread owns
// copies of everything it uses and may outlive the caller.
void SendFcmMessage(const TFcmSettings &settings, const QString &deviceToken, const QString &title,
    const QString &body, const QString &data, THTTPResult onResult);

// Posting threads still running.
int PendingFcmPosts();
// Shut-down: ends every post in flight and waits up to two seconds for the threads to
// finish (they never call back once this has been called).
void AbortFcmPosts();

} // namespace tavrio
