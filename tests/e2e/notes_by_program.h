#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "desktop_services.h"

namespace tavrio::e2e {

// The desktop's notification service for several programs on one session bus: every
// Notify is answered as test::TFakeNotificationServer answers it (one id counter for the
// whole desktop, the replaced id given back) and kept with the process id of the program
// that sent it, which the bus daemon knows for each of its connections.
class TNotesByProgram final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Registers the object and takes the service name on `bus`; false when taken.
    bool Register(QDBusConnection bus);
    // The notes from the process `pid`, in the order they came.
    QList<test::TReceivedNote> Of(qint64 pid) const;
    // The notes from a process that is none of `pids` (none expected).
    int FromOthers(const QList<qint64> &pids) const;

public Q_SLOTS:
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
        const QString &summary, const QString &body, const QStringList &actions,
        const QVariantMap &hints, int expire_timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &spec_version);

private:
    test::TFakeNotificationServer m_server; // answers; never registered itself
    QList<qint64> m_senders; // beside m_server.Notes
};

} // namespace tavrio::e2e
