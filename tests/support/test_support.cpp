#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/endpoints.h"

namespace tavrio::test {

QString SharedDataDir()
{
    const QString dir = QDir::cleanPath(QStringLiteral(TAVRIO_SHARED_DATA));
    return QFileInfo(dir).isDir() ? dir : QString();
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray LoopbackEndpointsIni(const QList<QPair<QString, QString>> &overrides)
{
    QString section = QStringLiteral("[Endpoints]\r\n");
    for (const QString &key : EndpointKeys()) {
        QString address = QStringLiteral("http://127.0.0.1:9/");
        for (const auto &[name, value] : overrides)
            if (name.compare(key, Qt::CaseInsensitive) == 0)
                address = value;
        section += key + u'=' + address + QStringLiteral("\r\n");
    }
    return section.toUtf8();
}

} // namespace tavrio::test
