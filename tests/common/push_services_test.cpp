// The push services (ntfy, a JSON webhook, FCM HTTP v1 and the legacy document through
// the same call) against stand-ins on loopback: what each receives, the FCM v1 JWT and
// token cache, and every failure logged with its status and error text, never a secret.

#include <gtest/gtest.h>

#include <optional>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/date_time.h"
#include "common/endpoints.h"
#include "common/fcm_v1_auth.h"
#include "common/globals.h"
#include "common/http_client.h"
#include "common/push_services.h"
#include "common/ui_thread.h"
#include "push_test_servers.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// 2024-05-01 03:00:00 UTC.
const TDateTime kNowUtc = EncodeDateTime(2024, 5, 1, 3, 0, 0);
constexpr qint64 kNowUnix = 1714532400;

const char kServerKey[] = "SECRET-SERVER-KEY";
const char kNtfyToken[] = "tk_ntfySECRET0123";
const char kWebhookPath[] = "/hooks/T000/B000/SECRETPATH";

// Texts no log line may hold.
const char *const kSecrets[] = {kServerKey, kNtfyToken, "SECRETPATH", "ya29.", "PRIVATE KEY"};

QJsonObject JsonOf(const std::string &body)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

TPushMessage Message(const QString &title = QStringLiteral("緊急地震速報 12:00:03"),
    const QString &body = QStringLiteral("M7.4 石川県能登地方 10km"),
    TPushKind kind = TPushKind::Warning)
{
    TPushMessage m;
    m.Title = title;
    m.Body = body;
    m.Kind = kind;
    return m;
}

class PushServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppClosing = false;
        ClearFcmAccessTokens();
        m_savedEndpoints = EndpointOverrides();
        m_savedHttp = CurrentHttpSettings();
        SetEndpointOverrides({{QStringLiteral("FcmV1Send"), m_fcm.SendBase()}});
        UseManualClockUtc(kNowUtc);
    }
    void TearDown() override
    {
        test::PumpUntil([] { return PendingPushPosts() == 0; });
        UseSystemClock();
        SetCurrentHttpSettings(m_savedHttp);
        SetEndpointOverrides(m_savedEndpoints);
        ClearFcmAccessTokens();
    }

    TPushSettings Settings(TPushService service) const
    {
        TPushSettings s;
        s.Service = static_cast<int>(service);
        s.Legacy.SendUrl = m_push.Url(QStringLiteral("/fcm/send"));
        s.Legacy.ServerKey = QString::fromLatin1(kServerKey);
        s.Legacy.PackageName = QStringLiteral("jp.example.tavrio");
        s.NtfyUrl = m_push.Url(QStringLiteral("/tavrio-eew"));
        s.NtfyToken = QString::fromLatin1(kNtfyToken);
        s.WebhookUrl = m_push.Url(QString::fromLatin1(kWebhookPath));
        s.FcmKeyFile = m_fcm.WriteKeyFile(m_folder.Path(), test::ServiceAccountKey().PrivatePem);
        s.Topic = QStringLiteral("TavrioEEW");
        return s;
    }

    // Sends and waits for the outcome, which must come on the UI thread.
    TPushOutcome SendAndWait(const TPushSettings &settings, const TPushMessage &message)
    {
        std::optional<TPushOutcome> got;
        bool onUiThread = false;
        SendPushMessage(settings, message, [&](const TPushOutcome &outcome) {
            got = outcome;
            onUiThread = IsUIThread();
        });
        EXPECT_TRUE(test::PumpUntil([&] { return got.has_value() && PendingPushPosts() == 0; }));
        EXPECT_TRUE(onUiThread);
        return got.value_or(TPushOutcome{});
    }

    QString Log(const char *name) const { return m_folder.LogText(QString::fromLatin1(name)); }

    test::TScopedAppFolder m_folder;
    test::TRecordingPushServer m_push;
    test::TFcmV1TestServer m_fcm;
    QMap<QString, QString> m_savedEndpoints;
    THttpSettings m_savedHttp;
};

