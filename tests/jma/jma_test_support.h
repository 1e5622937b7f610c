#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tavrio::test {

// A loopback HTTP server that serves fixed bodies by path (404 for the rest) and
// counts the requests per path. Bodies can be changed while it runs.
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
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, QByteArray> m_bodies;
    std::map<std::string, int> m_requests;
};

// Points the JMA endpoints at the given addresses for one test and restores them.
class TScopedEndpoints {
public:
    TScopedEndpoints(const QString &quakeBase, const QString &releasePage);
    ~TScopedEndpoints();
};

// Runs the UI thread's events until `done` holds; the limit only keeps a broken build
// from hanging.
bool PumpUntil(const std::function<bool()> &done, int limitMs = 20000);

// A list.json entry as JMA writes it.
struct TListEntry {
    TListEntry(QString json, QString at, QString title = QStringLiteral("震源・震度情報"),
        QString anm = QStringLiteral("茨城県南部"),
        QString cod = QStringLiteral("+36.1+139.9-50000/"), QString maxi = QStringLiteral("3"),
        QString intCode = QString())
        : Json(std::move(json))
        , At(std::move(at))
        , Title(std::move(title))
        , Anm(std::move(anm))
        , Cod(std::move(cod))
        , Maxi(std::move(maxi))
        , IntCode(std::move(intCode))
    {
    }
    QString Json;
    QString At; // ISO 8601
    QString Title;
    QString Anm;
    QString Cod;
    QString Maxi;
    QString IntCode; // int[0].code when not empty
};
QByteArray ListJson(const std::vector<TListEntry> &entries);

// Points AppFolder at a fresh folder for one test, so its log files start empty.
class TScopedAppFolder {
public:
    TScopedAppFolder();
    ~TScopedAppFolder();

private:
    QTemporaryDir m_dir;
    QString m_saved;
};

// The folder of the real JMA samples, empty when absent.
QString JmaSampleDir();
// The error log of the test's program folder, empty when none was written.
QString ErrorLogText();

} // namespace tavrio::test
