#include "common/http_client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <mutex>

#include <curl/curl.h>

#include <QStringDecoder>
#include <QUrl>

#include "common/log.h"

namespace tavrio {

namespace {

std::mutex g_settingsMutex;
THttpSettings g_settings;

const char *const kAcceptHeader
    = "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,"
      "*/*;q=0.8,application/signed-exchange;v=b3;q=0.9";
const char *const kAcceptLanguageHeader = "Accept-Language: ja,en-US;q=0.9,en;q=0.8";
constexpr long kMaxRedirects = 10;

// A transfer may run this much longer than the no-progress time-out, so that a time-out
// reports as such and a slow but steady answer near it is not cut.
constexpr int kDeadlineSlackMs = 2000;
constexpr auto kTimerTolerance = std::chrono::milliseconds(100);

// The realtime feed's documents are a few kB. Its deadline is only the slack over its
// own time-out: a second that late is of no use to the monitor any more.
constexpr qint64 kFeedMaxBodySize = 2 * 1024 * 1024;
constexpr qint64 kSiteListMaxBodySize = 8 * 1024 * 1024;
constexpr qint64 kMeshInfoMaxBodySize = 1024 * 1024;
constexpr int kMeshInfoDeadlineMs = 60000;
constexpr qint64 kPictureMaxBodySize = 8 * 1024 * 1024;
constexpr int kPictureDeadlineMs = 60000;

// For the log line of a cut transfer.
QString KindName(THttpKind kind)
{
    switch (kind) {
    case THttpKind::General:
        break;
    case THttpKind::Feed:
        return QStringLiteral("feed");
    case THttpKind::SiteList:
        return QStringLiteral("site list");
    case THttpKind::MeshInfo:
        return QStringLiteral("mesh info");
    case THttpKind::Picture:
        return QStringLiteral("picture");
    }
    return QStringLiteral("download");
}

// libcurl's global state must be set up once before any handle exists, and not from
// two threads at once.
void EnsureCurlGlobal()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct THttpClient::Handle {
    CURL *curl = nullptr;
    curl_slist *headers = nullptr;
    int timeOutMs = 20000;
    const std::atomic<bool> *abort = nullptr;
    // Send and response time-out: the transfer fails when no byte has moved either way
    // for timeOutMs. libcurl has only a total limit, which would also cut a long but
    // steady download.
    std::chrono::steady_clock::time_point lastMove;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    bool stalled = false;
    QByteArray *body = nullptr; // the response being read
    qint64 maxBody = 0; // 0: no limit
    bool tooLarge = false;
    int deadlineMs = 0; // 0: none

    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
        if (headers)
            curl_slist_free_all(headers);
    }

    static size_t WriteBody(char *data, size_t size, size_t count, void *userData)
    {
        auto *self = static_cast<Handle *>(userData);
        const auto n = static_cast<qsizetype>(size * count);
        if (self->maxBody > 0 && self->body->size() + n > self->maxBody) {
            self->tooLarge = true;
            return 0; // libcurl ends the transfer with a write error
        }
        self->body->append(data, n);
        return size * count;
    }

