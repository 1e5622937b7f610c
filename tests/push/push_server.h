#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include <QString>

namespace tavrio::test {

// A stand-in for the push service on a loopback port chosen by the system: it keeps
// every request it receives and answers with a fixed status and body. With `hang` it
// holds each request until the server is stopped, like a service that never answers.
class TPushServer {
public:
    struct Request {
        std::string Path;
        std::string Body;
        std::string Authorization;
        std::string ContentType;
    };

    TPushServer(int status, std::string body, bool hang = false);
    ~TPushServer();
    TPushServer(const TPushServer &) = delete;
    TPushServer &operator=(const TPushServer &) = delete;

    QString Url() const;
    std::vector<Request> Requests() const;
    int RequestCount() const;
    // Ends held requests and joins the server.
    void Stop();

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    int m_status;
    std::string m_body;
    bool m_hang;
    mutable std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_stopping = false;
    std::vector<Request> m_requests;
};

// Runs the UI thread's events until `done` holds; the limit only keeps a broken build
// from hanging and is never what a test checks.
bool PumpUntil(const std::function<bool()> &done, int limitMs = 20000);

} // namespace tavrio::test
