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

// What a client fetches. Each kind bounds the body kept in memory and the time one whole
// transfer may take (redirects included), besides the no-progress time-out: a server
// that streams without end or trickles a byte at a time can neither grow memory nor
// hold a thread for longer than that.
enum class THttpKind {
    General, // anything without a kind of its own, JMA's documents among them
    Feed, // one realtime feed document, a few kB
    SiteList, // the feed's site list, a few hundred kB
    MeshInfo, // one J-SHIS mesh answer, a few kB
    Picture, // volcano camera pages and pictures
};

struct THttpLimits {
    qint64 MaxBodySize = 0; // bytes kept at most; 0: no limit
    int DeadlineMs = 0; // ms for one whole transfer; 0: none
    bool LogCut = true; // a transfer cut by either bound writes one net error line
};

// The bounds of a kind for a client whose time-out is `timeOutMs`: the deadline is never
// less than the time-out and 2 s, so a time-out still reports as one.
THttpLimits HttpLimitsOf(THttpKind kind, int timeOutMs);
// Bounds of a client that names no kind.
inline constexpr qint64 kDefaultMaxBodySize = 16 * 1024 * 1024;
inline constexpr int kDefaultDeadlineMs = 120000;

// Why a transfer did not complete, for callers that tell their users more than "failed".
enum class THttpFailure {
    None, // completed: a status line arrived and the body was read in full
    TimeOut, // no connection, or no byte moving, within the time-out; or past the deadline
    ConnectionRefused, // the host answered, but nothing listens on the port
    Network, // anything else on the way: name lookup, reset, truncated or too large a
             // body, redirects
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
// Every client is bounded: a new one has the limits of THttpKind::General.
class THttpClient final {
public:
    explicit THttpClient(THttpKind kind = THttpKind::General);
    ~THttpClient();
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    // User-Agent, Accept-Encoding (sent as written; gzip and deflate bodies decoded when
    // the text names them, case-sensitive) and the three time-outs.
    void ApplySettings(const THttpSettings &settings);
    const THttpSettings &Settings() const { return m_settings; }

    // While set, a transfer in progress ends at once with an error.
    void SetAbortFlag(const std::atomic<bool> *abort) { m_abort = abort; }
    // The bounds of a kind, the deadline following the time-out of later ApplySettings.
    void SetKind(THttpKind kind);
    THttpKind Kind() const { return m_kind; }
    // Largest body accepted, in bytes (0: no limit). A longer body, or a longer announced
    // length, ends the transfer as a network failure before more than that is kept.
    void SetMaxBodySize(qint64 bytes);
    qint64 MaxBodySize() const;
    // Longest time one transfer may take, in ms (0: none), whatever moves meanwhile. A
    // later transfer ends as a time-out. Set here, it no longer follows the time-out.
    void SetDeadline(int ms);
    int Deadline() const;

    THttpResponse Get(const QString &url);
    // POSTs `body` with its content type and extra header lines ("Name", "value"), sent
    // after the client's own headers for this one request.
    THttpResponse Post(const QString &url, const QByteArray &body, const QByteArray &contentType,
        const QList<QPair<QByteArray, QByteArray>> &headers = {});

    // The encodings the client decodes ("gzip", "deflate").
    QStringList DecodedEncodings() const;

private:
    // Runs the transfer set up on the handle, filling `response`; a transfer cut by a
    // bound is logged once, naming the kind and the host only (addresses may hold keys).
    void Perform(const char *method, const QString &url, THttpResponse &response);
    // Sets the deadline without fixing it against later settings.
    void ApplyDeadline(int ms);
    // The kind of a failed transfer from libcurl's result code (a CURLcode).
    THttpFailure FailureOf(int code) const;

    struct Handle;
    std::unique_ptr<Handle> m_handle;
    THttpSettings m_settings;
    const std::atomic<bool> *m_abort = nullptr;
    THttpKind m_kind = THttpKind::General;
    bool m_deadlineSet = false; // by SetDeadline: no longer derived from the time-out
    bool m_logCut = true;
};

// A new client configured from CurrentHttpSettings with the bounds of `kind`; the caller
// owns it.
std::unique_ptr<THttpClient> CreateHTTPClient(THttpKind kind = THttpKind::General);

// The body decoded with the named encoding as lines (a byte-order mark skipped; CR LF,
// LF and CR end a line) when the status is 200; otherwise empty. Never throws; logs only
// a transfer cut by the bounds of its kind.
QStringList HttpGetStrings(
    const QString &url, const QByteArray &encoding, THttpKind kind = THttpKind::General);
// Every line followed by CR LF; empty when there are none.
QString HttpGetText(
    const QString &url, const QByteArray &encoding, THttpKind kind = THttpKind::General);
QString HttpGetText(const QString &url);

// Splits text into lines as a string list reads it: a final line break adds no empty line.
QStringList SplitLines(const QString &text);

} // namespace tavrio