    static int Progress(void *userData, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow)
    {
        auto *self = static_cast<Handle *>(userData);
        if (self->abort && self->abort->load())
            return 1;
        const auto now = std::chrono::steady_clock::now();
        if (dlNow != self->lastDown || ulNow != self->lastUp) {
            self->lastDown = dlNow;
            self->lastUp = ulNow;
            self->lastMove = now;
            return 0;
        }
        if (now - self->lastMove > std::chrono::milliseconds(self->timeOutMs)) {
            self->stalled = true;
            return 1;
        }
        return 0;
    }
};

THttpSettings CurrentHttpSettings()
{
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

void SetCurrentHttpSettings(const THttpSettings &settings)
{
    std::lock_guard lock(g_settingsMutex);
    g_settings = settings;
}

THttpLimits HttpLimitsOf(THttpKind kind, int timeOutMs)
{
    THttpLimits limits;
    switch (kind) {
    case THttpKind::General:
        limits = {kDefaultMaxBodySize, kDefaultDeadlineMs, true};
        break;
    case THttpKind::Feed:
        // A failed second is recorded by the feed's health, which logs the feed going
        // quiet once; a line per second would flood the log.
        limits = {kFeedMaxBodySize, 0, false};
        break;
    case THttpKind::SiteList:
        limits = {kSiteListMaxBodySize, kDefaultDeadlineMs, true};
        break;
    case THttpKind::MeshInfo:
        limits = {kMeshInfoMaxBodySize, kMeshInfoDeadlineMs, true};
        break;
    case THttpKind::Picture:
        limits = {kPictureMaxBodySize, kPictureDeadlineMs, true};
        break;
    }
    const int timeOut = timeOutMs > 0 ? timeOutMs : 0;
    limits.DeadlineMs = std::max(limits.DeadlineMs, timeOut + kDeadlineSlackMs);
    return limits;
}

THttpClient::THttpClient(THttpKind kind)
    : m_handle(std::make_unique<Handle>())
    , m_kind(kind)
{
    EnsureCurlGlobal();
    CURL *curl = curl_easy_init();
    m_handle->curl = curl;
    if (!curl)
        return;
    // An empty cookie file switches the cookie engine on without reading any file.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // worker threads: no SIGALRM for DNS
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Handle::WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, m_handle.get());
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Handle::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, m_handle.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    ApplySettings(m_settings);
    SetKind(kind);
}

THttpClient::~THttpClient() = default;

void THttpClient::ApplySettings(const THttpSettings &settings)
{
    m_settings = settings;
    CURL *curl = m_handle->curl;
    if (!curl)
        return;
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, kAcceptHeader);
    headers = curl_slist_append(headers, kAcceptLanguageHeader);
    // Sent as the user wrote it; an empty text sends no header at all.
    const QByteArray encoding = settings.AcceptEncoding.toUtf8();
    if (encoding.isEmpty())
        headers = curl_slist_append(headers, "Accept-Encoding:");
    else
        headers
            = curl_slist_append(headers, QByteArray("Accept-Encoding: " + encoding).constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (m_handle->headers)
        curl_slist_free_all(m_handle->headers);
    m_handle->headers = headers;

    // Our own Accept-Encoding header above wins over the one libcurl would write; this
    // option only tells libcurl which bodies to decode.
    const QByteArray decoded = DecodedEncodings().join(QStringLiteral(", ")).toLatin1();
    curl_easy_setopt(
        curl, CURLOPT_ACCEPT_ENCODING, decoded.isEmpty() ? nullptr : decoded.constData());
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, decoded.isEmpty() ? 0L : 1L);

    const QByteArray agent = settings.UserAgent.toUtf8();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.isEmpty() ? nullptr : agent.constData());
    const long timeOut = settings.TimeOut > 0 ? settings.TimeOut : 0;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeOut);
    m_handle->timeOutMs = settings.TimeOut > 0 ? settings.TimeOut : 1 << 30;
    if (!m_deadlineSet)
        ApplyDeadline(HttpLimitsOf(m_kind, settings.TimeOut).DeadlineMs);
}

void THttpClient::SetKind(THttpKind kind)
{
    m_kind = kind;
    const THttpLimits limits = HttpLimitsOf(kind, m_settings.TimeOut);
    SetMaxBodySize(limits.MaxBodySize);
    ApplyDeadline(limits.DeadlineMs);
    m_deadlineSet = false;
    m_logCut = limits.LogCut;
}

void THttpClient::SetMaxBodySize(qint64 bytes)
{
    m_handle->maxBody = bytes > 0 ? bytes : 0;
    if (m_handle->curl)
        curl_easy_setopt(
            m_handle->curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_handle->maxBody));
}

qint64 THttpClient::MaxBodySize() const
{
    return m_handle->maxBody;
}

void THttpClient::SetDeadline(int ms)
{
    ApplyDeadline(ms);
    m_deadlineSet = true;
}

void THttpClient::ApplyDeadline(int ms)
{
    m_handle->deadlineMs = ms > 0 ? ms : 0;
    if (m_handle->curl)
        curl_easy_setopt(
            m_handle->curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_handle->deadlineMs));
}

int THttpClient::Deadline() const
{
    return m_handle->deadlineMs;
}

QStringList THttpClient::DecodedEncodings() const
{
    QStringList list;
    if (m_settings.AcceptEncoding.contains(QStringLiteral("gzip")))
        list << QStringLiteral("gzip");
    if (m_settings.AcceptEncoding.contains(QStringLiteral("deflate")))
        list << QStringLiteral("deflate");
    return list;
}

