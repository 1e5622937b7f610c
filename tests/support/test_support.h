#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tavrio::test {

// The public sample data beside the repository, or empty when it is absent (a plain
// clone); tests that need it skip with a message.
QString SharedDataDir();
#define TAVRIO_REQUIRE_SHARED_DATA()                                                               \
    do {                                                                                           \
        if (::tavrio::test::SharedDataDir().isEmpty())                                             \
            GTEST_SKIP() << "../shared/data is absent; sample-data test skipped";                  \
    } while (0)

QByteArray ReadFile(const QString &path);
void WriteFile(const QString &path, const QByteArray &bytes);

// An "[Endpoints]" ini section that sends every outside service to a loopback port where
// nothing answers, except those named in `overrides` (key, address). A window built in a
// test loads it from "Tavrio.ini", so nothing ever leaves the machine.
QByteArray LoopbackEndpointsIni(const QList<QPair<QString, QString>> &overrides = {});

} // namespace tavrio::test
