#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

} // namespace tavrio::test
