#pragma once

#include <functional>

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct xcb_connection_t;

// The pieces the end-to-end tests share: the program in a temporary folder of its own,
// the feed replay server and an X server the test drives with xdotool (the stand-in for
// the push service is test::TPushServer). Everything runs as real processes or on
// loopback ports chosen by the system.
namespace tavrio::e2e {

// Built programs and the source tree, from the build.
QString BinaryPath(const QString &relative);
QString SourcePath(const QString &relative);

// Polls `done` every 100 ms (the checks read files and run xdotool) while the test's own
// events run: test::PumpUntil at the pace of a program in another process. The limit
// only keeps a broken run from hanging and is never what a test checks.
bool WaitFor(const std::function<bool()> &done, int limitMs);

// A temporary program folder with the `tavrio` binary copied in, and the program started
// from there as its own process.
class TProgramFolder {
public:
    TProgramFolder();
    ~TProgramFolder();
    TProgramFolder(const TProgramFolder &) = delete;
    TProgramFolder &operator=(const TProgramFolder &) = delete;

    // Copies the binary; false (with `error`) when it is not built.
    bool Prepare(QString &error);
    QString Path(const QString &name) const;
    QString Text(const QString &name) const;
    QStringList Files(const QString &folder, const QString &pattern) const;

    // "Tavrio.ini": test::LoopbackIni with the feed at `feedUrl`, the `endpoints` named
    // (key, address) and the values of `extraSections` (ini text) in place of its own.
    void WriteIni(const QString &feedUrl, const QString &extraSections,
        const QList<QPair<QString, QString>> &endpoints = {}) const;

    // A variable of the program's environment for the next Start (TZ, say).
    void SetEnvironment(const QString &name, const QString &value)
    {
        m_environment.insert(name, value);
    }
    // Starts the program with the given Qt platform ("offscreen" or "xcb" with `display`).
    bool Start(const QString &platform, const QString &display = {});
    // SIGTERM, as the desktop sends on log-out; true when the program ended by itself.
    bool Terminate(int limitMs);
    QProcess &Process() { return m_program; }

    // Keeps the folder after a failed test so its logs and pictures can be looked at.
    void KeepOnFailure(bool failed);

private:
    QTemporaryDir m_dir;
    QProcess m_program;
    QProcessEnvironment m_environment;
};

// The feed replay tool serving a folder of recorded seconds on a free loopback port.
class TFeedReplay {
public:
    ~TFeedReplay();
    // `secondsIntoRecording` of the recording play at the moment of the call. With a
    // `requestLog`, the server appends a line per request there (its --log).
    bool Start(const QString &folder, int secondsIntoRecording, QString &error,
        const QString &requestLog = {}, int port = 0);
    // Ends the server as a crash would, leaving its port free for a new Start.
    void Kill();
    int Port() const { return m_port; }
    QString FeedUrl() const;

private:
    QProcess m_process;
    int m_port = 0;
};

// Starts tools/feed-replay with `arguments` and reads the port it names; false, with a
// message, when it does not start or names none.
bool StartReplayTool(QProcess &process, const QStringList &arguments, int &port, QString &error);

// Copies the recording's first `seconds` documents (the quiet minute of the built-in
// scenario) into `target`, so a replay of them loops without ever carrying a warning.
bool CopyRecordingStart(const QString &scenario, const QString &target, int seconds);

// An X server of its own (Xvfb, no window manager) and xdotool to press the program's
// buttons as a user would.
class TXSession {
public:
    TXSession() = default;
    ~TXSession();
    TXSession(const TXSession &) = delete;
    TXSession &operator=(const TXSession &) = delete;
    // False, with a message naming the missing tool, when Xvfb or xdotool is absent.
    bool Start(QString &error);
    QString Display() const { return m_display; }

    // Runs xdotool on this display; the standard output trimmed, or empty on failure.
    bool Xdotool(const QStringList &args, QString *output = nullptr, int limitMs = 20000);
    // The id of the first visible window with this title (a regular expression without
    // its anchors), waiting up to `limitMs`.
    QString FindWindow(const QString &title, int limitMs);
    // A left click at (x, y) in the window's own pixels.
    bool Click(const QString &window, int x, int y);
    bool Keys(const QStringList &keys);
    bool Focus(const QString &window);
    // What the screen shows in `box` of the window (its own pixels), pop-ups over it
    // included; a null image when the X server cannot be read.
    QImage Grab(const QString &window, const QRect &box);

private:
    QProcess m_server;
    QString m_display;
    ::xcb_connection_t *m_connection = nullptr;
};

// Share of the pixels in the band of rows (and columns; all by default) that differ
// between two pictures of the same size (0 when the sizes differ or the band is empty).
double DifferingShare(const QImage &a, const QImage &b, int firstRow, int lastRow,
    int firstColumn = 0, int lastColumn = -1);

} // namespace tavrio::e2e
