/*
 * Gives tests plain file access, a bounded event pump, settings text that points at closed
 * loopback ports, and a temporary program folder. The settings are collected as sections of key
 * and value pairs, first the loopback defaults and then the caller's text, and are written out
 * once at the end, so a later value replaces an earlier one. The scoped folder works by swapping
 * the global folder paths, which the error log reader also follows.
 */
#include "test_support.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "common/endpoints.h"
#include "common/globals.h"
#include "common/log.h"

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

bool PumpUntil(const std::function<bool()> &done, int limitMs, int pollMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the limit, so one that already holds returns true without
    // running any event, and one that came true in the last round still counts.
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

namespace {

using TIniSection = std::pair<QString, std::vector<std::pair<QString, QString>>>;

// Sets `key` in `section`, adding either where missing, keys and sections ignoring case.
void SetIniValue(
    std::vector<TIniSection> &ini, const QString &section, const QString &key, const QString &value)
{
    auto s = std::find_if(ini.begin(), ini.end(), [&](const TIniSection &candidate) {
        return candidate.first.compare(section, Qt::CaseInsensitive) == 0;
    });
    if (s == ini.end()) {
        ini.push_back({section, {}});
        // The push may move the vector's storage, so the iterator has to be taken again.
        s = std::prev(ini.end());
    }
    for (auto &[name, current] : s->second)
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            // The value changes in place, so the key keeps its first spelling and position: an
            // extra "yahoourl=x" still comes out as "YahooURL=x".
            current = value;
            return;
        }
    s->second.emplace_back(key, value);
}

} // namespace

QByteArray LoopbackIni(const QString &extra)
{
    // Port 9 (discard) is closed on loopback: a request fails at once, nothing waits.
    const QString closed = QStringLiteral("http://127.0.0.1:9");
    std::vector<TIniSection> ini;
    SetIniValue(ini, QStringLiteral("NetAccess"), QStringLiteral("YahooURL"),
        closed + QStringLiteral("/RealTimeData/(date)/(datetime).json"));
    SetIniValue(ini, QStringLiteral("NetAccess"), QStringLiteral("NTPServerURL"),
        QStringLiteral("127.0.0.1"));
    SetIniValue(ini, QStringLiteral("NetAccess"), QStringLiteral("NTPPort"), QStringLiteral("9"));
    SetIniValue(ini, QStringLiteral("Yahoo"), QStringLiteral("MapUrl"),
        closed + QStringLiteral("/trench_sea_map.png"));
    SetIniValue(ini, QStringLiteral("Yahoo"), QStringLiteral("SiteListUrl"),
        closed + QStringLiteral("/SiteList/sitelist.json"));
    SetIniValue(ini, QStringLiteral("Yahoo"), QStringLiteral("ShindoColorUrl"),
        closed + QStringLiteral("/kyoshin.css"));
    SetIniValue(ini, QStringLiteral("Notification"), QStringLiteral("SendUrl"),
        closed + QStringLiteral("/fcm/send"));
    SetIniValue(ini, QStringLiteral("VolCam"), QStringLiteral("MainURL"),
        closed + QStringLiteral("/volcam.php"));
    SetIniValue(ini, QStringLiteral("VolCam"), QStringLiteral("ImageURL"), closed + u'/');
    SetIniValue(ini, QStringLiteral("VolCam"), QStringLiteral("VolInfoUrl"),
        closed + QStringLiteral("/activity_info/"));
    for (const QString &key : EndpointKeys())
        SetIniValue(ini, QStringLiteral("Endpoints"), key, closed + u'/');

    QString section;
    // Splitting at LF and trimming removes the CR of CR LF text as well.
    for (QString line : extra.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !section.isEmpty())
            SetIniValue(ini, section, line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }

    QString text;
    for (const auto &[name, values] : ini) {
        text += u'[' + name + QStringLiteral("]\r\n");
        for (const auto &[key, value] : values)
            text += key + u'=' + value + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

TScopedAppFolder::TScopedAppFolder(const QByteArray &ini)
    : m_savedFolder(AppFolder)
    , m_savedPictures(PicturesFolder)
{
    // The initialisers above have already saved the old paths. The destructor's body puts them
    // back before the member folder is deleted, so the globals do not point at a removed folder,
    // and nested scopes unwind in reverse order.
    AppFolder = m_dir.path();
    PicturesFolder = m_dir.filePath(QStringLiteral("Pictures"));
    WriteFile(IniPath(), ini);
}

TScopedAppFolder::~TScopedAppFolder()
{
    AppFolder = m_savedFolder;
    PicturesFolder = m_savedPictures;
}

QString TScopedAppFolder::LogText(const QString &fileName) const
{
    return QString::fromUtf8(ReadFile(FilePath(fileName)));
}

QString ErrorLogText()
{
    // The path is built at the call, so inside a TScopedAppFolder this reads that folder's log.
    return QString::fromUtf8(ReadFile(AppFolder + u'/' + LogFileName(ltError)));
}

} // namespace tavrio::test
