// libFuzzer target for the settings file: any bytes must load as sections and keys (the
// damaged lines counted and skipped) without a crash, a leak or undefined behaviour, and
// what the program writes back must read back the same. The first byte picks the reader:
// even, the ini alone; odd, the whole settings model, every section reading its values
// from the file and writing them back. Built by fuzz/build_readers.sh.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "common/globals.h"
#include "settings/ini_file.h"
#include "settings/options.h"

using namespace tavrio;

namespace {

QString g_iniPath;

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASCII letters swapped to the other case; names match without regard to their case.
QString OtherCase(QString name)
{
    for (QChar &c : name) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        else if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return name;
}

void CheckIni(const QByteArray &bytes)
{
    TIniFile ini;
    const int damaged = ini.LoadFromBytes(bytes);
    if (damaged < 0)
        __builtin_trap();
    // Every key reads back as the section lists it: the first of equal names wins in
    // both, whatever the case of the name asked for.
    for (const QString &section : ini.Sections()) {
        if (!ini.SectionExists(OtherCase(section)))
            __builtin_trap();
        for (const auto &[key, value] : ini.SectionValues(section)) {
            if (ini.ReadString(OtherCase(section), OtherCase(key), QStringLiteral("\x01")) != value)
                __builtin_trap();
        }
    }
    // What is written reads back the same, and writing that again changes nothing.
    const QByteArray written = ini.ToBytes();
    TIniFile again;
    if (again.LoadFromBytes(written) != 0 || !again.SameContent(ini))
        __builtin_trap();
    if (again.ToBytes() != written)
        __builtin_trap();
    // Taking every key over into an empty ini rebuilds the same keys and values (empty
    // sections carry no key, so none is taken over).
    TIniFile empty;
    TIniFile rebuilt;
    rebuilt.TakeChangesFrom(ini, empty);
    qsizetype filled = 0;
    for (const QString &section : ini.Sections()) {
        const auto values = ini.SectionValues(section);
        filled += values.isEmpty() ? 0 : 1;
        if (rebuilt.SectionValues(section) != values)
            __builtin_trap();
    }
    if (rebuilt.Sections().size() != filled)
        __builtin_trap();
}

void CheckOptions(const QByteArray &bytes)
{
    QFile::remove(g_iniPath);
    {
        QFile file(g_iniPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return;
    }
    QByteArray first;
    {
        TOptions options(g_iniPath);
        options.WriteAll();
        first = ReadAll(g_iniPath);
    }
    // Values the settings wrote are read back as written: a second load and save of the
    // program's own file leaves it as it was.
    {
        TOptions options(g_iniPath);
        options.WriteAll();
    }
    if (ReadAll(g_iniPath) != first)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    AppFolder = QDir::tempPath() + QStringLiteral("/tavrio-ini-fuzz");
    QDir().mkpath(AppFolder);
    g_iniPath = AppFolder + QStringLiteral("/Tavrio.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(
        reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & 1)
        CheckOptions(bytes);
    else
        CheckIni(bytes);
    return 0;
}
