#include "push_server.h"

#include <chrono>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace tavrio::test {

TPushServer::TPushServer(int status, std::string body, bool hang)
    : m_status(status)
    , m_body(std::move(body))
    , m_hang(hang)
{
    m_server.Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
        {
            std::unique_lock lock(m_mutex);
            m_requests.push_back({req.path, req.body, req.get_header_value("Authorization"),
                req.get_header_value("Content-Type")});
            if (m_hang)
                m_release.wait(lock, [this] { return m_stopping; });
        }
        res.status = m_status;
        res.set_content(m_body, "text/plain");
    });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() only reaches a server that is already accepting.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TPushServer::~TPushServer()
{
    Stop();
}

void TPushServer::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_release.notify_all();
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString TPushServer::Url() const
{
    return QStringLiteral("http://127.0.0.1:%1/fcm/send").arg(m_port);
}

std::vector<TPushServer::Request> TPushServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int TPushServer::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

bool PumpUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace tavrio::test
