/*
 * Obtains the OAuth access token that authorises a push, starting from a service-account key file.
 * The fields read from the file go into a signed JWT, the JWT is posted to the token endpoint, and
 * the token that comes back is kept in a map for later sends. One mutex guards that map and is
 * held only while the map is touched, not while signing or waiting for the network. Two threads
 * that both miss may therefore each fetch a token, and the later store replaces the earlier.
 * Failures travel as text in the result's Error field.
 */
#include "common/fcm_v1_auth.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "common/date_time.h"
#include "common/http_client.h"
#include "common/push_sender.h"

namespace tavrio {

namespace {

// A key file is a few kilobytes; a bigger file is not one.
constexpr qint64 kMaxKeyFileBytes = 256 * 1024;
// A token is used only while it has at least this long left, so a send never carries
// one that expires on the way.
constexpr qint64 kTokenMarginSeconds = 60;
constexpr qint64 kJwtLifetimeSeconds = 3600;

// 1970-01-01 as a TDateTime.
constexpr double kUnixEpochDays = 25569.0;

// Deleters for unique_ptr, so that each early return in the signing code frees the OpenSSL objects
// made up to that point.
struct TBioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct TKeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct TMdFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

// An encrypted key must fail, not ask for a pass phrase on the terminal.
int NoPassphrase(char *, int, int, void *)
{
    return 0;
}

QString OpenSslError(const char *what)
{
    const unsigned long code = ERR_get_error();
    // ERR_get_error took the oldest entry of this thread's queue; the rest is dropped so that a
    // later failure does not report a stale cause.
    ERR_clear_error();
    char text[256] = {};
    if (code != 0)
        ERR_error_string_n(code, text, sizeof(text));
    return code != 0
        ? QString::fromLatin1(what) + QStringLiteral(" (") + QString::fromLatin1(text) + u')'
        : QString::fromLatin1(what);
}

// JWT parts use the URL alphabet without padding: the bytes FB FF become "-_8", where plain Base64
// gives "+/8=".
QByteArray Base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

struct TCachedToken {
    QByteArray Token;
    qint64 ExpiresAt = 0; // Unix seconds
};

// Held for every access to g_tokens.
std::mutex g_tokenMutex;
std::map<QString, TCachedToken> g_tokens; // by CacheKey

// The line break keeps the two parts apart, so "ab" + "c" and "a" + "bc" give different keys. The
// private key is not part of it: a new key file for the same client and endpoint goes on using the
// cached token.
QString CacheKey(const TServiceAccount &account)
{
    return account.ClientEmail + u'\n' + account.TokenUri;
}

} // namespace

TServiceAccount ReadServiceAccount(const QString &path)
{
    TServiceAccount account;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Both texts are filled in by one arg call, so a path that itself contains "%2" stays as
        // it is.
        account.Error
            = QStringLiteral("key file %1 cannot be read: %2").arg(path, file.errorString());
        return account;
    }
    // Checked before readAll, which would otherwise load a file of whatever size into memory.
    if (file.size() > kMaxKeyFileBytes) {
        account.Error = QStringLiteral("key file %1 is too large for a key file").arg(path);
        return account;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        account.Error = QStringLiteral("key file %1 is not a JSON object").arg(path);
        return account;
    }
    const QJsonObject o = doc.object();
    // toString gives an empty text for an absent member and for one that is not a string, so the
    // checks below report both as lacking.
    account.ClientEmail = o.value(QStringLiteral("client_email")).toString();
    account.PrivateKeyPem = o.value(QStringLiteral("private_key")).toString().toUtf8();
    account.TokenUri = o.value(QStringLiteral("token_uri")).toString();
    account.ProjectId = o.value(QStringLiteral("project_id")).toString();
    // Collects the names first, so one message lists everything that is lacking. The fields that
    // were found stay filled in beside the error.
    QStringList missing;
    if (account.ClientEmail.isEmpty())
        missing << QStringLiteral("client_email");
    if (account.PrivateKeyPem.isEmpty())
        missing << QStringLiteral("private_key");
    if (account.TokenUri.isEmpty())
        missing << QStringLiteral("token_uri");
    if (account.ProjectId.isEmpty())
        missing << QStringLiteral("project_id");
    if (!missing.isEmpty())
        account.Error = QStringLiteral("key file %1 lacks %2").arg(path, missing.join(u", "));
    return account;
}

