#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>
#include <openssl/evp.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "local_servers.h"

// Stand-ins for the push services on loopback: ntfy and webhooks (a server that keeps
// every post), and FCM HTTP v1 (a token endpoint that verifies the JWT with the public
// half of a key made at test time, and a send endpoint that takes only the tokens it
// issued).
namespace tavrio::test {

// An RSA key pair made with OpenSSL when first asked for; no key is kept in the tree.
struct TTestRsaKey {
    QByteArray PrivatePem; // PKCS #8, as service-account key files hold it
    std::shared_ptr<EVP_PKEY> Key;
};
const TTestRsaKey &ServiceAccountKey();
// A second pair, for a key file whose signature the service must refuse.
const TTestRsaKey &StrangerKey();

struct TReceivedPost {
    std::string Path;
    httplib::Headers Headers;
    std::string Body;
    std::string Header(const char *name) const;
};

// Keeps every POST and answers with the status and body the test sets (200 "{}" at
// first). With HoldAnswers it answers nothing until the server stops, like a service
// that never answers.
class TRecordingPushServer {
public:
    TRecordingPushServer();
    ~TRecordingPushServer();
    TRecordingPushServer(const TRecordingPushServer &) = delete;
    TRecordingPushServer &operator=(const TRecordingPushServer &) = delete;

    void Answer(int status, std::string body);
    void HoldAnswers(bool hold);
    QString Url(const QString &path) const { return m_http.Url(path); }
    std::vector<TReceivedPost> Posts() const;
    int PostCount() const;

private:
    mutable std::mutex m_mutex;
    int m_status = 200;
    std::string m_body = "{}";
    bool m_hold = false;
    std::vector<TReceivedPost> m_posts;
    TLocalHttpServer m_http; // last: its handler uses the members above
};

// FCM HTTP v1 on loopback: "/token" (the OAuth token endpoint) and
// "/v1/projects/<project>/messages:send".
class TFcmV1TestServer {
public:
    static constexpr char kClientEmail[] = "push@tavrio-test.iam.gserviceaccount.com";
    static constexpr char kProjectId[] = "tavrio-test";

    TFcmV1TestServer();
    ~TFcmV1TestServer();
    TFcmV1TestServer(const TFcmV1TestServer &) = delete;
    TFcmV1TestServer &operator=(const TFcmV1TestServer &) = delete;

    QString TokenUrl() const { return m_http.Url(QStringLiteral("/token")); }
    // The FcmV1Send endpoint's value for this server.
    QString SendBase() const { return m_http.Url(QString()); }
    // Writes a service-account key file pointing at this server's token endpoint, with
    // the given private key; returns its path.
    QString WriteKeyFile(const QString &folder, const QByteArray &privatePem) const;

    // A forced answer of the token endpoint (status 0: verify and issue, the default).
    void SetTokenAnswer(int status, std::string body);
    // A forced answer of the send endpoint to an authorised call (status 0: accept).
    void SetSendAnswer(int status, std::string body);
    void HoldSends(bool hold);
    // Tokens issued from now on last this long.
    void SetExpiresIn(int seconds);

    int TokenRequests() const;
    // The claims of every JWT whose signature and claims passed, in order.
    std::vector<QJsonObject> VerifiedClaims() const;
    // Why each refused JWT was refused.
    std::vector<std::string> JwtRefusals() const;
    std::vector<TReceivedPost> Sends() const;
    std::vector<std::string> IssuedTokens() const;

private:
    void HandleToken(const httplib::Request &req, httplib::Response &res);
    void HandleSend(const httplib::Request &req, httplib::Response &res);
    // Empty when the JWT holds; else why not. Fills `claims` when it holds.
    std::string Verify(const std::string &jwt, QJsonObject &claims) const;

    mutable std::mutex m_mutex;
    int m_tokenStatus = 0;
    std::string m_tokenBody;
    int m_sendStatus = 0;
    std::string m_sendBody;
    bool m_holdSends = false;
    int m_expiresIn = 3599;
    int m_tokenRequests = 0;
    std::vector<QJsonObject> m_claims;
    std::vector<std::string> m_refusals;
    std::vector<TReceivedPost> m_sends;
    std::vector<std::string> m_issued;
    TLocalHttpServer m_http; // last: its handlers use the members above
};

// RFC 2047 encoded words ("=?UTF-8?B?...?=") decoded, as ntfy reads its headers; other
// text as it is.
QString DecodeHeaderWords(const std::string &value);

} // namespace tavrio::test