TEST_F(PushServicesTest, NtfyGetsTheBodyWithTitlePriorityTagsAndToken)
{
    m_push.Answer(200, R"({"id":"abc","event":"message"})");
    struct KindCase {
        TPushKind kind;
        const char *priority;
        const char *tags;
    };
    const KindCase kinds[] = {
        {TPushKind::Warning, "5", "warning,rotating_light"},
        {TPushKind::Training, "3", "training"},
        {TPushKind::Test, "3", "test"},
    };
    for (const KindCase &c : kinds) {
        SCOPED_TRACE(c.tags);
        const TPushOutcome outcome = SendAndWait(Settings(TPushService::Ntfy),
            Message(QStringLiteral("緊急地震速報 12:00:03"), QStringLiteral("M7.4 石川県能登地方"),
                c.kind));
        EXPECT_TRUE(outcome.Success);
        EXPECT_EQ(outcome.StatusCode, 200);
        EXPECT_EQ(outcome.Service, QStringLiteral("ntfy"));
        EXPECT_EQ(outcome.Text, QStringLiteral(R"({"id":"abc","event":"message"})"));
        const test::TReceivedPost post = m_push.Posts().back();
        EXPECT_EQ(post.Path, "/tavrio-eew");
        EXPECT_EQ(QString::fromStdString(post.Body), QStringLiteral("M7.4 石川県能登地方"));
        EXPECT_EQ(
            test::DecodeHeaderWords(post.Header("Title")), QStringLiteral("緊急地震速報 12:00:03"));
        EXPECT_EQ(post.Header("Priority"), c.priority);
        EXPECT_EQ(post.Header("Tags"), c.tags);
        EXPECT_EQ(post.Header("Authorization"), std::string("Bearer ") + kNtfyToken);
        EXPECT_EQ(post.Header("Content-Type"), "text/plain; charset=utf-8");
    }
    // The token is optional.
    TPushSettings open = Settings(TPushService::Ntfy);
    open.NtfyToken.clear();
    EXPECT_TRUE(SendAndWait(open, Message()).Success);
    EXPECT_FALSE(m_push.Posts().back().Headers.count("Authorization"));

    EXPECT_EQ(Log("TavrioInfo.log").count(QStringLiteral("Notification: Success (ntfy, 200)")), 4);
    EXPECT_TRUE(Log("TavrioError.log").isEmpty());
}

TEST_F(PushServicesTest, NtfyHeadersCannotBeBrokenByTheirText)
{
    const std::pair<const char *, const char *> words[] = {
        {"EEW 12:00:03", "EEW 12:00:03"},
        {"緊急", "=?UTF-8?B?57eK5oCl?="},
        {"a=?b", "=?UTF-8?B?YT0/Yg==?="},
        {"A\r\nX-Injected: 1", "=?UTF-8?B?QQ0KWC1JbmplY3RlZDogMQ==?="},
    };
    for (const auto &[text, header] : words)
        EXPECT_EQ(NtfyHeaderText(QString::fromUtf8(text)), QByteArray(header)) << text;

    // A title with a line break arrives whole, as the title.
    SendAndWait(Settings(TPushService::Ntfy), Message(QStringLiteral("A\r\nX-Injected: 1")));
    const test::TReceivedPost post = m_push.Posts().back();
    EXPECT_FALSE(post.Headers.count("X-Injected"));
    EXPECT_EQ(test::DecodeHeaderWords(post.Header("Title")), QStringLiteral("A\r\nX-Injected: 1"));

    // A token with a line break is refused before anything is sent.
    TPushSettings s = Settings(TPushService::Ntfy);
    s.NtfyToken = QStringLiteral("tok\r\nX-Injected: 1");
    const int before = m_push.PostCount();
    const TPushOutcome outcome = SendAndWait(s, Message());
    EXPECT_FALSE(outcome.Success);
    EXPECT_EQ(outcome.StatusCode, 0);
    EXPECT_TRUE(outcome.Text.contains(QStringLiteral("NtfyToken"))) << outcome.Text.toStdString();
    EXPECT_EQ(m_push.PostCount(), before);
    EXPECT_TRUE(Log("TavrioError.log").contains(QStringLiteral("ntfy: no answer: NtfyToken")));
}

TEST_F(PushServicesTest, WebhookGetsTheTextForSlackAndDiscord)
{
    // Discord answers 204 without a body.
    m_push.Answer(204, "");
    const TPushOutcome outcome = SendAndWait(Settings(TPushService::Webhook),
        Message(QStringLiteral("緊急地震速報 12:00:03"), QStringLiteral("M7.4 \"能登\"")));
    EXPECT_TRUE(outcome.Success);
    EXPECT_EQ(outcome.StatusCode, 204);
    const test::TReceivedPost post = m_push.Posts().back();
    EXPECT_EQ(post.Path, kWebhookPath);
    EXPECT_EQ(post.Header("Content-Type"), "application/json; charset=utf-8");
    const QJsonObject body = JsonOf(post.Body);
    EXPECT_EQ(body.size(), 2);
    EXPECT_EQ(body.value(QStringLiteral("text")).toString(),
        QStringLiteral("緊急地震速報 12:00:03\nM7.4 \"能登\""));
    EXPECT_EQ(body.value(QStringLiteral("content")), body.value(QStringLiteral("text")));
    const QString info = Log("TavrioInfo.log");
    EXPECT_TRUE(info.contains(QStringLiteral("Notification: Success (Webhook, 204)")));
    EXPECT_FALSE(info.contains(QStringLiteral("SECRETPATH")));
}

