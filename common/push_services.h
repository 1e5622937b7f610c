#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "common/push_sender.h"

// The push services the Notification section offers: the legacy FCM document (for
// relays that still take it), an ntfy topic, a JSON webhook and FCM HTTP v1. One call
// sends a message through the chosen one on a posting thread (common/push_sender.h).
namespace tavrio {

// The Notification section's PushService values.
enum class TPushService { LegacyFcm = 0, Ntfy = 1, Webhook = 2, FcmV1 = 3 };

// What a message is, for the services that can show it (ntfy's priority and tags).
enum class TPushKind { Warning, Training, Test };

// The Notification settings of one message, taken on the UI thread.
struct TPushSettings {
    int Service = 0; // a TPushService value
    TFcmSettings Legacy;
    QString NtfyUrl;
    QString NtfyToken; // optional
    QString WebhookUrl;
    QString FcmKeyFile;
    QString Topic; // FCM v1's topic
};

// Fills the settings from the Notification section. A template, so that this floor does
// not include the settings it stands below; any class with the section's readers does.
template <typename TSection> TPushSettings PushSettingsFromSection(const TSection &n)
{
    TPushSettings s;
    s.Service = n.PushService();
    s.Legacy.SendUrl = n.SendUrl();
    s.Legacy.ServerKey = n.ServerKey();
    s.Legacy.PackageName = n.PackageName();
    s.Legacy.Priority = n.Priority();
    s.Legacy.TimeToLive = n.TimeToLive();
    s.Legacy.Sound = n.Sound();
    s.Legacy.Badge = n.Badge();
    s.NtfyUrl = n.NtfyUrl();
    s.NtfyToken = n.NtfyToken();
    s.WebhookUrl = n.WebhookUrl();
    s.FcmKeyFile = n.FcmKeyFile();
    s.Topic = n.Topic();
    return s;
}

struct TPushMessage {
    QString Title;
    QString Body;
    QString DeviceToken; // empty: the topic (legacy: "TavrioEEW"; FCM v1: Topic)
    TPushKind Kind = TPushKind::Warning;
};

// "FCM", "ntfy", "Webhook", "FCM v1"; empty for an unknown service.
QString PushServiceName(int service);

// The setting the chosen service needs and lacks ("ServerKey", "NtfyUrl", "WebhookUrl",
// "FcmKeyFile"; "PushService" for an unknown service); empty when it can send.
QString MissingPushSetting(const TPushSettings &settings);

// One HTTP request of a service (exposed for tests).
struct TPushRequest {
    QString Url;
    QByteArray Body;
    QByteArray ContentType;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QString Error; // the request cannot be made; nothing is sent
};

// A header value ntfy reads back as the text: printable ASCII as it is, anything else
// as an RFC 2047 encoded word ("=?UTF-8?B?...?="), so no byte outside ASCII and no line
// break ever reaches the header.
QByteArray NtfyHeaderText(const QString &text);

// The ntfy post: the body as text to the topic URL, with Title, Priority ("5" for a
// warning, "3" for a drill or a test), Tags and, when a token is set, "Authorization:
// Bearer <token>".
TPushRequest BuildNtfyRequest(const TPushSettings &settings, const TPushMessage &message);
// The webhook post: {"text": title LF body, "content": the same} (Slack reads "text",
// Discord "content").
TPushRequest BuildWebhookRequest(const TPushSettings &settings, const TPushMessage &message);
// The FCM v1 message: {"message": {"topic" or "token", "notification": {"title",
// "body"}, "android": {"priority": "high"}}}.
QByteArray BuildFcmV1Document(
    const QString &topic, const QString &deviceToken, const QString &title, const QString &body);

// Sends the message through the chosen service on a posting thread and returns at once.
// Nothing is sent while MissingPushSetting names a setting. Every outcome is logged
// (never with the key, a token or the webhook address) and handed to `onResult` on the
// UI thread.
void SendPushMessage(
    const TPushSettings &settings, const TPushMessage &message, TPushResult onResult);

} // namespace tavrio
