/*
 * Runs the program under test as a separate process in a folder of its own, with a replayed feed
 * and a private X display to act on. A test prepares the folder, starts the display and the replay
 * server, writes the ini with the server's address, and then starts the program. Input goes to the
 * window through xdotool, while pictures are read back over an xcb connection and compared pixel
 * by pixel. Set-up failures mostly come back as false with a text in error, so that a test can
 * choose between skipping and failing. The objects own their processes and end them when
 * destroyed.
 */
#include "e2e_harness.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include "test_support.h"

namespace tavrio::e2e {

// The build folder is fixed at compile time through the macro. Nothing here checks that the file
// exists, so callers test for it before use.
QString BinaryPath(const QString &relative)
{
    return QStringLiteral(TAVRIO_BINARY_DIR "/") + relative;
}

QString SourcePath(const QString &relative)
{
    return QStringLiteral(TAVRIO_SOURCE_DIR "/") + relative;
}

// Returns once the condition holds or the limit runs out. The picture tests also pass a condition
// that is always false, which turns the call into a plain pause of limitMs.
bool WaitFor(const std::function<bool()> &done, int limitMs)
{
    return tavrio::test::PumpUntil(done, limitMs, 100);
}

// ---- program folder -------------------------------------------------------------------

TProgramFolder::TProgramFolder() = default;

// The process is ended in the body because the members, the temporary folder among them, are
// destroyed only afterwards; a program still running could otherwise write into a folder being
// removed.
TProgramFolder::~TProgramFolder()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

bool TProgramFolder::Prepare(QString &error)
{
    const QString tavrio = BinaryPath(QStringLiteral("tavrio"));
    if (!QFile::exists(tavrio)) {
        error = QStringLiteral("the program is not built: ") + tavrio;
        return false;
    }
    // QFile::copy does not overwrite, so a second Prepare on the same folder fails here.
    if (!m_dir.isValid() || !QFile::copy(tavrio, Path(QStringLiteral("tavrio")))) {
        error = QStringLiteral("cannot copy the program into ") + m_dir.path();
        return false;
    }
    // The map's web view plugin goes where the program looks for it first, beside it.
    const QString plugin = BinaryPath(QStringLiteral("tavrio-mapview.so"));
    if (!QFile::copy(plugin, Path(QStringLiteral("tavrio-mapview.so")))) {
        error = QStringLiteral("cannot copy the map view plugin into ") + m_dir.path();
        return false;
    }
    return true;
}

QString TProgramFolder::Path(const QString &name) const
{
    return m_dir.filePath(name);
}

QString TProgramFolder::Text(const QString &name) const
{
    return QString::fromUtf8(tavrio::test::ReadFile(Path(name)));
}

// Gives bare file names sorted by name, not paths; prefix the folder again before passing one to
// Text or Path.
QStringList TProgramFolder::Files(const QString &folder, const QString &pattern) const
{
    return QDir(Path(folder)).entryList({pattern}, QDir::Files, QDir::Name);
}

// Builds the ini from the feed address, then the caller's sections, then the endpoints.
// extraSections follows the NetAccess keys directly, so it has to open with a section header of
// its own or its keys land in NetAccess. It is joined on after arg() has run, which leaves any
// percent signs in it alone.
void TProgramFolder::WriteIni(const QString &feedUrl, const QString &extraSections,
    const QList<QPair<QString, QString>> &endpoints) const
{
    QString values = QStringLiteral("[NetAccess]\r\nYahooURL=%1\r\n").arg(feedUrl) + extraSections;
    // The leading line break keeps the header on a line of its own even when extraSections does
    // not end with one.
    values += QStringLiteral("\r\n[Endpoints]\r\n");
    for (const auto &[key, address] : endpoints)
        values += key + u'=' + address + QStringLiteral("\r\n");
    tavrio::test::WriteFile(Path(QStringLiteral("Tavrio.ini")), tavrio::test::LoopbackIni(values));
}

bool TProgramFolder::Start(const QString &platform, const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    // The test's own variables go in after the platform and display, so they win over both;
    // LSAN_OPTIONS is set later still and cannot be overridden this way.
    for (const QString &name : m_environment.keys())
        env.insert(name, m_environment.value(name));
    // The X platform loads the desktop bus library, which keeps a buffer for the life of
    // the process; that one is not ours to fix.
    env.insert(QStringLiteral("LSAN_OPTIONS"),
        QStringLiteral("suppressions=") + SourcePath(QStringLiteral("tests/e2e/lsan_x11.supp")));
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_dir.path());
    // Standard error passes straight through to the test's output, while standard output stays
    // readable from the process object.
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_program.start(Path(QStringLiteral("tavrio")), {});
    return m_program.waitForStarted(10000);
}