TEST_F(PushServicesTest, FcmV1SignsAJwtTradesItForATokenAndKeepsIt)
{
    const TPushSettings settings = Settings(TPushService::FcmV1);
    TPushOutcome outcome = SendAndWait(settings, Message());
    EXPECT_TRUE(outcome.Success) << outcome.Text.toStdString();
    EXPECT_EQ(outcome.Service, QStringLiteral("FCM v1"));
    EXPECT_EQ(outcome.Text, QStringLiteral(R"({"name":"projects/tavrio-test/messages/1"})"));

    // The token endpoint verified the signature with the public half and the claims.
    ASSERT_EQ(m_fcm.VerifiedClaims().size(), 1u) << m_fcm.JwtRefusals().size();
    const QJsonObject claims = m_fcm.VerifiedClaims()[0];
    EXPECT_EQ(claims.value(QStringLiteral("iat")).toInteger(), kNowUnix);
    EXPECT_EQ(claims.value(QStringLiteral("exp")).toInteger(), kNowUnix + 3600);

    auto sends = m_fcm.Sends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].Path, "/v1/projects/tavrio-test/messages:send");
    EXPECT_EQ(sends[0].Header("Authorization"), "Bearer ya29.test-token-1");
    QJsonObject message = JsonOf(sends[0].Body).value(QStringLiteral("message")).toObject();
    EXPECT_EQ(message.value(QStringLiteral("topic")).toString(), QStringLiteral("TavrioEEW"));
    EXPECT_FALSE(message.contains(QStringLiteral("token")));
    EXPECT_EQ(message.value(QStringLiteral("notification")).toObject(),
        (QJsonObject{{QStringLiteral("title"), QStringLiteral("緊急地震速報 12:00:03")},
            {QStringLiteral("body"), QStringLiteral("M7.4 石川県能登地方 10km")}}));
    EXPECT_EQ(message.value(QStringLiteral("android")).toObject(),
        (QJsonObject{{QStringLiteral("priority"), QStringLiteral("high")}}));

    // Within the token's hour (less a minute) the token is reused; a device token
    // replaces the topic.
    AdvanceManualClock(3500);
    TPushMessage toDevice = Message();
    toDevice.DeviceToken = QStringLiteral("device-token-7");
    EXPECT_TRUE(SendAndWait(settings, toDevice).Success);
    EXPECT_EQ(m_fcm.TokenRequests(), 1);
    sends = m_fcm.Sends();
    message = JsonOf(sends.back().Body).value(QStringLiteral("message")).toObject();
    EXPECT_EQ(message.value(QStringLiteral("token")).toString(), QStringLiteral("device-token-7"));
    EXPECT_FALSE(message.contains(QStringLiteral("topic")));

    // Close to its end a new one is asked for.
    AdvanceManualClock(60);
    EXPECT_TRUE(SendAndWait(settings, Message()).Success);
    EXPECT_EQ(m_fcm.TokenRequests(), 2);
    EXPECT_EQ(m_fcm.Sends().back().Header("Authorization"), "Bearer ya29.test-token-2");
    EXPECT_EQ(m_fcm.VerifiedClaims()[1].value(QStringLiteral("iat")).toInteger(), kNowUnix + 3560);

    EXPECT_EQ(
        Log("TavrioInfo.log").count(QStringLiteral("Notification: Success (FCM v1, 200)")), 3);
    EXPECT_TRUE(Log("TavrioError.log").isEmpty());
}

TEST_F(PushServicesTest, FcmV1TokenRefusedBySendIsNotUsedAgain)
{
    const TPushSettings settings = Settings(TPushService::FcmV1);
    m_fcm.SetSendAnswer(401,
        R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})");
    EXPECT_EQ(SendAndWait(settings, Message()).StatusCode, 401);
    m_fcm.SetSendAnswer(0, "");
    EXPECT_TRUE(SendAndWait(settings, Message()).Success);
    EXPECT_EQ(m_fcm.TokenRequests(), 2);
}