TSignedJwt MakeServiceAccountJwt(const TServiceAccount &account, qint64 nowUnix)
{
    TSignedJwt result;
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("RS256")},
        {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QJsonObject claims{{QStringLiteral("iss"), account.ClientEmail},
        {QStringLiteral("scope"), QString::fromLatin1(kFcmScope)},
        {QStringLiteral("aud"), account.TokenUri}, {QStringLiteral("iat"), nowUnix},
        {QStringLiteral("exp"), nowUnix + kJwtLifetimeSeconds}};
    // The signature covers exactly these bytes, so the same array is signed and then placed in the
    // finished JWT.
    const QByteArray signingInput = Base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact))
        + '.' + Base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));

    // The BIO reads the PEM bytes in place without copying them; `account` has to outlive it,
    // which holds within this call.
    std::unique_ptr<BIO, TBioFree> bio(BIO_new_mem_buf(
        account.PrivateKeyPem.constData(), static_cast<int>(account.PrivateKeyPem.size())));
    if (!bio) {
        result.Error = OpenSslError("no memory for the private key");
        return result;
    }
    std::unique_ptr<EVP_PKEY, TKeyFree> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, &NoPassphrase, nullptr));
    if (!key) {
        result.Error = OpenSslError("the private key is not an unencrypted PEM key");
        return result;
    }
    // The header promises RS256, which is RSA with SHA-256. An EC key would load from PEM just as
    // well but could not produce that signature.
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        result.Error = QStringLiteral("the private key is not an RSA key");
        return result;
    }
    std::unique_ptr<EVP_MD_CTX, TMdFree> ctx(EVP_MD_CTX_new());
    size_t length = 0;
    const auto *input = reinterpret_cast<const unsigned char *>(signingInput.constData());
    const auto inputSize = static_cast<size_t>(signingInput.size());
    // With a null buffer EVP_DigestSign only reports the largest size the signature may have; the
    // second call below signs.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1
        || EVP_DigestSign(ctx.get(), nullptr, &length, input, inputSize) != 1) {
        result.Error = OpenSslError("the JWT cannot be signed");
        return result;
    }
    QByteArray signature(static_cast<qsizetype>(length), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
            input, inputSize)
        != 1) {
        result.Error = OpenSslError("the JWT cannot be signed");
        return result;
    }
    // The second call stored the real length, which may be below the first estimate. A 2048-bit
    // key gives 256 bytes, or 342 Base64 characters.
    signature.resize(static_cast<qsizetype>(length));
    result.Jwt = signingInput + '.' + Base64Url(signature);
    return result;
}

// A TDateTime counts days, so 25570.5 in UTC is 1.5 days after the epoch and gives 129600.
qint64 PushUnixNow()
{
    const TDateTime utc = CorrectedNow() - kJstFromUtc;
    return static_cast<qint64>(std::floor((utc - kUnixEpochDays) * 86400.0));
}

TAccessToken FcmAccessToken(THttpClient &client, const TServiceAccount &account)
{
    TAccessToken result;
    const qint64 now = PushUnixNow();
    {
        std::lock_guard lock(g_tokenMutex);
        const auto it = g_tokens.find(CacheKey(account));
        // A token expiring at 1000 is handed out at 939 but no longer at 940. StatusCode stays 0
        // for a cached token, as no endpoint was asked.
        if (it != g_tokens.end() && it->second.ExpiresAt - kTokenMarginSeconds > now) {
            result.Token = it->second.Token;
            return result;
        }
    }
    const TSignedJwt jwt = MakeServiceAccountJwt(account, now);
    if (jwt.Jwt.isEmpty()) {
        result.Error = jwt.Error;
        return result;
    }
    // A form body; the JWT's characters need no escaping.
    const QByteArray form = "grant_type="
        + QUrl::toPercentEncoding(QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer"))
        + "&assertion=" + jwt.Jwt;
    const THttpResponse answer = client.Post(
        account.TokenUri, form, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // StatusCode is still 0 here, which tells a missing answer from a refusal.
    if (!answer.Completed) {
        result.Error = answer.Error;
        return result;
    }
    result.StatusCode = answer.StatusCode;
    if (answer.StatusCode != 200) {
        result.Error = ServiceErrorText(answer.Body);
        return result;
    }
    // A body that is not JSON gives an empty object and so ends in the access_token error below,
    // with StatusCode 200. Callers must judge success by Token, not by the status.
    const QJsonObject o = QJsonDocument::fromJson(answer.Body).object();
    const QByteArray token = o.value(QStringLiteral("access_token")).toString().toUtf8();
    const qint64 expiresIn = o.value(QStringLiteral("expires_in")).toInteger();
    if (token.isEmpty()) {
        result.Error = QStringLiteral("the token endpoint's answer holds no access_token");
        return result;
    }
    // A token that cannot be reused is still good for this one send.
    if (expiresIn > kTokenMarginSeconds) {
        std::lock_guard lock(g_tokenMutex);
        // The lifetime is counted from `now`, taken before signing and posting, so the stored
        // expiry errs on the early side. An absent expires_in reads as 0 and nothing is stored.
        g_tokens[CacheKey(account)] = {token, now + expiresIn};
    }
    result.Token = token;
    return result;
}

// Copies already handed out are not affected; the next FcmAccessToken call for this account
// fetches a new token unless another thread has stored one by then.
void ForgetFcmAccessToken(const TServiceAccount &account)
{
    std::lock_guard lock(g_tokenMutex);
    g_tokens.erase(CacheKey(account));
}

void ClearFcmAccessTokens()
{
    std::lock_guard lock(g_tokenMutex);
    g_tokens.clear();
}

} // namespace tavrio
