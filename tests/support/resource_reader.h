#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Plain readers for the built-in resources, as the tests see them through the
// program's resource system (":/<name>").
namespace tavrio::test {

QByteArray ResourceBytes(const QString &name);
// The text split into lines at CR LF; the BOM is dropped and `hadBom` tells whether it
// was there; `bareLf` is set when a line ended in LF alone.
QStringList ResourceLines(const QString &name, bool *hadBom = nullptr, bool *bareLf = nullptr);
QImage ResourceImage(const QString &name);

} // namespace tavrio::test
