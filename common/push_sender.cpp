#include "common/push_sender.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include <QJsonValue>
#include <QJsonDocument>
#include <QJsonArray>

#include "common/globals.h"
#include "common/http_client.h"
#include "common/log.h"
#include "common/ui_thread.h"

namespace tavrio {

namespace {

// The topic every desktop sender addresses.
const QString kTopicName = QStringLiteral("TavrioEEW");

std::atomic<int> g_pendingPosts{0};
// Set at shut-down: a post in flight ends at once.
std::atomic<bool> g_abortPosts{false};

QString JsonString(const QString &text)
{
    // A one-element array is the shortest way to Qt's escaping of a lone string.
    const QByteArray doc = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(doc.mid(1, doc.size() - 2));
}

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

} // namespace

void TParams::Add(const QString &name, const QString &value)
{
    FParams.emplace_back(JsonString(name), value.startsWith(u'{') ? value : JsonString(value));
}

void TParams::Add(const QString &name, int value)
{
    FParams.emplace_back(JsonString(name), QString::number(value));
}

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
    notification.Add(QStringLiteral("badge"), QString::number(settings.Badge));
    notification.Add(QStringLiteral("title"), title);
    notification.Add(QStringLiteral("body"), body);

    TParams message;
    if (deviceToken.isEmpty())
        message.Add(
            QStringLiteral("condition"), u'\'' + kTopicName + QStringLiteral("' in topics"));
    else
        message.Add(QStringLiteral("to"), deviceToken);
    message.Add(QStringLiteral("priority"), PriorityText(settings.Priority));
    message.Add(QStringLiteral("restricted_package_name"), settings.PackageName);
    message.Add(QStringLiteral("time_to_live"), settings.TimeToLive);
    message.Add(QStringLiteral("notification"), notification.ToJson());
    if (!data.isEmpty())
        message.Add(QStringLiteral("Data"), data);
    return message.ToJson();
}

void SendFcmMessage(const TFcmSettings &settings, const QString &deviceToken, const QString &title,
    const QString &body, const QString &data, THTTPResult onResult)
{
    try {
        const QByteArray document
            = BuildFcmDocument(settings, deviceToken, title, body, data).toUtf8();
        if (document.isEmpty())
            return;
        // Everything the thread needs travels with it by value; it is never joined.
        const QString url = settings.SendUrl;
        const QByteArray auth = "key=" + settings.ServerKey.toUtf8();
        ++g_pendingPosts;
        std::thread([document, url, auth, onResult = std::move(onResult)] {
            try {
                auto client = CreateHTTPClient();
                client->SetAbortFlag(&g_abortPosts);
                const THttpResponse answer
                    = client->Post(url, document, QByteArrayLiteral("application/json"),
                        {{QByteArrayLiteral("Authorization"), auth}});
                if (!answer.Completed) {
                    AddErrorLog(QStringLiteral("CommonUnit.SendFcmMessage.Post"), answer.Error);
                } else if (answer.StatusCode == 200 && onResult) {
                    const QString text
                        = SplitLines(QString::fromUtf8(answer.Body)).join(QStringLiteral("\r\n"));
                    const int status = answer.StatusCode;
                    RunOnUIThreadAndWait([&] { onResult(text, status); }, &g_abortPosts);
                }
            } catch (const std::exception &e) {
                AddErrorLog(
                    QStringLiteral("CommonUnit.SendFcmMessage.Post"), QString::fromUtf8(e.what()));
            }
            --g_pendingPosts;
        }).detach();
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("CommonUnit.SendFcmMessage"), QString::fromUtf8(e.what()));
    }
}

int PendingFcmPosts()
{
    return g_pendingPosts.load();
}

void AbortFcmPosts()
{
    g_abortPosts.store(true);
    // The transfers end at their next progress check; give them a moment to unwind.
    for (int i = 0; i < 200 && g_pendingPosts.load() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace tavrio
