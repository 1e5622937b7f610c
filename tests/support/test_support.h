#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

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

// Runs the UI thread's events and polls `done` every `pollMs` until it holds or `limitMs`
// passes. The limit only keeps a broken build from hanging; it is never the thing a test
// checks, so it is generous.
bool PumpUntil(const std::function<bool()> &done, int limitMs = 20000, int pollMs = 2);

// "Tavrio.ini" with every outside service on a closed loopback port (127.0.0.1:9, where
// nothing answers): the feed, the time server, the push service, the feed's side files,
// the volcano pages and every [Endpoints] entry. `extra` is ini text (any line ending)
// whose values replace these or add to them, keys and sections matched ignoring case.
// The test main writes it into the program folder before any test, and every
// TScopedAppFolder starts with it, so a test that builds settings from that folder
// cannot reach outside by forgetting to.
QByteArray LoopbackIni(const QString &extra = {});

// Points AppFolder (and PicturesFolder inside it) at a fresh folder for one test, holding
// only "Tavrio.ini" with `ini` (LoopbackIni() by default), and restores both afterwards.
class TScopedAppFolder {
public:
    explicit TScopedAppFolder(const QByteArray &ini = LoopbackIni());
    ~TScopedAppFolder();
    TScopedAppFolder(const TScopedAppFolder &) = delete;
    TScopedAppFolder &operator=(const TScopedAppFolder &) = delete;

    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }
    QString IniPath() const { return FilePath(QStringLiteral("Tavrio.ini")); }
    // The content of a file of the folder (a log file, say), empty when it does not exist.
    QString LogText(const QString &fileName) const;

private:
    QTemporaryDir m_dir;
    QString m_savedFolder;
    QString m_savedPictures;
};

// The error log of the current program folder, empty when none was written.
QString ErrorLogText();

} // namespace tavrio::test
