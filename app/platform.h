#pragma once

#include <QString>

#include "common/records.h"

// Everything that asks the operating system something goes through here.
namespace tavrio {

QString GetAppName();
// AppFolder := the executable's folder when it is writable (portable use), else the
// per-user application data folder, created when missing. Also sets PicturesFolder.
void InitFolder();
// Pure rule behind InitFolder, for tests: the folder to use given the executable's. An
// installed program (IsInstalledProgramFolder) always uses the per-user folder, even
// where it could write into bin/ (as root).
QString ChooseAppFolder(const QString &exeFolder, const QString &userDataFolder);
bool IsInstalledProgramFolder(const QString &exeFolder);
// Opens a file or web address with the system's default handler; returns at once.
void ExecuteFile(const QString &pathOrUrl);
// The dotted version text of the build in `text`; the result is its last number when
// it has three or more parts, else 0.
int GetVersionInfo(QString &text);
int VersionBuildNumber(const QString &text);
TPointF GetScreenSize();
float GetScreenScale();
qint64 GetFileSize(const QString &path);
// "major (build)". On Linux the major version is the distribution's (Debian "12") and
// the build is the kernel release ("6.1.0-18-amd64").
QString GetOSVersion();
// The layout rule itself: Windows 10 builds from 22000 on are called 11.
QString FormatOSVersion(int major, const QString &build);
// Before any thread starts: worker threads share the heap with the UI thread. Each
// thread would otherwise get a heap of its own, whose free pages stay resident; the
// threads allocate a few blocks a second, far too few to wait on each other.
void LimitHeaps();
// Hands the free pages inside the heap back to the system. The C library returns only
// the free end of the heap by itself; what start-up and a warning leave free between
// blocks in use stays resident otherwise, all day.
void ReleaseFreeMemory();

} // namespace tavrio
