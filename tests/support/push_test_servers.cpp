/*
 * Plays the receiving end of push messages for tests, recording posts and returning answers that
 * the test can change while it runs. One server accepts a post on any path; the other first
 * exchanges a signed JWT for an access token and then accepts sends that carry a token it issued.
 * Handlers run on server threads, so they share the recorded lists and answer settings with the
 * test under a mutex, and the accessors return copies. Long holds happen after the mutex is
 * released. The RSA keys are made at run time, and Verify checks signatures against the service
 * account key.
 */
#include "push_test_servers.h"

#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <QJsonDocument>
#include <QUrlQuery>

#include "common/fcm_v1_auth.h"
#include "test_support.h"

namespace tavrio::test {

namespace {

TTestRsaKey MakeKey()
{
    // Ownership passes to key.Key just below, so a later throw still frees the key.
    EVP_PKEY *raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048});
    if (!raw)
        throw std::runtime_error("OpenSSL could not make an RSA test key");
    TTestRsaKey key;
    key.Key.reset(raw, &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio
        || PEM_write_bio_PrivateKey(bio.get(), raw, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("OpenSSL could not write the RSA test key");
    // The memory BIO reports how many bytes of PEM it holds; sizing the array first lets a single
    // read take them all. The PEM is written without a cipher, so it needs no passphrase.
    key.PrivatePem.resize(static_cast<qsizetype>(BIO_ctrl_pending(bio.get())));
    BIO_read(bio.get(), key.PrivatePem.data(), static_cast<int>(key.PrivatePem.size()));
    return key;
}

QByteArray FromBase64Url(const std::string &text, bool &ok)
{
    // JWT parts carry no padding, so "TQ" has to decode to "M" as it stands. The abort option
    // makes a foreign character an error, where the default would skip it and accept a damaged
    // token.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
            | QByteArray::AbortOnBase64DecodingErrors);
    ok = decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok;
    return decoded.decoded;
}

// Builds the nested error object, for example
// {"error":{"code":401,"message":"...","status":"UNAUTHENTICATED"}}. Going through QJsonDocument
// takes care of escaping the texts.
std::string GoogleError(int code, const char *status, const char *message)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"),
                             QJsonObject{{QStringLiteral("code"), code},
                                 {QStringLiteral("message"), QString::fromUtf8(message)},
                                 {QStringLiteral("status"), QString::fromUtf8(status)}}}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

} // namespace

const TTestRsaKey &ServiceAccountKey()
{
    // Generated on the first call and reused for the rest of the process, so the key a test signs
    // with is the one Verify checks. Initialising a static local is thread-safe, which matters
    // because handlers reach this from server threads.
    static const TTestRsaKey key = MakeKey();
    return key;
}

const TTestRsaKey &StrangerKey()
{
    // A second, separate key: a JWT signed with it is well formed but fails Verify with "bad
    // signature".
    static const TTestRsaKey key = MakeKey();
    return key;
}

std::string TReceivedPost::Header(const char *name) const
{
    const auto it = Headers.find(name);
    // A missing header and an empty one look the same to the caller.
    return it == Headers.end() ? std::string() : it->second;
}

QString DecodeHeaderWords(const std::string &value)
{
    const QByteArray text = QByteArray::fromStdString(value);
    const QByteArray head = "=?UTF-8?B?";
    // The length test keeps the prefix and suffix from sharing a character: the 11 characters
    // "=?UTF-8?B?=" pass both other tests through one question mark, yet hold no payload. Values
    // that do not fit the form come back unchanged.
    if (!text.startsWith(head) || !text.endsWith("?=") || text.size() < head.size() + 2)
        return QString::fromStdString(value);
    // Cuts 10 characters from the front and 2 from the end: "=?UTF-8?B?SGk=?=" leaves "SGk=",
    // which decodes to "Hi".
    return QString::fromUtf8(
        QByteArray::fromBase64(text.mid(head.size(), text.size() - head.size() - 2)));
}

// ---- ntfy and webhooks ------------------------------------------------------------------

TRecordingPushServer::TRecordingPushServer()
{
    m_http.Server().Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
        bool hold = false;
        {
            // The post is recorded and its answer chosen under one lock, so a later Answer or
            // HoldAnswers affects later requests and not one already held.
            std::lock_guard lock(m_mutex);
            m_posts.push_back({req.path, req.headers, req.body});
            res.status = m_status;
            res.set_content(m_body, "application/json");
            hold = m_hold;
        }
        // Sleeps outside the lock, so the test can still read Posts or change the answer
        // meanwhile. Stopping the server cuts the minute short.
        if (hold)
            m_http.Sleep(60000);
    });
    m_http.Listen();
}

TRecordingPushServer::~TRecordingPushServer()
{
    // Joins the handlers before the list and mutex they use are destroyed.
    m_http.Stop();
}

void TRecordingPushServer::Answer(int status, std::string body)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_body = std::move(body);
}

