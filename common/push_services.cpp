/*
 * Turns one message into the HTTP request of the chosen push service and hands the sending to
 * StartPushPost. SendPushMessage first checks that the service has its needed setting, then
 * branches: the legacy service goes to the older sender, ntfy and webhook requests are built on
 * the calling thread, and FCM v1 is left to the posting thread, because reading the key file and
 * fetching the access token take time. Whatever is read from the settings is copied into the work
 * function, so the posting thread never touches them. Problems found while building a request
 * travel as an outcome and are logged like a failed post.
 */
#include "common/push_services.h"

#include <exception>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "common/endpoints.h"
#include "common/fcm_v1_auth.h"
#include "common/globals.h"
#include "common/http_client.h"
#include "common/log.h"

namespace tavrio {

namespace {

const QString kNtfyName = QStringLiteral("ntfy");
const QString kWebhookName = QStringLiteral("Webhook");
const QString kFcmV1Name = QStringLiteral("FCM v1");

// libcurl sends header lines as given: a line break in a value would start a header of
// its own, and bytes outside ASCII mean different things to different servers.
bool IsHeaderSafe(const QByteArray &value)
{
    // Bytes from 0x80 up are refused whether char is signed (negative, so below 0x20) or unsigned
    // (above 0x7e). Tabs are refused too, and an empty value passes.
    for (const char c : value) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

bool IsSuccess(int status)
{
    // Chat webhooks answer 204 without a body.
    return status >= 200 && status < 300;
}

// Used for ntfy, webhook and FCM v1. The status stays 0 when the transfer did not complete; any
// status from 200 to 299 is a success, unlike the legacy post, which wants exactly 200.
TPushOutcome Post(THttpClient &client, const QString &service, const TPushRequest &request)
{
    TPushOutcome outcome;
    outcome.Service = service;
    const THttpResponse answer
        = client.Post(request.Url, request.Body, request.ContentType, request.Headers);
    if (!answer.Completed) {
        outcome.Text = answer.Error;
        return outcome;
    }
    outcome.StatusCode = answer.StatusCode;
    outcome.Success = IsSuccess(answer.StatusCode);
    outcome.Text = outcome.Success
        ? SplitLines(QString::fromUtf8(answer.Body)).join(QStringLiteral("\r\n"))
        : ServiceErrorText(answer.Body);
    return outcome;
}

QByteArray NtfyPriority(TPushKind kind)
{
    // ntfy: 5 "urgent" (a long vibration burst and a pop-over), 3 "default".
    return kind == TPushKind::Warning ? QByteArrayLiteral("5") : QByteArrayLiteral("3");
}

QByteArray NtfyTags(TPushKind kind)
{
    // Tags that name an emoji are shown as that emoji before the title.
    switch (kind) {
    case TPushKind::Warning:
        return QByteArrayLiteral("warning,rotating_light");
    case TPushKind::Training:
        return QByteArrayLiteral("training");
    case TPushKind::Test:
        return QByteArrayLiteral("test");
    }
    return {};
}

// Trailing slashes go first so that the path has no double slash: "base//" with the project "a b"
// becomes "base/v1/projects/a%20b/messages:send".
QString FcmV1SendUrl(QString base, const QString &projectId)
{
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/v1/projects/")
        + QString::fromLatin1(QUrl::toPercentEncoding(projectId))
        + QStringLiteral("/messages:send");
}

// Runs on the posting thread: the key file, the access token, the send.
TPushOutcome FcmV1Post(THttpClient &client, const QString &keyFile, const QString &sendBase,
    const QString &topic, const TPushMessage &message)
{
    TPushOutcome outcome;
    outcome.Service = kFcmV1Name;
    const TServiceAccount account = ReadServiceAccount(keyFile);
    if (!account.Error.isEmpty()) {
        outcome.Text = account.Error;
        return outcome;
    }
    const TAccessToken token = FcmAccessToken(client, account);
    // Passes on the status of the token request, so the log can read "FCM v1: HTTP 400: OAuth
    // token: ..." although no message was posted.
    if (token.Token.isEmpty()) {
        outcome.StatusCode = token.StatusCode;
        outcome.Text = QStringLiteral("OAuth token: ") + token.Error;
        return outcome;
    }
    // The token is about to become a header line, so it has to pass the same test as a typed one.
    // Forgetting it makes the next message ask for another instead of meeting the same one again.
    if (!IsHeaderSafe(token.Token)) {
        ForgetFcmAccessToken(account);
        outcome.Text = QStringLiteral("OAuth token: the access token is not header text");
        return outcome;
    }
    TPushRequest request;
    request.Url = FcmV1SendUrl(sendBase, account.ProjectId);
    request.Body = BuildFcmV1Document(topic, message.DeviceToken, message.Title, message.Body);
    request.ContentType = QByteArrayLiteral("application/json; charset=utf-8");
    request.Headers = {{QByteArrayLiteral("Authorization"), "Bearer " + token.Token}};
    outcome = Post(client, kFcmV1Name, request);
    // A revoked or expired token: the next message asks for a new one.
    if (outcome.StatusCode == 401)
        ForgetFcmAccessToken(account);
    // The token is first known on this thread, after the list of secrets was filled, so
    // StartPushPost cannot mask it and it has to be done here.
    outcome.Text.replace(QString::fromLatin1(token.Token), QStringLiteral("***"));
    return outcome;
}

// "key.json" becomes the file of that name in AppFolder; an absolute path is only trimmed.
// SendPushMessage calls this before the thread starts, so AppFolder is read on the calling thread.
QString ResolvedKeyFile(const QString &path)
{
    const QString trimmed = path.trimmed();
    // A relative name is taken from the program folder, where the ini lives.
    if (QDir::isRelativePath(trimmed) && !AppFolder.isEmpty())
        return QDir(AppFolder).absoluteFilePath(trimmed);
    return trimmed;
}

} // namespace

QString PushServiceName(int service)
{
    // The number comes from the settings and may match no enumerator. The cast is still valid, no
    // case is taken, and the function ends at the empty result.
    switch (static_cast<TPushService>(service)) {
    case TPushService::LegacyFcm:
        return QStringLiteral("FCM");
    case TPushService::Ntfy:
        return kNtfyName;
    case TPushService::Webhook:
        return kWebhookName;
    case TPushService::FcmV1:
        return kFcmV1Name;
    }
    return {};
}

QString MissingPushSetting(const TPushSettings &settings)
{
    // A value of nothing but spaces counts as missing, in line with the trimming done when the
    // requests are built.
    const auto missing = [](const QString &value, const char *name) {
        return value.trimmed().isEmpty() ? QString::fromLatin1(name) : QString();
    };
    switch (static_cast<TPushService>(settings.Service)) {
    case TPushService::LegacyFcm:
        return missing(settings.Legacy.ServerKey, "ServerKey");
    case TPushService::Ntfy:
        return missing(settings.NtfyUrl, "NtfyUrl");
    case TPushService::Webhook:
        return missing(settings.WebhookUrl, "WebhookUrl");
    case TPushService::FcmV1:
        return missing(settings.FcmKeyFile, "FcmKeyFile");
    }
    return QStringLiteral("PushService");
}

QByteArray NtfyHeaderText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // "=?" in plain text would be read as the start of an encoded word.
    if (IsHeaderSafe(utf8) && !utf8.contains("=?"))
        return utf8;
    // The text "é" is the bytes C3 A9 and gives =?UTF-8?B?w6k=?=. Base64 uses only letters,
    // digits, "+", "/" and "=", so the result passes IsHeaderSafe whatever the text was.
    return "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

TPushRequest BuildNtfyRequest(const TPushSettings &settings, const TPushMessage &message)
{
    TPushRequest request;
    request.Url = settings.NtfyUrl.trimmed();
    request.Body = message.Body.toUtf8();
    request.ContentType = QByteArrayLiteral("text/plain; charset=utf-8");
    request.Headers = {
        {QByteArrayLiteral("Title"), NtfyHeaderText(message.Title)},
        {QByteArrayLiteral("Priority"), NtfyPriority(message.Kind)},
        {QByteArrayLiteral("Tags"), NtfyTags(message.Kind)},
    };
    const QByteArray token = settings.NtfyToken.trimmed().toUtf8();
    if (!token.isEmpty()) {
        // A token that fails the test is left out of the headers, and Error tells
        // SendPushMessage's work function not to post at all.
        if (!IsHeaderSafe(token))
            request.Error = QStringLiteral("NtfyToken holds characters a header cannot carry");
        else
            request.Headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token});
    }
    return request;
}

