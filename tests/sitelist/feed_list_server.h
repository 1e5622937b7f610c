/*
 * Runs a small HTTP server on its own thread for as long as the object lives, so a test can point
 * a download at Url().
 */
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <httplib.h>

#include <QString>

namespace tavrio::test {

// Serves one body at /SiteList/sitelist.json on a loopback port chosen by the system,
// or only a status when it is not 200.
class TFeedListServer {
public:
    explicit TFeedListServer(std::string body, int status = 200)
    {
        m_server.Get("/SiteList/sitelist.json",
            [body = std::move(body), status](const httplib::Request &, httplib::Response &res) {
                res.status = status;
                if (status == 200)
                    res.set_content(body, "application/json");
            });
        // Binding before the thread starts means the port is known once the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The wait makes sure that stop() in the destructor meets a server that is already
        // running.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TFeedListServer()
    {
        m_server.stop();
        // Destroying a std::thread that was not joined would end the process.
        m_thread.join();
    }
    TFeedListServer(const TFeedListServer &) = delete;
    TFeedListServer &operator=(const TFeedListServer &) = delete;

    int Port() const { return m_port; }
    QString Url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/SiteList/sitelist.json").arg(m_port);
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

} // namespace tavrio::test
