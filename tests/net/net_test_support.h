#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tavrio::test {

// Runs the UI thread's events until `done` holds or `limitMs` passes; the limit only
// keeps a broken build from hanging, it is never the thing a test checks.
bool PumpUntil(const std::function<bool()> &done, int limitMs = 20000);

// A cpp-httplib server on a loopback port chosen by the system, listening on its own
// thread from construction to destruction. Handlers that wait use Sleep, which returns
// early once the server is closing, so tear-down never waits out a slow answer.
class TLocalHttpServer {
public:
    TLocalHttpServer();
    ~TLocalHttpServer();
    httplib::Server &Server() { return m_server; }
    int Port() const { return m_port; }
    QString Url(const QString &path) const;
    // Sleeps up to ms, less when the server is being torn down.
    void Sleep(int ms) const;
    // Call after the handlers are registered.
    void Listen();
    // Ends every handler and joins the server; an owner whose handlers use its own
    // members calls this before those members go.
    void Stop();

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_closing{false};
};

// A TCP server on loopback that answers every connection with fixed bytes and closes,
// for answers no well-behaved server would give (a body shorter than announced).
class TRawTcpServer {
public:
    explicit TRawTcpServer(QByteArray reply);
    ~TRawTcpServer();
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

// zlib and gzip framings of a body, as a server sends them with Content-Encoding
// "deflate" and "gzip".
QByteArray DeflateBody(const QByteArray &plain);
QByteArray GzipBody(const QByteArray &plain);

// Points AppFolder at a fresh folder for one test, so log files can be checked, and
// restores it afterwards.
class TScopedAppFolder {
public:
    TScopedAppFolder();
    ~TScopedAppFolder();
    QString Path() const { return m_dir.path(); }
    // The content of a log file, empty when it does not exist.
    QString LogText(const QString &fileName) const;

private:
    QTemporaryDir m_dir;
    QString m_saved;
};

} // namespace tavrio::test
