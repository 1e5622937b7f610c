#pragma once

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavrio {

// What a client takes from the network settings.
struct THttpSettings {
    QString UserAgent;
    QString AcceptEncoding = QStringLiteral("gzip deflate");
    int TimeOut = 20000; // ms: connection, send and response
};

// The network settings in force for new clients. The settings module sets them on the
// UI thread whenever they are loaded or applied; any thread reads them.
THttpSettings CurrentHttpSettings();
void SetCurrentHttpSettings(const THttpSettings &settings);

// Why a transfer did not complete, for callers that tell their users more than "failed".
enum class THttpFailure {
    None, // completed: a status line arrived and the body was read in full
    TimeOut, // no connection, or no byte moving, within the time-out
    ConnectionRefused, // the host answered, but nothing listens on the port
    Network, // anything else on the way: name lookup, reset, truncated body, redirects
    Aborted, // the abort flag was raised
};

struct THttpResponse {
    bool Completed = false; // a status line arrived and the body was read in full
    int StatusCode = 0;
    QByteArray Body;
    QString Error; // transport failure, when not Completed
    THttpFailure Failure = THttpFailure::None;
};

// A blocking HTTP client on one libcurl handle, used by one thread at a time. Cookies
// live as long as the client; redirects are followed up to 10; TLS peers are verified.
class THttpClient final {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    // User-Agent, Accept-Encoding (sent as written; gzip and deflate bodies decoded when
    // the text names them, case-sensitive) and the three time-outs.
    void ApplySettings(const THttpSettings &settings);
    const THttpSettings &Settings() const { return m_settings; }

    // While set, a transfer in progress ends at once with an error.
    void SetAbortFlag(const std::atomic<bool> *abort) { m_abort = abort; }
    // Largest body accepted, in bytes (0: no limit). A longer body, or a longer announced
    // length, ends the transfer as a network failure before more than that is kept.
    void SetMaxBodySize(qint64 bytes);

    THttpResponse Get(const QString &url);
    // POSTs `body` with its content type and extra header lines ("Name", "value"), sent
    // after the client's own headers for this one request.
    THttpResponse Post(const QString &url, const QByteArray &body, const QByteArray &contentType,
        const QList<QPair<QByteArray, QByteArray>> &headers = {});

    // The encodings the client decodes ("gzip", "deflate").
    QStringList DecodedEncodings() const;

private:
    // Runs the transfer set up on the handle, filling `response`.
    void Perform(THttpResponse &response);
    // The kind of a failed transfer from libcurl's result code (a CURLcode).
    THttpFailure FailureOf(int code) const;

    struct Handle;
    std::unique_ptr<Handle> m_handle;
    THttpSettings m_settings;
    const std::atomic<bool> *m_abort = nullptr;
};

// A new client configured from CurrentHttpSettings; the caller owns it.
std::unique_ptr<THttpClient> CreateHTTPClient();

// The body decoded with the named encoding as lines (a byte-order mark skipped; CR LF,
// LF and CR end a line) when the status is 200; otherwise empty. Never throws, never logs.
QStringList HttpGetStrings(const QString &url, const QByteArray &encoding);
// Every line followed by CR LF; empty when there are none.
QString HttpGetText(const QString &url, const QByteArray &encoding);
QString HttpGetText(const QString &url);

// Splits text into lines as a string list reads it: a final line break adds no empty line.
QStringList SplitLines(const QString &text);

} // namespace tavrio
