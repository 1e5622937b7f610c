#include "desktop_services.h"

#include <atomic>

#include <QDBusConnectionInterface>
#include <QStandardPaths>

#include "test_support.h"

namespace tavrio::test {

namespace {

// Shared by all buses in the process, because Qt keeps connections by name for the whole process
// and connectToBus returns the existing one for a name already in use.
std::atomic<int> g_connectionNumber{0};

// A session bus that lets every connection own any name and talk to anyone; nothing is
// activated on demand, so a missing service is answered at once.
QByteArray BusConfig(const QString &socket)
{
    // Listening on the given socket path keeps this bus apart from the session bus of the desktop
    // the tests run on.
    return QStringLiteral(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:path=%1</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n")
        .arg(socket)
        .toUtf8();
}

} // namespace

TSessionBus::TSessionBus() = default;

TSessionBus::~TSessionBus()
{
    Stop();
}

bool TSessionBus::Start(QString &error)
{
    // Looking for the program first lets the error name the package to install instead of a bare
    // start failure.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        error = QStringLiteral("dbus-daemon not found; scripts/deps installs it (Debian package "
                               "dbus-daemon)");
        return false;
    }
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    WriteFile(config, BusConfig(m_dir.filePath(QStringLiteral("bus"))));
    // Without --nofork the daemon would detach, and m_daemon could neither see its state nor end
    // it. The 1 in --print-address sends the address to standard output, which is read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    QByteArray line;
    // The address can arrive in pieces, so output is collected until a line break. The loop also
    // ends when the daemon exits, which avoids waiting the full 20 seconds after a failed start.
    PumpUntil(
        [&] {
            m_daemon.waitForReadyRead(50);
            line += m_daemon.readAllStandardOutput();
            return line.contains('\n') || m_daemon.state() == QProcess::NotRunning;
        },
        20000);
    m_address = QString::fromUtf8(line.trimmed());
    if (m_address.isEmpty()) {
        error = QStringLiteral("dbus-daemon did not start: ")
            + QString::fromLocal8Bit(m_daemon.readAllStandardError());
        // After a timeout the daemon may still be running, so it is ended here before the failure
        // is reported.
        Stop();
        return false;
    }
    return true;
}

QDBusConnection TSessionBus::Connect()
{
    // Each call opens a connection of its own, so a fake service and its client can be separate
    // peers on the bus. The name is noted so that Stop can close it.
    const QString name = QStringLiteral("tavrio-test-bus-%1").arg(++g_connectionNumber);
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

void TSessionBus::Stop()
{
    // Connections are closed before the daemon ends, so none of them sees its bus vanish. A second
    // call finds an empty list and a stopped process and does nothing, so the destructor may
    // follow an explicit Stop.
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    m_connections.clear();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // The daemon gets five seconds to end by itself before it is killed; the second wait lets
        // the process finish before its QProcess can be destroyed.
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

TXServer::~TXServer()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

bool TXServer::Start(QString &error)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        error = QStringLiteral("Xvfb not found; scripts/deps installs it (Debian package xvfb)");
        return false;
    }
    // -displayfd: the server picks a free display and writes its number once it accepts
    // connections.
    m_server.start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp")});
    QByteArray number;
    PumpUntil(
        [&] {
            m_server.waitForReadyRead(50);
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        20000);
    bool ok = false;
    // Output of "99" and a line break becomes display ":99". Empty output does not convert, so
    // this one check covers both an early exit and a timeout; a server still running then is ended
    // by the destructor.
    const int display = number.trimmed().toInt(&ok);
    if (!ok) {
        error = QStringLiteral("Xvfb did not start: ")
            + QString::fromLocal8Bit(m_server.readAllStandardError());
        return false;
    }
    m_display = QStringLiteral(":%1").arg(display);
    return true;
}

bool TFakeNotificationServer::Register(QDBusConnection bus)
{
    // The object is registered before the name is claimed, so a client that sees the name finds
    // the object behind it. If the object cannot be registered, the name is not requested.
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
               QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint TFakeNotificationServer::Notify(const QString &app_name, uint replaces_id,
    const QString &app_icon, const QString &summary, const QString &body, const QStringList &,
    const QVariantMap &hints, int expire_timeout)
{
    TReceivedNote note{app_name, replaces_id, app_icon, summary, body, hints, expire_timeout, 0};
    if (Hang) {
        // The delayed reply makes QtDBus send no answer, so the caller keeps waiting and the 0
        // returned here never reaches it. The note is still recorded, with id 0, and the message
        // is held.
        setDelayedReply(true);
        m_held << message();
        Notes << note;
        return 0;
    }
    // A replacement keeps the id it names and uses up no new one; only a note with replaces_id 0
    // advances the counter.
    note.Id = replaces_id != 0 ? replaces_id : m_nextId++;
    Notes << note;
    return note.Id;
}

void TFakeNotificationServer::CloseNotification(uint)
{
}

QStringList TFakeNotificationServer::GetCapabilities()
{
    return {QStringLiteral("body")};
}

QString TFakeNotificationServer::GetServerInformation(
    QString &vendor, QString &version, QString &spec_version)
{
    // QtDBus sends the return value as the first output and the reference parameters after it,
    // giving the order name, vendor, version, spec version.
    vendor = QStringLiteral("Tavrio tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

bool TFakeScreenSaver::Register(QDBusConnection bus)
{
    return bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this,
               QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

uint TFakeScreenSaver::Inhibit(const QString &application_name, const QString &reason_for_inhibit)
{
    // Held lists the inhibitions still in force, while Calls keeps the full history in order, so a
    // test can check both the present state and the sequence.
    const uint cookie = m_nextCookie++;
    Held << cookie;
    Calls << QStringLiteral("Inhibit %1 %2 -> %3")
                 .arg(application_name, reason_for_inhibit)
                 .arg(cookie);
    return cookie;
}

void TFakeScreenSaver::UnInhibit(uint cookie)
{
    // A cookie that is not held changes nothing in Held, but the call is still logged.
    Held.removeAll(cookie);
    Calls << QStringLiteral("UnInhibit %1").arg(cookie);
}

void TFakeScreenSaver::SimulateUserActivity()
{
    Calls << QStringLiteral("SimulateUserActivity");
}

} // namespace tavrio::test
