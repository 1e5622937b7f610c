/*
 * Lets tests run networked code against a loopback server in the same process. A test stores
 * bodies by path, TScopedEndpoints sends the program's requests to the server's address, and
 * PumpUntil runs the Qt events that bring the results back. The server answers on threads of its
 * own, so one mutex guards both the bodies and the request counts. The server has to exist before
 * the endpoints are set, because its port is known only then. The endpoint overrides and AppFolder
 * are process-wide, so the scope objects that change them must not overlap.
 */
#include "jma_test_support.h"

#include <chrono>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include "common/endpoints.h"
#include "common/globals.h"
#include "common/log.h"
#include "test_support.h"

namespace tavrio::test {

TJmaTestServer::TJmaTestServer()
{
    m_server.Get(R"(/.*)", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(m_mutex);
        // Counted before the lookup, so requests that end in 404 count too.
        ++m_requests[request.path];
        const auto it = m_bodies.find(request.path);
        if (it == m_bodies.end()) {
            response.status = 404;
            response.set_content("not here", "text/plain");
            return;
        }
        response.set_content(it->second.toStdString(), "application/json");
    });
    // Binding before the thread starts means the port is known when the constructor returns. The
    // system picks a free one, so test programs running side by side do not collide.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // Without this wait a very short test could call stop() before the server runs; the stop could
    // then be lost and the join in the destructor would hang.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TJmaTestServer::~TJmaTestServer()
{
    // Makes listen_after_bind return, which ends the thread. It must be joined, since destroying a
    // joinable std::thread terminates the program.
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TJmaTestServer::SetBody(const std::string &path, const QByteArray &body)
{
    std::lock_guard lock(m_mutex);
    m_bodies[path] = body;
}

int TJmaTestServer::Requests(const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_requests.find(path);
    return it == m_requests.end() ? 0 : it->second;
}

QString TJmaTestServer::QuakeBase() const
{
    return Url(QStringLiteral("/bosai/quake/data/"));
}

QString TJmaTestServer::Url(const QString &path) const
{
    // The path goes in last, so a "%1" inside it is not taken for a marker.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

TScopedEndpoints::TScopedEndpoints(const QString &quakeBase, const QString &releasePage)
{
    SetEndpointOverrides(
        {{QStringLiteral("JmaQuake"), quakeBase}, {QStringLiteral("ReleasePage"), releasePage}});
}

TScopedEndpoints::~TScopedEndpoints()
{
    SetEndpointOverrides({});
}

bool PumpUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before any event runs, so one that already holds returns true at
    // once.
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns as soon as nothing is pending, so this pause keeps the loop from
        // spinning.
        QThread::msleep(2);
    }
    return true;
}

QByteArray ListJson(const std::vector<TListEntry> &entries)
{
    QJsonArray array;
    for (const TListEntry &e : entries) {
        QJsonObject o;
        o.insert(QStringLiteral("json"), e.Json);
        o.insert(QStringLiteral("at"), e.At);
        o.insert(QStringLiteral("rdt"), e.At);
        // For a name like "20260728163528_20260728162718_VXSE5k_2.json" this gives
        // "20260728163528"; a short one like "2.json" stays whole.
        o.insert(QStringLiteral("eid"), e.Json.left(14));
        o.insert(QStringLiteral("ttl"), e.Title);
        o.insert(QStringLiteral("ift"), QStringLiteral("発表"));
        o.insert(QStringLiteral("ser"), 0);
        o.insert(QStringLiteral("anm"), e.Anm);
        o.insert(QStringLiteral("acd"), e.Anm.isEmpty() ? QString() : QStringLiteral("301"));
        o.insert(QStringLiteral("cod"), e.Cod);
        o.insert(QStringLiteral("mag"), e.Cod.isEmpty() ? QString() : QStringLiteral("4.5"));
        o.insert(QStringLiteral("maxi"), e.Maxi);
        QJsonArray intensities;
        if (!e.IntCode.isEmpty()) {
            QJsonObject pref;
            pref.insert(QStringLiteral("code"), e.IntCode);
            pref.insert(QStringLiteral("maxi"), e.Maxi);
            pref.insert(QStringLiteral("city"), QJsonArray());
            intensities.append(pref);
        }
        o.insert(QStringLiteral("int"), intensities);
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

TScopedAppFolder::TScopedAppFolder()
    : m_saved(AppFolder)
{
    AppFolder = m_dir.path();
}

TScopedAppFolder::~TScopedAppFolder()
{
    // Runs before m_dir is destroyed, so AppFolder never names the deleted folder.
    AppFolder = m_saved;
}

QString JmaSampleDir()
{
    const QString shared = SharedDataDir();
    return shared.isEmpty() ? QString() : shared + QStringLiteral("/jma_quake");
}

QString ErrorLogText()
{
    QFile file(AppFolder + u'/' + LogFileName(ltError));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace tavrio::test