TPushRequest BuildWebhookRequest(const TPushSettings &settings, const TPushMessage &message)
{
    TPushRequest request;
    request.Url = settings.WebhookUrl.trimmed();
    const QString text = message.Title + u'\n' + message.Body;
    const QJsonObject body{{QStringLiteral("text"), text}, {QStringLiteral("content"), text}};
    request.Body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.ContentType = QByteArrayLiteral("application/json; charset=utf-8");
    return request;
}

QByteArray BuildFcmV1Document(
    const QString &topic, const QString &deviceToken, const QString &title, const QString &body)
{
    QJsonObject message;
    // Topic and token exclude each other: with a device token the topic is ignored.
    if (deviceToken.isEmpty())
        message.insert(QStringLiteral("topic"), topic);
    else
        message.insert(QStringLiteral("token"), deviceToken);
    message.insert(QStringLiteral("notification"),
        QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}});
    message.insert(QStringLiteral("android"),
        QJsonObject{{QStringLiteral("priority"), QStringLiteral("high")}});
    return QJsonDocument(QJsonObject{{QStringLiteral("message"), message}})
        .toJson(QJsonDocument::Compact);
}

void SendPushMessage(
    const TPushSettings &settings, const TPushMessage &message, TPushResult onResult)
{
    try {
        // Ends without a log line or a callback, so a caller that wants to tell the user has to
        // ask MissingPushSetting itself.
        if (!MissingPushSetting(settings).isEmpty())
            return;
        const auto service = static_cast<TPushService>(settings.Service);
        // Goes out with empty data, so BuildFcmDocument writes no "Data" member; logging and
        // masking of the server key are set up over there.
        if (service == TPushService::LegacyFcm) {
            SendFcmMessageWithOutcome(settings.Legacy, message.DeviceToken, message.Title,
                message.Body, QString(), std::move(onResult));
            return;
        }
        TPushLogging logging;
        logging.Location = QStringLiteral("CommonUnit.SendPushMessage.Post");
        TPushWork work;
        if (service == TPushService::FcmV1) {
            // The captures are evaluated now, on the calling thread; only the key file's content
            // is read later, by FcmV1Post.
            work = [keyFile = ResolvedKeyFile(settings.FcmKeyFile),
                       base = Endpoint(QStringLiteral("FcmV1Send")),
                       topic = settings.Topic.trimmed(), message](THttpClient &client) {
                return FcmV1Post(client, keyFile, base, topic, message);
            };
        } else {
            const bool ntfy = service == TPushService::Ntfy;
            const TPushRequest request = ntfy ? BuildNtfyRequest(settings, message)
                                              : BuildWebhookRequest(settings, message);
            const QString name = ntfy ? kNtfyName : kWebhookName;
            // Redacted works through the list in order, so the full address must stand before its
            // path. The other way round, the path would be masked first, the full address would no
            // longer match and its host would stay readable.
            if (ntfy) {
                logging.Secrets << settings.NtfyToken.trimmed();
            } else {
                // The address of a webhook is its password.
                logging.Secrets << request.Url << QUrl(request.Url).path();
            }
            work = [request, name](THttpClient &client) {
                // Checked on the posting thread so that a refused request takes the usual way
                // through the log and the callback, with status 0.
                if (!request.Error.isEmpty()) {
                    TPushOutcome refused;
                    refused.Service = name;
                    refused.Text = request.Error;
                    return refused;
                }
                return Post(client, name, request);
            };
        }
        // A webhook address with no path of its own yields "/", and masking that would replace
        // every slash in the logged text.
        logging.Secrets.removeAll(QStringLiteral("/"));
        logging.Secrets.removeAll(QString());
        StartPushPost(std::move(work), std::move(logging), std::move(onResult));
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("CommonUnit.SendPushMessage"), QString::fromUtf8(e.what()));
    }
}

} // namespace tavrio
