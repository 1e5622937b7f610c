#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// Small helpers shared by the resource generators: reading the raw CSV tables and
// writing outputs. The generators stop with a message on the first inconsistency, so a
// bad input never produces a half-right table.
namespace tavrio::tools {

struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One CSV record: fields split at commas, double-quoted fields may hold commas and "".
QStringList SplitCsvLine(const QString &line);

// All records of a UTF-8 CSV file (BOM dropped, LF or CR LF), empty lines skipped.
std::vector<QStringList> ReadCsv(const QString &path, bool hasHeader);

QByteArray ReadAll(const QString &path);
void WriteAll(const QString &path, const QByteArray &bytes);

// Lines joined with CR LF after each, encoded as UTF-8, with or without a BOM.
QByteArray CrLfText(const QStringList &lines, bool bom);

int ToInt(const QString &text, const QString &what);
double ToDouble(const QString &text, const QString &what);

} // namespace tavrio::tools