// Asks for an orderly end and reports whether it came within the limit. On false after a timeout
// the program is still running, and the destructor kills it. A program that had already ended also
// gives false, as waitForFinished does then.
bool TProgramFolder::Terminate(int limitMs)
{
    m_program.terminate();
    return m_program.waitForFinished(limitMs);
}

// Only sets what happens when the folder object is destroyed, so call it after the last check that
// should count.
void TProgramFolder::KeepOnFailure(bool failed)
{
    m_dir.setAutoRemove(!failed);
}

// ---- feed replay ----------------------------------------------------------------------

TFeedReplay::~TFeedReplay()
{
    Kill();
}

void TFeedReplay::Kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Starts the server with a recording start that lies secondsIntoRecording before the present Japan
// time. With 40 at 03:00:00 UTC, the stamp is 11:59:20, and a program asking for 12:00:00 is 40
// seconds into the recording.
bool TFeedReplay::Start(const QString &folder, int secondsIntoRecording, QString &error,
    const QString &requestLog, int port)
{
    const QString tool = BinaryPath(QStringLiteral("tools/feed-replay/feed-replay"));
    if (!QFile::exists(tool)) {
        error = QStringLiteral("the replay server is not built: ") + tool;
        return false;
    }
    // The program asks for Japan time whatever this computer's zone is.
    const QString start = QDateTime::currentDateTimeUtc()
                              .addSecs(9 * 3600 - secondsIntoRecording)
                              .toString(QStringLiteral("yyyyMMddHHmmss"));
    QStringList arguments{
        folder, QStringLiteral("--port"), QString::number(port), QStringLiteral("--start"), start};
    if (!requestLog.isEmpty())
        arguments << QStringLiteral("--log") << requestLog;
    return StartReplayTool(m_process, arguments, m_port, error);
}

// Starts the tool and takes the port from the address in its first output, so the caller learns
// the port actually in use. The process stays the caller's to end, also when this returns false: a
// server that was merely silent for 20 seconds, or named no port, may still be running.
bool StartReplayTool(QProcess &process, const QStringList &arguments, int &port, QString &error)
{
    const QString tool = BinaryPath(QStringLiteral("tools/feed-replay/feed-replay"));
    process.start(tool, arguments);
    if (!process.waitForReadyRead(20000)) {
        // A taken port ends the tool at once; its own message names the port.
        error = QStringLiteral("the replay server did not start: ")
            + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    const QString banner = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(banner);
    port = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (port <= 0)
        error = QStringLiteral("the replay server named no port: ") + banner;
    return port > 0;
}

QString TFeedReplay::FeedUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/RealTimeData/(date)/(datetime).json").arg(m_port);
}

// Copies the first documents of a recording, one for each second: 30 takes the entries 0 to 29.
// The names have a fixed width, so sorting by name puts timestamps in time order. Too few
// documents fail before anything is created, but a copy that fails midway leaves the earlier ones
// in the target.
bool CopyRecordingStart(const QString &scenario, const QString &target, int seconds)
{
    const QStringList documents = QDir(scenario).entryList(
        {QStringLiteral("??????????????.json")}, QDir::Files, QDir::Name);
    if (documents.size() < seconds || !QDir().mkpath(target))
        return false;
    for (int i = 0; i < seconds; ++i)
        if (!QFile::copy(scenario + u'/' + documents[i], target + u'/' + documents[i]))
            return false;
    return true;
}

// ---- X session ------------------------------------------------------------------------

TXSession::~TXSession()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    // The server first gets the chance to end by itself and clear away its display's lock and
    // socket; the kill is for one that does not.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