void THttpClient::Perform(const char *method, const QString &url, THttpResponse &response)
{
    CURL *curl = m_handle->curl;
    m_handle->abort = m_abort;
    m_handle->lastMove = std::chrono::steady_clock::now();
    m_handle->lastDown = 0;
    m_handle->lastUp = 0;
    m_handle->stalled = false;
    m_handle->tooLarge = false;
    m_handle->body = &response.Body;

    const auto started = std::chrono::steady_clock::now();
    const CURLcode rc = curl_easy_perform(curl);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    m_handle->body = nullptr;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.StatusCode = static_cast<int>(status);

    if (rc == CURLE_OK) {
        response.Completed = true;
        return;
    }
    response.Body.clear();
    response.Body.squeeze();
    // libcurl's overall limit and its connect limit end alike; only the deadline is
    // reached this late (the connect limit is the time-out, at least 2 s less). libcurl's
    // timer may fire a few milliseconds before ours says the deadline is there.
    const bool late = rc == CURLE_OPERATION_TIMEDOUT && m_handle->deadlineMs > 0
        && elapsed + kTimerTolerance >= std::chrono::milliseconds(m_handle->deadlineMs);
    const bool cut = m_handle->tooLarge || rc == CURLE_FILESIZE_EXCEEDED || late;
    if (m_handle->tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        response.Error = QStringLiteral("body larger than %1 bytes").arg(m_handle->maxBody);
    else if (late)
        response.Error
            = QStringLiteral("transfer not complete within %1 ms").arg(m_handle->deadlineMs);
    else if (m_handle->stalled)
        response.Error = QStringLiteral("no response within %1 ms").arg(m_settings.TimeOut);
    else
        response.Error = QString::fromUtf8(curl_easy_strerror(rc));
    response.Failure = FailureOf(rc);
    if (cut && m_logCut) {
        // The host only: paths and queries may carry keys or webhook addresses.
        const QString host = QUrl(url).host();
        AddLog(ltNetError, QStringLiteral("THttpClient.") + QLatin1String(method),
            KindName(m_kind) + QStringLiteral(" from ")
                + (host.isEmpty() ? QStringLiteral("?") : host) + QStringLiteral(": ")
                + response.Error);
    }
}

THttpFailure THttpClient::FailureOf(int code) const
{
    const auto rc = static_cast<CURLcode>(code);
    if (m_handle->stalled || rc == CURLE_OPERATION_TIMEDOUT)
        return THttpFailure::TimeOut;
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return THttpFailure::Aborted;
    if (rc == CURLE_COULDNT_CONNECT) {
        // libcurl gives one code for every failed connect; only a refusal means the host
        // is there and the service is not. Unreachable networks stay network errors.
        long osError = 0;
        curl_easy_getinfo(m_handle->curl, CURLINFO_OS_ERRNO, &osError);
        if (osError == ECONNREFUSED)
            return THttpFailure::ConnectionRefused;
    }
    return THttpFailure::Network;
}

THttpResponse THttpClient::Get(const QString &url)
{
    THttpResponse response;
    CURL *curl = m_handle->curl;
    if (!curl) {
        response.Error = QStringLiteral("no HTTP client");
        response.Failure = THttpFailure::Network;
        return response;
    }
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    Perform("Get", url, response);
    return response;
}

THttpResponse THttpClient::Post(const QString &url, const QByteArray &body,
    const QByteArray &contentType, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    THttpResponse response;
    CURL *curl = m_handle->curl;
    if (!curl) {
        response.Error = QStringLiteral("no HTTP client");
        response.Failure = THttpFailure::Network;
        return response;
    }
    // The client's fixed headers plus this request's own; the list lives until the
    // transfer is over, then the fixed list is put back.
    curl_slist *all = nullptr;
    for (const curl_slist *h = m_handle->headers; h; h = h->next)
        all = curl_slist_append(all, h->data);
    all = curl_slist_append(all, QByteArray("Content-Type: " + contentType).constData());
    for (const auto &[name, value] : headers)
        all = curl_slist_append(all, QByteArray(name + ": " + value).constData());
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, all);
    Perform("Post", url, response);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_handle->headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_slist_free_all(all);
    return response;
}

std::unique_ptr<THttpClient> CreateHTTPClient(THttpKind kind)
{
    auto client = std::make_unique<THttpClient>(kind);
    client->ApplySettings(CurrentHttpSettings());
    return client;
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QStringList HttpGetStrings(const QString &url, const QByteArray &encoding, THttpKind kind)
{
    try {
        std::unique_ptr<THttpClient> client = CreateHTTPClient(kind);
        const THttpResponse response = client->Get(url);
        if (!response.Completed || response.StatusCode != 200)
            return {};
        QStringDecoder decoder(encoding.constData());
        if (!decoder.isValid())
            return {};
        const QString text = decoder.decode(response.Body);
        return SplitLines(text);
    } catch (...) {
        return {};
    }
}

QString HttpGetText(const QString &url, const QByteArray &encoding, THttpKind kind)
{
    const QStringList lines = HttpGetStrings(url, encoding, kind);
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QString HttpGetText(const QString &url)
{
    return HttpGetText(url, QByteArrayLiteral("UTF-8"));
}

} // namespace tavrio
