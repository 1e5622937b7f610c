#pragma once

#include <QByteArray>
#include <QString>

// Authorisation for FCM HTTP v1: a service-account key file gives a JWT signed with
// RS256, which the account's token endpoint exchanges for an OAuth access token. The
// token is kept until shortly before it expires and shared by every posting thread.
namespace tavrio {

class THttpClient;

// The members of a service-account key file that sending needs.
struct TServiceAccount {
    QString ClientEmail;
    QByteArray PrivateKeyPem;
    QString TokenUri;
    QString ProjectId;
    QString Error; // why the file could not be used; empty when it can
};

// Reads a service-account key file (JSON). The error names the file's problem, never
// its content.
TServiceAccount ReadServiceAccount(const QString &path);

inline constexpr char kFcmScope[] = "https://www.googleapis.com/auth/firebase.messaging";

struct TSignedJwt {
    QByteArray Jwt;
    QString Error;
};

// The assertion for the token endpoint: header {"alg":"RS256","typ":"JWT"}, claims iss
// (the client email), scope (messaging), aud (the token URI), iat (`nowUnix`) and exp
// (an hour later), signed with the account's private key.
TSignedJwt MakeServiceAccountJwt(const TServiceAccount &account, qint64 nowUnix);

// Seconds since 1970 in UTC, from the program's corrected clock.
qint64 PushUnixNow();

struct TAccessToken {
    QByteArray Token; // empty on failure
    int StatusCode = 0; // of the token endpoint; 0 when it gave no answer
    QString Error; // the endpoint's error text or why none was asked
};

// An access token for the account: the cached one while it has more than a minute left,
// else a new one from the token endpoint through `client`. Any thread.
TAccessToken FcmAccessToken(THttpClient &client, const TServiceAccount &account);
// Drops the account's cached token (the service refused it).
void ForgetFcmAccessToken(const TServiceAccount &account);
// Drops every cached token.
void ClearFcmAccessTokens();

} // namespace tavrio