bool TXSession::Start(QString &error)
{
    QStringList missing;
    for (const QString &tool : {QStringLiteral("Xvfb"), QStringLiteral("xdotool")})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    if (!missing.isEmpty()) {
        error = missing.join(QStringLiteral(" and "))
            + QStringLiteral(" not found; scripts/deps installs them (Debian packages xvfb and "
                             "xdotool)");
        return false;
    }
    // -displayfd: the server picks a free display and writes its number once it accepts
    // connections, so there is neither a guessed number nor a start-up sleep.
    m_server.start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp")});
    // The number may arrive in pieces, so it is collected up to the line break; otherwise "12"
    // could be read as display 1. If the server dies or stays silent, the text is no number and
    // the conversion below reports it.
    QByteArray number;
    WaitFor(
        [&] {
            m_server.waitForReadyRead(100);
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        20000);
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (!ok) {
        error = QStringLiteral("Xvfb did not start: ")
            + QString::fromLocal8Bit(m_server.readAllStandardError());
        return false;
    }
    m_display = QStringLiteral(":%1").arg(display);
    return true;
}

// Runs one xdotool command against this display only. A command that cannot start or overruns the
// limit returns false and leaves output untouched; one that ends with an error code returns false
// too, but its output has been stored.
bool TXSession::Xdotool(const QStringList &args, QString *output, int limitMs)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(limitMs)) {
        tool.kill();
        tool.waitForFinished(5000);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// xdotool reads the name as a regular expression. The anchors rule out longer titles that merely
// contain this one, but special characters in title keep their pattern meaning. Several matches
// give the first, and none within the limit gives an empty string.
QString TXSession::FindWindow(const QString &title, int limitMs)
{
    QString found;
    WaitFor(
        [&] {
            QString output;
            if (Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')},
                    &output))
                found = output.section(u'\n', 0, 0).trimmed();
            return !found.isEmpty();
        },
        limitMs);
    return found;
}

// x and y count from the window's top left corner. Moving and clicking share one command, and
// --sync holds the click back until the pointer has moved.
bool TXSession::Click(const QString &window, int x, int y)
{
    return Xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), window,
            QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

// No window is named, so the keys go to whichever one has the focus; call Focus first.
bool TXSession::Keys(const QStringList &keys)
{
    return Xdotool(QStringList{QStringLiteral("key")} + keys);
}

bool TXSession::Focus(const QString &window)
{
    return Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

namespace {

// xcb hands its replies over to the caller, who frees them with free().
template <typename T> using TXcbReply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

// Returns the box, given in the window's own coordinates, as it appears on the screen, or a null
// image on failure. The connection is opened on first use and kept for later calls.
QImage TXSession::Grab(const QString &window, const QRect &box)
{
    if (!m_connection) {
        m_connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_connection)) {
            // A failed xcb connection still has to be released, and the cleared pointer lets the
            // next call try again.
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            return {};
        }
    }
    bool ok = false;
    const xcb_window_t id = window.toUInt(&ok);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    if (!ok || !screen || box.isEmpty())
        return {};
    // The root's picture at the window's place, so a pop-up list over it shows as well.
    const TXcbReply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(m_connection,
            xcb_translate_coordinates(m_connection, id, screen->root, static_cast<int16_t>(box.x()),
                static_cast<int16_t>(box.y())),
            nullptr),
        &std::free);
    if (!place)
        return {};
    // The server refuses a box reaching beyond the screen, which leaves no reply and so ends in
    // the null image below.
    const TXcbReply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, place->dst_x,
                place->dst_y, static_cast<uint16_t>(box.width()),
                static_cast<uint16_t>(box.height()), ~0u),
            nullptr),
        &std::free);
    // Xvfb's 24-bit screen: 32 bits a pixel, blue first, as QImage's RGB32 in memory.
    const qsizetype rowBytes = qsizetype(box.width()) * 4;
    // The length is checked before copying because the loop trusts it: a box 340 wide and 620 high
    // needs 1360 bytes a row, 843200 in all.
    if (!image || image->depth != 24
        || xcb_get_image_data_length(image.get()) != rowBytes * box.height())
        return {};
    QImage picture(box.size(), QImage::Format_RGB32);
    const uint8_t *data = xcb_get_image_data(image.get());
    for (int row = 0; row < box.height(); ++row)
        std::memcpy(picture.scanLine(row), data + row * rowBytes, static_cast<size_t>(rowBytes));
    return picture;
}

// ---- pictures ---------------------------------------------------------------------------

double DifferingShare(
    const QImage &a, const QImage &b, int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    if (lastColumn < 0)
        lastColumn = a.width() - 1;
    if (a.size() != b.size() || firstRow < 0 || lastRow >= a.height() || lastRow < firstRow
        || firstColumn < 0 || lastColumn >= a.width() || lastColumn < firstColumn)
        return 0.0;
    // One common format makes equal colours compare equal however each picture was stored.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            differing += x.pixel(column, row) != y.pixel(column, row) ? 1 : 0;
    return static_cast<double>(differing)
        / (static_cast<double>(lastRow - firstRow + 1) * (lastColumn - firstColumn + 1));
}

} // namespace tavrio::e2e
