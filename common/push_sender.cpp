/*
 * Builds the legacy push document and runs the posts of the push services, each on a thread of its
 * own. The caller's thread turns the settings into a document and hands a work function to
 * StartPushPost; the new thread makes an HTTP client, runs the work, masks the secrets in the
 * outcome, logs it and passes it to the callback on the UI thread. One TPostThreads object owns
 * the threads and holds the abort flag that the clients and the hand-over to the UI thread are
 * given. Nothing clears that flag, so no post starts after AbortPushPosts.
 */
#include "common/push_sender.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include "common/http_client.h"
#include "common/log.h"
#include "common/ui_thread.h"

namespace tavrio {

namespace {

// The topic every legacy sender addresses.
const QString kTopicName = QStringLiteral("TavrioEEW");

// A push answer is a short status document; anything longer is not one.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;
// Error texts longer than this are cut: a service may answer a whole HTML page.
constexpr qsizetype kMaxErrorText = 300;

QString JsonString(const QString &text)
{
    // A one-element array is the shortest way to Qt's escaping of a lone string.
    const QByteArray doc = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the array's brackets and keeps the quotes: the text a"b is written as ["a\"b"] and
    // comes back as "a\"b".
    return QString::fromUtf8(doc.mid(1, doc.size() - 2));
}

// Any other number gives an empty text, and BuildFcmDocument still writes the member, as
// "priority":"".
QString PriorityText(int priority)
{
    switch (priority) {
    case 0:
        return QStringLiteral("normal");
    case 1:
        return QStringLiteral("high");
    default:
        return QString();
    }
}

QString SoundText(int sound)
{
    switch (sound) {
    case 1:
        return QStringLiteral("notification.mp3");
    case 2:
        return QStringLiteral("notification2.mp3");
    default:
        return QStringLiteral("default");
    }
}

// One line, cut to kMaxErrorText characters.
QString OneLine(const QString &text)
{
    // simplified() turns each run of white space, line breaks included, into one space. A longer
    // text ends up as 300 characters plus the ellipsis.
    QString line = text.simplified();
    if (line.size() > kMaxErrorText)
        line = line.left(kMaxErrorText) + QStringLiteral("…");
    return line;
}

QString Redacted(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        // An empty search text matches at every position, so replacing it would scatter asterisks
        // through the whole text.
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("***"));
    }
    return text;
}

// Every posting thread, owned here until it is joined: finished ones when the next post
// starts, the rest at close.
class TPostThreads {
public:
    ~TPostThreads() { AbortAll(); }

    bool Start(std::function<void()> body)
    {
        std::lock_guard lock(m_mutex);
        // Tested under the mutex that AbortAll holds while it sets the flag and takes the list, so
        // no thread can be added behind its back and stay unjoined.
        if (m_aborted.load())
            return false;
        JoinFinished();
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Counted before the thread exists, so that its own decrement cannot come first and a
        // caller never sees a started post missing from the count.
        ++m_pending;
        m_threads.push_back({std::thread([this, body = std::move(body), done] {
                                 body();
                                 --m_pending;
                                 // The last thing the thread does, so a join after reading true
                                 // has next to nothing to wait for. The flag is shared because the
                                 // list may move or drop its entry while the thread still holds
                                 // its copy.
                                 done->store(true);
                             }),
            done});
        return true;
    }

    // Takes the whole list under the mutex but joins outside it, so a Start on another thread is
    // refused at once instead of waiting for the transfers to end. A second call, such as the
    // destructor's after a shut-down, finds an empty list.
    void AbortAll()
    {
        std::vector<TThread> threads;
        {
            std::lock_guard lock(m_mutex);
            m_aborted.store(true);
            threads.swap(m_threads);
        }
        // The abort flag ends transfers at libcurl's next progress call and releases a
        // thread waiting to hand its outcome to this (UI) thread, so joining cannot block.
        for (TThread &t : threads) {
            if (t.Thread.joinable())
                t.Thread.join();
        }
    }

    const std::atomic<bool> &Aborted() const { return m_aborted; }
    int Pending() const { return m_pending.load(); }

private:
    struct TThread {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Done;
    };