void TRecordingPushServer::HoldAnswers(bool hold)
{
    std::lock_guard lock(m_mutex);
    m_hold = hold;
}

std::vector<TReceivedPost> TRecordingPushServer::Posts() const
{
    std::lock_guard lock(m_mutex);
    return m_posts;
}

int TRecordingPushServer::PostCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_posts.size());
}

// ---- FCM HTTP v1 ------------------------------------------------------------------------

TFcmV1TestServer::TFcmV1TestServer()
{
    m_http.Server().Post("/token",
        [this](const httplib::Request &req, httplib::Response &res) { HandleToken(req, res); });
    // The captured project name comes back in the message name that HandleSend answers with.
    m_http.Server().Post(R"(/v1/projects/([^/]+)/messages:send)",
        [this](const httplib::Request &req, httplib::Response &res) { HandleSend(req, res); });
    m_http.Listen();
}

TFcmV1TestServer::~TFcmV1TestServer()
{
    m_http.Stop();
}

QString TFcmV1TestServer::WriteKeyFile(const QString &folder, const QByteArray &privatePem) const
{
    // The token_uri entry leads the program to this server, and Verify expects the same address as
    // the JWT's audience. Passing StrangerKey's PEM gives a file that looks right but whose
    // signatures are refused.
    const QJsonObject key{{QStringLiteral("type"), QStringLiteral("service_account")},
        {QStringLiteral("project_id"), QString::fromLatin1(kProjectId)},
        {QStringLiteral("private_key_id"), QStringLiteral("0123456789abcdef")},
        {QStringLiteral("private_key"), QString::fromLatin1(privatePem)},
        {QStringLiteral("client_email"), QString::fromLatin1(kClientEmail)},
        {QStringLiteral("token_uri"), TokenUrl()}};
    const QString path = folder + QStringLiteral("/service-account.json");
    WriteFile(path, QJsonDocument(key).toJson());
    return path;
}

// A status other than 0 replaces the normal token exchange with this fixed answer; 0 brings the
// exchange back. SetSendAnswer works the same way for sends.
void TFcmV1TestServer::SetTokenAnswer(int status, std::string body)
{
    std::lock_guard lock(m_mutex);
    m_tokenStatus = status;
    m_tokenBody = std::move(body);
}

void TFcmV1TestServer::SetSendAnswer(int status, std::string body)
{
    std::lock_guard lock(m_mutex);
    m_sendStatus = status;
    m_sendBody = std::move(body);
}

void TFcmV1TestServer::HoldSends(bool hold)
{
    std::lock_guard lock(m_mutex);
    m_holdSends = hold;
}

void TFcmV1TestServer::SetExpiresIn(int seconds)
{
    // Changes the lifetime stated in later token answers. The server itself does not expire
    // tokens: HandleSend accepts whatever is in m_issued.
    std::lock_guard lock(m_mutex);
    m_expiresIn = seconds;
}

int TFcmV1TestServer::TokenRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_tokenRequests;
}

std::vector<QJsonObject> TFcmV1TestServer::VerifiedClaims() const
{
    std::lock_guard lock(m_mutex);
    return m_claims;
}

std::vector<std::string> TFcmV1TestServer::JwtRefusals() const
{
    std::lock_guard lock(m_mutex);
    return m_refusals;
}

std::vector<TReceivedPost> TFcmV1TestServer::Sends() const
{
    std::lock_guard lock(m_mutex);
    return m_sends;
}

std::vector<std::string> TFcmV1TestServer::IssuedTokens() const
{
    std::lock_guard lock(m_mutex);
    return m_issued;
}