TEST_F(PushServicesTest, FcmV1KeyOfAnotherAccountIsRefusedAtTheTokenEndpoint)
{
    TPushSettings settings = Settings(TPushService::FcmV1);
    settings.FcmKeyFile = m_fcm.WriteKeyFile(m_folder.Path(), test::StrangerKey().PrivatePem);
    const TPushOutcome outcome = SendAndWait(settings, Message());
    EXPECT_FALSE(outcome.Success);
    EXPECT_EQ(outcome.StatusCode, 400);
    EXPECT_EQ(outcome.Text, QStringLiteral("OAuth token: invalid_grant: bad signature"));
    EXPECT_EQ(m_fcm.JwtRefusals(), std::vector<std::string>{"bad signature"});
    EXPECT_TRUE(m_fcm.Sends().empty());
    const QString errors = Log("TavrioError.log");
    EXPECT_TRUE(errors.contains(QStringLiteral("CommonUnit.SendPushMessage.Post:FCM v1: HTTP 400: "
                                               "OAuth token: invalid_grant: bad signature")))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("PRIVATE KEY")));
}

TEST_F(PushServicesTest, UnusableKeyFilesAreReportedAndNothingIsSent)
{
    const QString folder = m_folder.Path();
    struct KeyCase {
        const char *name;
        QByteArray content; // empty: no file
        const char *reason;
    };
    const QJsonObject good = QJsonDocument::fromJson(
        test::ReadFile(m_fcm.WriteKeyFile(folder, test::ServiceAccountKey().PrivatePem)))
                                 .object();
    QJsonObject noEmail = good;
    noEmail.remove(QStringLiteral("client_email"));
    QJsonObject badPem = good;
    badPem.insert(QStringLiteral("private_key"),
        QStringLiteral("-----BEGIN PRIVATE KEY-----\nbm90IGEga2V5\n-----END PRIVATE KEY-----\n"));
    const KeyCase cases[] = {
        {"missing", QByteArray(), "cannot be read"},
        {"not_json", QByteArray("client_email=push@example"), "is not a JSON object"},
        {"no_email", QJsonDocument(noEmail).toJson(), "lacks client_email"},
        {"bad_pem", QJsonDocument(badPem).toJson(), "not an unencrypted PEM key"},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        test::TScopedAppFolder logs;
        TPushSettings settings = Settings(TPushService::FcmV1);
        settings.FcmKeyFile = logs.FilePath(QStringLiteral("key.json"));
        if (!c.content.isEmpty())
            test::WriteFile(settings.FcmKeyFile, c.content);
        const TPushOutcome outcome = SendAndWait(settings, Message());
        EXPECT_FALSE(outcome.Success);
        EXPECT_EQ(outcome.StatusCode, 0);
        EXPECT_TRUE(outcome.Text.contains(QString::fromLatin1(c.reason)))
            << outcome.Text.toStdString();
        const QString errors = logs.LogText(QStringLiteral("TavrioError.log"));
        EXPECT_TRUE(errors.contains(QStringLiteral("FCM v1: no answer: ")));
        EXPECT_FALSE(errors.contains(QStringLiteral("bm90IGEga2V5")));
    }
    EXPECT_EQ(m_fcm.TokenRequests(), 0);
}

struct FailureCase {
    const char *name;
    TPushService service;
    int status; // 0: the service never answers
    const char *answer;
    const char *errorText;
};