    // Under m_mutex.
    void JoinFinished()
    {
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            // Threads still at work are passed over, so Start does not wait here for a slow post
            // while it holds the mutex.
            if (it->Done->load()) {
                it->Thread.join();
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex m_mutex;
    std::vector<TThread> m_threads;
    std::atomic<bool> m_aborted{false};
    // Falls when a body returns, which is after its callback and before the thread is joined; it
    // can therefore be smaller than the size of m_threads.
    std::atomic<int> m_pending{0};
};

// Made on first use, so it goes before the log it writes to at the program's end.
TPostThreads &PostThreads()
{
    static TPostThreads threads;
    return threads;
}

// The success line carries no text from the answer. The failure line is masked as a whole, after
// the service and the status have been put in front.
void LogOutcome(const TPushOutcome &outcome, const TPushLogging &logging)
{
    if (outcome.Success) {
        AddLog(ltInfo,
            logging.PlainSuccessLine ? QStringLiteral("Notification: Success")
                                     : QStringLiteral("Notification: Success (%1, %2)")
                                           .arg(outcome.Service)
                                           .arg(outcome.StatusCode));
        return;
    }
    AddErrorLog(logging.Location, Redacted(PushOutcomeText(outcome), logging.Secrets));
}

// Only 200 counts as success here. Without a completed answer the status stays 0, which
// PushOutcomeText and StartPushPost read as "no answer".
TPushOutcome LegacyPost(THttpClient &client, const QString &url, const QByteArray &document,
    const QByteArray &authorization)
{
    TPushOutcome outcome;
    outcome.Service = QStringLiteral("FCM");
    const THttpResponse answer = client.Post(url, document, QByteArrayLiteral("application/json"),
        {{QByteArrayLiteral("Authorization"), authorization}});
    if (!answer.Completed) {
        outcome.Text = OneLine(answer.Error);
        return outcome;
    }
    outcome.StatusCode = answer.StatusCode;
    outcome.Success = answer.StatusCode == 200;
    outcome.Text = outcome.Success
        ? SplitLines(QString::fromUtf8(answer.Body)).join(QStringLiteral("\r\n"))
        : ServiceErrorText(answer.Body);
    return outcome;
}

} // namespace

void TParams::Add(const QString &name, const QString &value)
{
    // Both halves are stored as finished JSON, here and in the other overloads, so ToJson only has
    // to join them. An object is therefore added as it stands now; members it gets later do not
    // show up.
    FParams.emplace_back(JsonString(name), JsonString(value));
}

void TParams::Add(const QString &name, int value)
{
    FParams.emplace_back(JsonString(name), QString::number(value));
}

void TParams::Add(const QString &name, const TParams &object)
{
    FParams.emplace_back(JsonString(name), object.ToJson());
}

void TParams::Add(const QString &name, const QJsonObject &object)
{
    FParams.emplace_back(
        JsonString(name), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// Members come out in the order they were added, for example {"a":1,"b":"x"}; an empty list gives
// {}. A name added twice is written twice.
QString TParams::ToJson() const
{
    QString out = QStringLiteral("{");
    for (size_t i = 0; i < FParams.size(); ++i) {
        if (i > 0)
            out += u',';
        out += FParams[i].first + u':' + FParams[i].second;
    }
    return out + u'}';
}

QString BuildFcmDocument(const TFcmSettings &settings, const QString &deviceToken,
    const QString &title, const QString &body, const QString &data)
{
    TParams notification;
    notification.Add(QStringLiteral("sound"), SoundText(settings.Sound));
    // The badge goes in as a JSON string, while time_to_live below is a number.
    notification.Add(QStringLiteral("badge"), QString::number(settings.Badge));
    notification.Add(QStringLiteral("title"), title);
    notification.Add(QStringLiteral("body"), body);

    TParams message;
    // A message goes either to one device or, without a token, to the topic through the condition
    // 'TavrioEEW' in topics.
    if (deviceToken.isEmpty())
        message.Add(
            QStringLiteral("condition"), u'\'' + kTopicName + QStringLiteral("' in topics"));
    else
        message.Add(QStringLiteral("to"), deviceToken);
    message.Add(QStringLiteral("priority"), PriorityText(settings.Priority));
    message.Add(QStringLiteral("restricted_package_name"), settings.PackageName);
    message.Add(QStringLiteral("time_to_live"), settings.TimeToLive);
    message.Add(QStringLiteral("notification"), notification);
    if (!data.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(data.toUtf8(), &error);
        // The first character must be the brace itself: {"a":1} goes in as an object, but the same
        // text after a space, or an array such as [1], goes in as a string.
        if (data.startsWith(u'{') && error.error == QJsonParseError::NoError && parsed.isObject())
            message.Add(QStringLiteral("Data"), parsed.object());
        else
            message.Add(QStringLiteral("Data"), data);
    }
    return message.ToJson();
}

QString PushOutcomeText(const TPushOutcome &outcome)
{
    if (outcome.StatusCode == 0)
        return outcome.Service + QStringLiteral(": no answer: ") + outcome.Text;
    QString text
        = outcome.Service + QStringLiteral(": HTTP ") + QString::number(outcome.StatusCode);
    if (!outcome.Success && !outcome.Text.isEmpty())
        text += QStringLiteral(": ") + outcome.Text;
    return text;
}

QString ServiceErrorText(const QByteArray &body)
{
    // A body that isn't JSON gives a null document, fails isObject() and ends at the last line as
    // plain text. So does an object in which none of the known members holds a usable text.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        const QJsonValue error = o.value(QStringLiteral("error"));
        // FCM v1 and other Google APIs: {"error": {"code", "message", "status"}}.
        if (error.isObject()) {
            const QJsonObject e = error.toObject();
            const QString status = e.value(QStringLiteral("status")).toString();
            const QString message = e.value(QStringLiteral("message")).toString();
            if (!message.isEmpty())
                return OneLine(
                    status.isEmpty() ? message : status + QStringLiteral(": ") + message);
        }
        // OAuth token endpoints: {"error", "error_description"}; ntfy: {"error", "link"}.
        if (error.isString()) {
            const QString description = o.value(QStringLiteral("error_description")).toString();
            return OneLine(description.isEmpty()
                    ? error.toString()
                    : error.toString() + QStringLiteral(": ") + description);
        }
        // Chat services: {"message", "code"}.
        const QString message = o.value(QStringLiteral("message")).toString();
        if (!message.isEmpty())
            return OneLine(message);
    }
    return OneLine(QString::fromUtf8(body));
}

// The flag, the work and the logging data move into the thread's body, which may outlive the
// caller's frame; the reference to the thread owner holds because that object is static and joins
// its threads before it goes.
bool StartPushPost(TPushWork work, TPushLogging logging, TPushResult onResult)
{
    TPostThreads &threads = PostThreads();
    return threads.Start([&threads, work = std::move(work), logging = std::move(logging),
                             onResult = std::move(onResult)] {
        const std::atomic<bool> *abort = &threads.Aborted();
        TPushOutcome outcome;
        // Making the client is inside the try as well: an exception that left the body of a
        // std::thread would end the program.
        try {
            auto client = CreateHTTPClient();
            client->SetAbortFlag(abort);
            client->SetMaxBodySize(kMaxAnswerBytes);
            outcome = work(*client);
        } catch (const std::exception &e) {
            outcome.Success = false;
            outcome.StatusCode = 0;
            outcome.Text = OneLine(QString::fromUtf8(e.what()));
        }
        // At close the client's error would only describe the broken transfer, so it is replaced.
        // An answer that arrived with a status keeps its own text.
        if (!outcome.Success && outcome.StatusCode == 0 && abort->load())
            outcome.Text = QStringLiteral("not sent: the program is closing");
        // Masked before both uses, because the callback gets this text too and may show it.
        outcome.Text = Redacted(outcome.Text, logging.Secrets);
        LogOutcome(outcome, logging);
        if (!onResult)
            return;
        try {
            // The callback borrows the outcome by reference, so this thread has to stay here while
            // it runs.
            RunOnUIThreadAndWait([&] { onResult(outcome); }, abort);
        } catch (const std::exception &e) {
            AddErrorLog(logging.Location, QString::fromUtf8(e.what()));
        }
    });
}

// The document and the header are built on the caller's thread, so the settings need not outlive
// this call. After an abort StartPushPost refuses, and the call ends without a log line or a
// callback.
void SendFcmMessageWithOutcome(const TFcmSettings &settings, const QString &deviceToken,
    const QString &title, const QString &body, const QString &data, TPushResult onResult)
{
    try {
        const QByteArray document
            = BuildFcmDocument(settings, deviceToken, title, body, data).toUtf8();
        if (document.isEmpty())
            return;
        // Everything the thread needs travels with it by value.
        const QString url = settings.SendUrl;
        const QByteArray auth = "key=" + settings.ServerKey.toUtf8();
        TPushLogging logging;
        logging.Location = QStringLiteral("CommonUnit.SendFcmMessage.Post");
        logging.PlainSuccessLine = true;
        logging.Secrets = {settings.ServerKey};
        StartPushPost([url, document, auth](
                          THttpClient &client) { return LegacyPost(client, url, document, auth); },
            std::move(logging), std::move(onResult));
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("CommonUnit.SendFcmMessage"), QString::fromUtf8(e.what()));
    }
}

void SendFcmMessage(const TFcmSettings &settings, const QString &deviceToken, const QString &title,
    const QString &body, const QString &data, THTTPResult onResult)
{
    // Stays empty when the caller gave no callback, so the posting thread skips the trip to the UI
    // thread. Failures are logged before this wrapper drops them.
    TPushResult onOutcome;
    if (onResult) {
        onOutcome = [onResult = std::move(onResult)](const TPushOutcome &outcome) {
            if (outcome.Success)
                onResult(outcome.Text, outcome.StatusCode);
        };
    }
    SendFcmMessageWithOutcome(settings, deviceToken, title, body, data, std::move(onOutcome));
}

int PendingPushPosts()
{
    return PostThreads().Pending();
}

// The same count as PendingPushPosts: posts of the other services are in it too.
int PendingFcmPosts()
{
    return PendingPushPosts();
}

void AbortPushPosts()
{
    PostThreads().AbortAll();
}

// Stops the posts of all services, not just FCM, since they share one set of threads.
void AbortFcmPosts()
{
    AbortPushPosts();
}

} // namespace tavrio