// Returns an empty string when the JWT is accepted, else the reason for refusal. The claims
// argument is written on success alone.
std::string TFcmV1TestServer::Verify(const std::string &jwt, QJsonObject &claims) const
{
    const size_t dot1 = jwt.find('.');
    // A missing first dot carries npos through to the check below. In "a.b.c" the dots are at 1
    // and 3; a third dot would end up in the signature part and fail the base64url decoding.
    const size_t dot2 = dot1 == std::string::npos ? dot1 : jwt.find('.', dot1 + 1);
    if (dot2 == std::string::npos)
        return "not three parts";
    bool ok1 = false;
    bool ok2 = false;
    bool ok3 = false;
    const QByteArray header = FromBase64Url(jwt.substr(0, dot1), ok1);
    const QByteArray payload = FromBase64Url(jwt.substr(dot1 + 1, dot2 - dot1 - 1), ok2);
    const QByteArray signature = FromBase64Url(jwt.substr(dot2 + 1), ok3);
    if (!ok1 || !ok2 || !ok3)
        return "a part is not base64url";
    // Text that is not a JSON object gives an empty object here, which then fails the alg test.
    const QJsonObject h = QJsonDocument::fromJson(header).object();
    if (h.value(QStringLiteral("alg")).toString() != QStringLiteral("RS256")
        || h.value(QStringLiteral("typ")).toString() != QStringLiteral("JWT"))
        return "header is not RS256 JWT";

    // The signature covers the encoded text up to the second dot, "a.b" in "a.b.c", not the
    // decoded bytes.
    const std::string input = jwt.substr(0, dot2);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx
        || EVP_DigestVerifyInit(
               ctx.get(), nullptr, EVP_sha256(), nullptr, ServiceAccountKey().Key.get())
            != 1
        || EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.data()),
               static_cast<size_t>(signature.size()),
               reinterpret_cast<const unsigned char *>(input.data()), input.size())
            != 1)
        return "bad signature";

    const QJsonObject c = QJsonDocument::fromJson(payload).object();
    if (c.value(QStringLiteral("iss")).toString() != QString::fromLatin1(kClientEmail))
        return "wrong iss";
    if (c.value(QStringLiteral("scope")).toString() != QString::fromLatin1(kFcmScope))
        return "wrong scope";
    if (c.value(QStringLiteral("aud")).toString() != TokenUrl())
        return "wrong aud";
    // Absent values read as 0, so a JWT with neither claim is refused as well: 0 is not 3600.
    if (c.value(QStringLiteral("exp")).toInteger()
        != c.value(QStringLiteral("iat")).toInteger() + 3600)
        return "exp is not an hour after iat";
    claims = c;
    return {};
}

void TFcmV1TestServer::HandleToken(const httplib::Request &req, httplib::Response &res)
{
    // Form values arrive percent-encoded, so both are read fully decoded; the grant type's colons
    // would not compare equal otherwise.
    const QUrlQuery form(QString::fromStdString(req.body));
    const std::string grant
        = form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded).toStdString();
    const std::string assertion
        = form.queryItemValue(QStringLiteral("assertion"), QUrl::FullyDecoded).toStdString();
    QJsonObject claims;
    // Checked before taking the mutex, since the signature test touches no state that the mutex
    // guards.
    std::string refusal = grant == "urn:ietf:params:oauth:grant-type:jwt-bearer"
        ? Verify(assertion, claims)
        : "wrong grant_type";
    std::lock_guard lock(m_mutex);
    ++m_tokenRequests;
    // A fixed answer wins over the outcome of Verify. The request is counted, but no claims,
    // refusal or token are recorded.
    if (m_tokenStatus != 0) {
        res.status = m_tokenStatus;
        res.set_content(m_tokenBody, "application/json");
        return;
    }
    // Replaces a reason Verify may have given, so a wrong content type is the one reported.
    if (req.get_header_value("Content-Type") != "application/x-www-form-urlencoded")
        refusal = "not a form";
    if (!refusal.empty()) {
        m_refusals.push_back(refusal);
        res.status = 400;
        // The reason goes into the JSON unescaped, which works because the reasons are fixed
        // phrases without quotes or backslashes.
        res.set_content(R"({"error":"invalid_grant","error_description":")" + refusal + "\"}",
            "application/json");
        return;
    }
    m_claims.push_back(claims);
    // Numbered from 1 under the lock, so tokens differ even when requests overlap: the first ends
    // in "-1", the next in "-2".
    const std::string token = "ya29.test-token-" + std::to_string(m_issued.size() + 1);
    m_issued.push_back(token);
    res.set_content(R"({"access_token":")" + token + R"(","expires_in":)"
            + std::to_string(m_expiresIn) + R"(,"token_type":"Bearer"})",
        "application/json");
}

void TFcmV1TestServer::HandleSend(const httplib::Request &req, httplib::Response &res)
{
    bool hold = false;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the token check, so Sends also contains posts that are answered with
        // 401.
        m_sends.push_back({req.path, req.headers, req.body});
        const std::string auth = req.get_header_value("Authorization");
        bool known = false;
        // Each token issued so far stays valid, and the whole header has to match, including the
        // "Bearer " prefix. With nothing issued yet, each send is refused.
        for (const std::string &token : m_issued)
            known = known || auth == "Bearer " + token;
        // Comes before the fixed answer and the hold, so an unknown token gets its 401 at once
        // whatever the test has set.
        if (!known) {
            res.status = 401;
            res.set_content(GoogleError(401, "UNAUTHENTICATED",
                                "Request had invalid authentication credentials."),
                "application/json");
            return;
        }
        if (m_sendStatus != 0) {
            res.status = m_sendStatus;
            res.set_content(m_sendBody, "application/json");
        } else {
            // The number is the count of recorded posts, refused ones included: a success after
            // one 401 is named "messages/2".
            res.set_content("{\"name\":\"projects/" + req.matches[1].str() + "/messages/"
                    + std::to_string(m_sends.size()) + "\"}",
                "application/json");
        }
        hold = m_holdSends;
    }
    // Waits with the mutex released, so other requests and the accessors carry on during the hold.
    if (hold)
        m_http.Sleep(60000);
}

} // namespace tavrio::test
