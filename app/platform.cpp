/*
 * Chooses the folders the program writes to and answers questions about its version, the screen,
 * files and the system. InitFolder fills the globals AppFolder and PicturesFolder, and has to run
 * before ExecuteFile, which resolves relative paths against AppFolder. Functions with a try block
 * log an exception and carry on with a fallback value.
 */
#include "app/platform.h"

#include <exception>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <QWindow>

#include "common/autostart.h"
#include "common/globals.h"
#include "common/log.h"
#include "tavrio_version.h"

namespace tavrio {

QString GetAppName()
{
    return QStringLiteral("Tavrio");
}

namespace {

bool FolderIsWritable(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // Permission bits lie for root and on some mounts: try to create a file.
    QTemporaryFile probe(folder + QStringLiteral("/.tavrio_write_probe_XXXXXX"));
    // The probe file is deleted when the object goes out of scope, so the check leaves nothing
    // behind.
    return probe.open();
}

} // namespace

bool IsInstalledProgramFolder(const QString &exeFolder)
{
    // <prefix>/bin beside <prefix>/share/applications/<desktop entry>: put there by an
    // install or the package, where bin/ is shared by every program and user.
    const QDir bin(exeFolder);
    if (bin.dirName() != QStringLiteral("bin"))
        return false;
    // For /usr/bin this looks in /usr/share/applications. A folder that is merely called bin,
    // without the entry beside it, does not count as installed.
    return QFileInfo::exists(bin.absoluteFilePath(
        QStringLiteral("../share/applications/") + DesktopEntryName()));
}

// A portable copy keeps its data beside the executable; an installed or read-only one uses the
// user's data folder, created here if needed. The install check comes first so that root, who can
// write to /usr/bin, neither probes it nor puts data there.
QString ChooseAppFolder(const QString &exeFolder, const QString &userDataFolder)
{
    if (!IsInstalledProgramFolder(exeFolder) && FolderIsWritable(exeFolder))
        return QDir::cleanPath(exeFolder);
    QDir().mkpath(userDataFolder);
    return QDir::cleanPath(userDataFolder);
}

void InitFolder()
{
    try {
        QString exeFolder = QCoreApplication::applicationDirPath();
        QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (dataFolder.isEmpty())
            dataFolder = QDir::homePath() + QStringLiteral("/.local/share/Tavrio");
        AppFolder = ChooseAppFolder(exeFolder, dataFolder);
        PicturesFolder = AppFolder + QStringLiteral("/Pictures");
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("InitFolder"), QString::fromUtf8(e.what()));
    }
}

void ExecuteFile(const QString &pathOrUrl)
{
    try {
        // AssumeLocalFile makes text without a scheme a file path, where a bare name with a dot
        // could otherwise be taken for a web host.
        QUrl url = QUrl::fromUserInput(pathOrUrl, AppFolder, QUrl::AssumeLocalFile);
        QDesktopServices::openUrl(url);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("(MiscPlatformUnit)ExecuteFile"), QString::fromUtf8(e.what()));
    }
}

int VersionBuildNumber(const QString &text)
{
    const QStringList parts = text.split(u'.');
    // The build number needs at least three parts: "1.2.3" gives 3, while "1.2" and "1.2.3-beta"
    // give 0.
    if (text.isEmpty() || parts.size() <= 2)
        return 0;
    bool ok = false;
    const int n = parts.last().toInt(&ok);
    return ok ? n : 0;
}

int GetVersionInfo(QString &text)
{
    text = QStringLiteral(TAVRIO_VERSION_TEXT);
    try {
        return VersionBuildNumber(text);
    } catch (const std::exception &e) {
        AddErrorLog(
            QStringLiteral("(MicsPlatFormUnit)GetVersionInfo"), QString::fromUtf8(e.what()));
        return 0;
    }
}

TPointF GetScreenSize()
{
    if (!WindowShown.load())
        return {};
    try {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return {};
        const QSize s = screen->size();
        return {static_cast<float>(s.width()), static_cast<float>(s.height())};
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("MiscPlatformUnit.GetScreenSize"), QString::fromUtf8(e.what()));
        return {};
    }
}

float GetScreenScale()
{
    if (!WindowShown.load())
        return 1.0f;
    try {
        // Screens may differ in scale, so the focused window's ratio is preferred, then the first
        // top-level window's, then the primary screen's.
        const QWindow *window = QGuiApplication::focusWindow();
        if (!window && !QGuiApplication::topLevelWindows().isEmpty())
            window = QGuiApplication::topLevelWindows().first();
        if (window)
            return static_cast<float>(window->devicePixelRatio());
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? static_cast<float>(screen->devicePixelRatio()) : 1.0f;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("MiscPlatformUnit.GetScreenScale"), QString::fromUtf8(e.what()));
        return 1.0f;
    }
}

qint64 GetFileSize(const QString &path)
{
    const QFileInfo info(path);
    // -1 tells a missing file or a folder from an empty file, which gives 0.
    if (!info.exists() || !info.isFile())
        return -1;
    return info.size();
}

QString FormatOSVersion(int major, const QString &build)
{
    // Windows 11 still reports major version 10 and differs by build: 22631 gives "11 (22631)",
    // 19045 gives "10 (19045)". A build that is not a plain integer, such as a dotted kernel
    // version, leaves 10.
    if (major == 10) {
        bool ok = false;
        const int b = build.toInt(&ok);
        return QStringLiteral("%1 (%2)").arg(ok && b >= 22000 ? 11 : 10).arg(build);
    }
    return QStringLiteral("%1 (%2)").arg(major).arg(build);
}

QString GetOSVersion()
{
    const int major = QSysInfo::productVersion().section(u'.', 0, 0).toInt();
    return FormatOSVersion(major, QSysInfo::kernelVersion());
}

void LimitHeaps()
{
#if defined(__GLIBC__)
    // One arena for all threads keeps freed memory from being spread over several heaps, at the
    // price of threads sharing its lock. Arenas that already exist are not merged, so call this
    // before threads start.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void ReleaseFreeMemory()
{
#if defined(__GLIBC__)
    // Hands free heap pages back to the system, keeping no spare room at the top; does nothing
    // without glibc.
    malloc_trim(0);
#endif
}

} // namespace tavrio
