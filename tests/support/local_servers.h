#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include <QByteArray>
#include <QString>

// The stand-ins for outside services that the tests start on loopback ports chosen by
// the system. A server that cannot bind or start listening throws at once, naming the
// address, so a test fails with that message instead of waiting on a dead server.
namespace tavrio::test {

// A cpp-httplib server on 127.0.0.1, listening on its own thread from Listen to Stop or
// destruction. Handlers that wait use Sleep, which returns early once the server is
// closing, so tear-down never waits out a slow answer.
class TLocalHttpServer {
public:
    TLocalHttpServer();
    ~TLocalHttpServer();
    TLocalHttpServer(const TLocalHttpServer &) = delete;
    TLocalHttpServer &operator=(const TLocalHttpServer &) = delete;

    httplib::Server &Server() { return m_server; }
    int Port() const { return m_port; }
    QString Url(const QString &path) const;
    // Sleeps up to ms, less when the server is being torn down.
    void Sleep(int ms) const;
    // Call after the handlers are registered; returns once the server accepts.
    void Listen();
    // Ends every handler and joins the server; an owner whose handlers use its own
    // members calls this before those members go.
    void Stop();

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_listenEnded{false};
};

// A TCP server on loopback that answers every connection with fixed bytes and closes,
// for answers no well-behaved server would give (a body shorter than announced).
class TRawTcpServer {
public:
    explicit TRawTcpServer(QByteArray reply);
    ~TRawTcpServer();
    TRawTcpServer(const TRawTcpServer &) = delete;
    TRawTcpServer &operator=(const TRawTcpServer &) = delete;
    int Port() const { return m_port; }

private:
    QByteArray m_reply;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_closing{false};
};

// A UDP SNTP server on loopback whose clock runs `offsetSeconds` ahead of the program's
// UTC clock (SystemUtcNow: the system clock, or the manual clock while a test runs one);
// with `silent` it reads requests and never answers.
class TSntpTestServer {
public:
    TSntpTestServer(double offsetSeconds, bool silent);
    ~TSntpTestServer();
    TSntpTestServer(const TSntpTestServer &) = delete;
    TSntpTestServer &operator=(const TSntpTestServer &) = delete;
    int Port() const { return m_port; }
    int RequestCount() const { return m_requests.load(); }

private:
    double m_offset;
    bool m_silent;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_closing{false};
    std::atomic<int> m_requests{0};
};

// A stand-in for the push service: it keeps every request it receives and answers with a
// fixed status and body. With `hang` it holds each request until the server is stopped,
// like a service that never answers.
class TPushServer {
public:
    struct Request {
        std::string Path;
        std::string Body;
        std::string Authorization;
        std::string ContentType;
    };

    TPushServer(
        int status, std::string body, bool hang = false, std::string contentType = "text/plain");
    ~TPushServer();
    TPushServer(const TPushServer &) = delete;
    TPushServer &operator=(const TPushServer &) = delete;

    // "http://127.0.0.1:<port>/fcm/send".
    QString Url() const;
    std::vector<Request> Requests() const;
    int RequestCount() const;
    // Ends held requests and joins the server.
    void Stop();

private:
    int m_status;
    std::string m_body;
    bool m_hang;
    std::string m_contentType;
    mutable std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_stopping = false;
    std::vector<Request> m_requests;
    TLocalHttpServer m_http; // last: its handler uses the members above
};

// Serves fixed bodies by path (404 for the rest) and counts the requests per path, as the
// JMA quake service does with its list and detail documents. Bodies can be changed while
// it runs.
class TJmaTestServer {
public:
    TJmaTestServer();
    ~TJmaTestServer();
    TJmaTestServer(const TJmaTestServer &) = delete;
    TJmaTestServer &operator=(const TJmaTestServer &) = delete;

    void SetBody(const std::string &path, const QByteArray &body);
    int Requests(const std::string &path) const;
    // "http://127.0.0.1:<port>/bosai/quake/data/".
    QString QuakeBase() const;
    QString Url(const QString &path) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, QByteArray> m_bodies;
    std::map<std::string, int> m_requests;
    TLocalHttpServer m_http; // last: its handler uses the members above
};

// Serves one body at /SiteList/sitelist.json, as the feed does, or only a status when it
// is not 200.
class TFeedListServer {
public:
    explicit TFeedListServer(std::string body, int status = 200);
    TFeedListServer(const TFeedListServer &) = delete;
    TFeedListServer &operator=(const TFeedListServer &) = delete;

    int Port() const { return m_http.Port(); }
    QString Url() const;

private:
    TLocalHttpServer m_http;
};

// zlib and gzip framings of a body, as a server sends them with Content-Encoding
// "deflate" and "gzip".
QByteArray DeflateBody(const QByteArray &plain);
QByteArray GzipBody(const QByteArray &plain);

} // namespace tavrio::test
