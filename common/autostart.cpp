/*
 * Creates, removes and looks for the desktop entry that starts the program at login.
 * SetStartAtLogin checks the program path, has AutostartEntryText build the text with ExecArgument
 * quoting the path, and writes the file. The file's presence is the only state, and StartsAtLogin
 * looks for it under the same name.
 */
#include "common/autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace tavrio {

namespace {

// One argument of an Exec key. Reserved characters make it a quoted argument, in which
// '"', '`', '$' and '\' take a backslash in front; '%' is doubled everywhere, since a
// single one starts a field code. The string rules of the file then double every
// backslash, so a quoted '$' is written \\$ and a backslash four times.
QString ExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument has to be written as "", or it would vanish from the command line.
    bool quote = argument.isEmpty();
    for (QChar c : argument)
        quote = quote || reserved.contains(c);
    QString out;
    for (QChar c : argument) {
        if (c == u'%')
            out += QStringLiteral("%%");
        else if (c == u'\\')
            out += QStringLiteral("\\\\\\\\");
        else if (c == u'"' || c == u'`' || c == u'$')
            out += QStringLiteral("\\\\") + c;
        else
            out += c;
    }
    // For example, /opt/a b$c becomes "/opt/a b\\$c", quoted for the blank and the '$', while
    // /opt/a%b becomes /opt/a%%b without quotes.
    return quote ? u'"' + out + u'"' : out;
}

} // namespace

QString DesktopEntryName()
{
    return QStringLiteral("jp.tavrio.Tavrio.desktop");
}

QString AutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart");
}

QString AutostartEntryText(const QString &program)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Tavrio\n"
                                  "Comment=Earthquake monitor for Japan, started at login\n"
                                  "Icon=jp.tavrio.Tavrio\n"
                                  "Terminal=false\n"
                                  "X-GNOME-Autostart-enabled=true\n");
    text += QStringLiteral("Exec=") + ExecArgument(program) + u'\n';
    return text;
}

bool SetStartAtLogin(bool on, const QString &program, QString *error, const QString &folder)
{
    const QString path = folder + u'/' + DesktopEntryName();
    if (!on) {
        // QFile::remove fails on a missing file, so that case is answered first.
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = QStringLiteral("cannot remove ") + path;
        return false;
    }
    // A line break in the path would end the Exec line and let the rest be read as another key, so
    // control characters are refused.
    bool printable = !program.isEmpty();
    for (QChar c : program)
        printable = printable && !c.isNull() && c.category() != QChar::Other_Control;
    if (!printable) {
        if (error)
            *error = QStringLiteral("not a program path for a desktop entry: ") + program;
        return false;
    }
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create ") + folder;
        return false;
    }
    QSaveFile file(path);
    // The new text replaces the old entry at commit, so its result has to be checked as well as
    // the write's.
    if (!file.open(QIODevice::WriteOnly) || file.write(AutostartEntryText(program).toUtf8()) < 0
        || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write ") + path + QStringLiteral(": ")
                + file.errorString();
        return false;
    }
    return true;
}

// Tests for the file alone: an entry that runs another path or is disabled by a key inside it
// still counts.
bool StartsAtLogin(const QString &folder)
{
    return QFile::exists(folder + u'/' + DesktopEntryName());
}

} // namespace tavrio
