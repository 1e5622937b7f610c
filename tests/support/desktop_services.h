#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

// Stand-ins for the desktop around the program: a D-Bus session bus of the test's own
// (a real dbus-daemon on a socket in a temporary folder, killed at the end), the
// notification and screen saver services as objects on it, and a small X server (Xvfb).
// Each test starts its own, so no test sees another's bus or display.
namespace tavrio::test {

// A dbus-daemon of its own. Start fails with a message naming what is missing.
class TSessionBus {
public:
    TSessionBus();
    ~TSessionBus();
    TSessionBus(const TSessionBus &) = delete;
    TSessionBus &operator=(const TSessionBus &) = delete;

    bool Start(QString &error);
    QString Address() const { return m_address; }
    // A new connection to this bus under a unique name; closed with the bus.
    QDBusConnection Connect();
    void Stop();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// Starts a bus or skips the test with the reason.
#define TAVRIO_START_SESSION_BUS(bus)                                                              \
    do {                                                                                           \
        QString busError_;                                                                         \
        if (!(bus).Start(busError_))                                                               \
            GTEST_SKIP() << busError_.toStdString();                                               \
    } while (0)

// Xvfb on a display it picks itself.
class TXServer {
public:
    TXServer() = default;
    ~TXServer();
    TXServer(const TXServer &) = delete;
    TXServer &operator=(const TXServer &) = delete;
    bool Start(QString &error);
    QString Display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// One Notify call as the server received it.
struct TReceivedNote {
    QString AppName;
    uint ReplacesId = 0;
    QString AppIcon;
    QString Summary;
    QString Body;
    QVariantMap Hints;
    int ExpireTimeout = 0;
    uint Id = 0; // the id answered
};

// org.freedesktop.Notifications at /org/freedesktop/Notifications. Answers Notify with
// the replaced id when one is given (as servers do), else a new one; or, when told to
// hang, never answers.
class TFakeNotificationServer final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Registers the object and takes the service name on `bus`; false when taken.
    bool Register(QDBusConnection bus);
    QList<TReceivedNote> Notes;
    bool Hang = false;

public Q_SLOTS:
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
        const QString &summary, const QString &body, const QStringList &actions,
        const QVariantMap &hints, int expire_timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &spec_version);

private:
    uint m_nextId = 100;
    QList<QDBusMessage> m_held; // unanswered calls while hanging
};

// org.freedesktop.ScreenSaver at /org/freedesktop/ScreenSaver, recording every call.
class TFakeScreenSaver final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    bool Register(QDBusConnection bus);
    // "Inhibit <app> <reason> -> <cookie>", "UnInhibit <cookie>", "SimulateUserActivity".
    QStringList Calls;
    QList<uint> Held; // cookies inhibiting now

public Q_SLOTS:
    uint Inhibit(const QString &application_name, const QString &reason_for_inhibit);
    void UnInhibit(uint cookie);
    void SimulateUserActivity();

private:
    uint m_nextCookie = 7000;
};

} // namespace tavrio::test
