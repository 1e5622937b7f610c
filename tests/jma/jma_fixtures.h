#pragma once

#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

// The JMA tests' own pieces; the local server (TJmaTestServer), the wait and the program
// folder are the shared ones of tests/support.
#include "local_servers.h"
#include "test_support.h"

namespace tavrio::test {

// Points the JMA endpoints at the given addresses for one test and restores them.
class TScopedEndpoints {
public:
    TScopedEndpoints(const QString &quakeBase, const QString &releasePage);
    ~TScopedEndpoints();
};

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

// The folder of the real JMA samples, empty when absent.
QString JmaSampleDir();

} // namespace tavrio::test