const FailureCase kFailures[] = {
    {"ntfy_401", TPushService::Ntfy, 401,
        R"({"code":40101,"http":401,"error":"unauthorized","link":"https://ntfy.sh/docs/publish/#authentication"})",
        "unauthorized"},
    {"ntfy_404", TPushService::Ntfy, 404, R"({"code":40401,"http":404,"error":"page not found"})",
        "page not found"},
    {"ntfy_500", TPushService::Ntfy, 500, "Internal Server Error\n", "Internal Server Error"},
    {"ntfy_time_out", TPushService::Ntfy, 0, "", "no response within 400 ms"},
    {"webhook_401", TPushService::Webhook, 401, "invalid_token", "invalid_token"},
    {"webhook_404", TPushService::Webhook, 404, R"({"message": "Unknown Webhook", "code": 10015})",
        "Unknown Webhook"},
    {"webhook_500", TPushService::Webhook, 500, "<html><body>\n<h1>oops</h1>\n</body></html>",
        "<html><body> <h1>oops</h1> </body></html>"},
    {"webhook_time_out", TPushService::Webhook, 0, "", "no response within 400 ms"},
    {"fcm_v1_401", TPushService::FcmV1, 401,
        R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})",
        "UNAUTHENTICATED: Request had invalid authentication credentials."},
    {"fcm_v1_404", TPushService::FcmV1, 404,
        R"({"error":{"code":404,"message":"Requested entity was not found.","status":"NOT_FOUND"}})",
        "NOT_FOUND: Requested entity was not found."},
    {"fcm_v1_500", TPushService::FcmV1, 500,
        R"({"error":{"code":500,"message":"Internal error encountered.","status":"INTERNAL"}})",
        "INTERNAL: Internal error encountered."},
    {"fcm_v1_time_out", TPushService::FcmV1, 0, "", "no response within 400 ms"},
    {"legacy_401", TPushService::LegacyFcm, 401,
        "<HTML>\n<HEAD>\n<TITLE>The request was missing an Authentication "
        "Key.</TITLE>\n</HEAD>\n</HTML>",
        "<HTML> <HEAD> <TITLE>The request was missing an Authentication Key.</TITLE> </HEAD> "
        "</HTML>"},
    {"legacy_404", TPushService::LegacyFcm, 404, "Not Found", "Not Found"},
    {"legacy_500", TPushService::LegacyFcm, 500, R"({"error":"InternalServerError"})",
        "InternalServerError"},
    {"legacy_time_out", TPushService::LegacyFcm, 0, "", "no response within 400 ms"},
};

TEST_F(PushServicesTest, EveryFailureIsLoggedWithStatusAndErrorTextNeverTheSecret)
{
    THttpSettings quick = m_savedHttp;
    quick.TimeOut = 400;
    SetCurrentHttpSettings(quick);
    for (const FailureCase &c : kFailures) {
        SCOPED_TRACE(c.name);
        test::TScopedAppFolder logs;
        const bool fcmV1 = c.service == TPushService::FcmV1;
        m_push.HoldAnswers(c.status == 0 && !fcmV1);
        m_push.Answer(c.status, c.answer);
        m_fcm.HoldSends(c.status == 0 && fcmV1);
        m_fcm.SetSendAnswer(c.status, c.answer);

        const TPushOutcome outcome = SendAndWait(Settings(c.service), Message());
        EXPECT_FALSE(outcome.Success);
        EXPECT_EQ(outcome.StatusCode, c.status);
        EXPECT_EQ(outcome.Text, QString::fromUtf8(c.errorText));

        const QString service = PushServiceName(static_cast<int>(c.service));
        const QString location = c.service == TPushService::LegacyFcm
            ? QStringLiteral("CommonUnit.SendFcmMessage.Post:")
            : QStringLiteral("CommonUnit.SendPushMessage.Post:");
        const QString status = c.status == 0 ? QStringLiteral(": no answer: ")
                                             : QStringLiteral(": HTTP %1: ").arg(c.status);
        const QString errors = logs.LogText(QStringLiteral("TavrioError.log"));
        EXPECT_TRUE(errors.contains(location + service + status + QString::fromUtf8(c.errorText)))
            << errors.toStdString();
        EXPECT_EQ(errors.count(u'\n'), 1) << "one line per outcome";
        for (const char *secret : kSecrets)
            EXPECT_FALSE(errors.contains(QString::fromLatin1(secret))) << secret;
        EXPECT_TRUE(logs.LogText(QStringLiteral("TavrioInfo.log")).isEmpty());
    }
}

TEST_F(PushServicesTest, ATitleStartingWithABraceArrivesAsText)
{
    const QString title = QStringLiteral(R"({"priority":"low"},"to":"x")");
    const QString body = QStringLiteral(R"({"Data":1})");
    for (const TPushService service :
        {TPushService::LegacyFcm, TPushService::Ntfy, TPushService::Webhook, TPushService::FcmV1}) {
        const QString name = PushServiceName(static_cast<int>(service));
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(SendAndWait(Settings(service), Message(title, body)).Success);
        switch (service) {
        case TPushService::LegacyFcm: {
            const QJsonObject doc = JsonOf(m_push.Posts().back().Body);
            EXPECT_EQ(doc.value(QStringLiteral("priority")).toString(), QStringLiteral("high"));
            EXPECT_FALSE(doc.contains(QStringLiteral("to")));
            EXPECT_FALSE(doc.contains(QStringLiteral("Data")));
            EXPECT_EQ(doc.value(QStringLiteral("notification"))[QStringLiteral("title")].toString(),
                title);
            EXPECT_EQ(
                doc.value(QStringLiteral("notification"))[QStringLiteral("body")].toString(), body);
            break;
        }
        case TPushService::Ntfy:
            EXPECT_EQ(test::DecodeHeaderWords(m_push.Posts().back().Header("Title")), title);
            EXPECT_EQ(QString::fromStdString(m_push.Posts().back().Body), body);
            break;
        case TPushService::Webhook:
            EXPECT_EQ(JsonOf(m_push.Posts().back().Body).value(QStringLiteral("text")).toString(),
                title + u'\n' + body);
            break;
        case TPushService::FcmV1: {
            const QJsonObject note
                = JsonOf(m_fcm.Sends().back().Body)
                      .value(QStringLiteral("message"))[QStringLiteral("notification")]
                      .toObject();
            EXPECT_EQ(note.value(QStringLiteral("title")).toString(), title);
            EXPECT_EQ(note.value(QStringLiteral("body")).toString(), body);
            break;
        }
        }
    }
}

TEST_F(PushServicesTest, WithoutItsSettingAServiceSendsNothing)
{
    struct MissingCase {
        TPushService service;
        QString TPushSettings::*field;
        const char *setting;
    };
    const MissingCase cases[] = {
        {TPushService::Ntfy, &TPushSettings::NtfyUrl, "NtfyUrl"},
        {TPushService::Webhook, &TPushSettings::WebhookUrl, "WebhookUrl"},
        {TPushService::FcmV1, &TPushSettings::FcmKeyFile, "FcmKeyFile"},
    };
    int calls = 0;
    for (const MissingCase &c : cases) {
        TPushSettings s = Settings(c.service);
        EXPECT_TRUE(MissingPushSetting(s).isEmpty());
        s.*c.field = QStringLiteral("  ");
        EXPECT_EQ(MissingPushSetting(s), QString::fromLatin1(c.setting));
        SendPushMessage(s, Message(), [&](const TPushOutcome &) { ++calls; });
    }
    TPushSettings legacy = Settings(TPushService::LegacyFcm);
    legacy.Legacy.ServerKey.clear();
    EXPECT_EQ(MissingPushSetting(legacy), QStringLiteral("ServerKey"));
    SendPushMessage(legacy, Message(), [&](const TPushOutcome &) { ++calls; });
    TPushSettings unknown = Settings(TPushService::Ntfy);
    unknown.Service = 7;
    EXPECT_EQ(MissingPushSetting(unknown), QStringLiteral("PushService"));

    EXPECT_EQ(PendingPushPosts(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(m_push.PostCount(), 0);
    EXPECT_EQ(m_fcm.TokenRequests(), 0);
    EXPECT_TRUE(Log("TavrioError.log").isEmpty());
}

TEST_F(PushServicesTest, AnOversizedAnswerIsAFailureNotAMemoryGrab)
{
    m_push.Answer(200, std::string(1024 * 1024, 'x'));
    const TPushOutcome outcome = SendAndWait(Settings(TPushService::Webhook), Message());
    EXPECT_FALSE(outcome.Success);
    EXPECT_EQ(outcome.StatusCode, 0);
    EXPECT_TRUE(outcome.Text.contains(QStringLiteral("65536"))) << outcome.Text.toStdString();
}

TEST(ServiceErrorText, TakesTheServicesMessageOnOneShortLine)
{
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"error":"invalid_grant","error_description":"Invalid JWT Signature."})",
            QStringLiteral("invalid_grant: Invalid JWT Signature.")},
        {R"({"error":{"code":403,"message":"SenderId mismatch","status":"PERMISSION_DENIED"}})",
            QStringLiteral("PERMISSION_DENIED: SenderId mismatch")},
        {R"({"message":"Invalid Webhook Token","code":50027})",
            QStringLiteral("Invalid Webhook Token")},
        {"no_text\r\n  at all", QStringLiteral("no_text at all")},
        {QByteArray(), QString()},
    };
    for (const auto &[body, text] : cases)
        EXPECT_EQ(ServiceErrorText(body), text) << body.toStdString();
    const QString page = ServiceErrorText(QByteArray(10000, 'h'));
    EXPECT_LE(page.size(), 301);
    EXPECT_TRUE(page.endsWith(QStringLiteral("…")));
}

} // namespace
