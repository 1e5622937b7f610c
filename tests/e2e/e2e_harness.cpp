#include "e2e_harness.h"

#include <chrono>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include "test_support.h"

namespace tavrio::e2e {

QString BinaryPath(const QString &relative)
{
    return QStringLiteral(TAVRIO_BINARY_DIR "/") + relative;
}

QString SourcePath(const QString &relative)
{
    return QStringLiteral(TAVRIO_SOURCE_DIR "/") + relative;
}

bool WaitFor(const std::function<bool()> &done, int limitMs)
{
    for (int waited = 0; !done(); waited += 100) {
        if (waited >= limitMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// ---- program folder -------------------------------------------------------------------

TProgramFolder::TProgramFolder() = default;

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
    if (!m_dir.isValid() || !QFile::copy(tavrio, Path(QStringLiteral("tavrio")))) {
        error = QStringLiteral("cannot copy the program into ") + m_dir.path();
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

QStringList TProgramFolder::Files(const QString &folder, const QString &pattern) const
{
    return QDir(Path(folder)).entryList({pattern}, QDir::Files, QDir::Name);
}

void TProgramFolder::WriteIni(const QString &feedUrl, const QString &extraSections,
    const QList<QPair<QString, QString>> &endpoints) const
{
    QByteArray ini = QStringLiteral("[NetAccess]\r\nYahooURL=%1\r\n"
                                    "NTPServerURL=127.0.0.1\r\nNTPPort=9\r\n")
                         .arg(feedUrl)
                         .toUtf8();
    ini += extraSections.toUtf8();
    ini += tavrio::test::LoopbackEndpointsIni(endpoints);
    tavrio::test::WriteFile(Path(QStringLiteral("Tavrio.ini")), ini);
}

bool TProgramFolder::Start(const QString &platform, const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    for (const QString &name : m_environment.keys())
        env.insert(name, m_environment.value(name));
    // The X platform loads the desktop bus library, which keeps a buffer for the life of
    // the process; that one is not ours to fix.
    env.insert(QStringLiteral("LSAN_OPTIONS"),
        QStringLiteral("suppressions=") + SourcePath(QStringLiteral("tests/e2e/lsan_x11.supp")));
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_dir.path());
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_program.start(Path(QStringLiteral("tavrio")), {});
    return m_program.waitForStarted(10000);
}

bool TProgramFolder::Terminate(int limitMs)
{
    m_program.terminate();
    return m_program.waitForFinished(limitMs);
}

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
    m_process.start(tool, arguments);
    if (!m_process.waitForReadyRead(20000)) {
        error = QStringLiteral("the replay server did not start");
        return false;
    }
    const QString banner = QString::fromUtf8(m_process.readAllStandardOutput());
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(banner);
    m_port = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (m_port <= 0)
        error = QStringLiteral("the replay server named no port: ") + banner;
    return m_port > 0;
}

QString TFeedReplay::FeedUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/RealTimeData/(date)/(datetime).json").arg(m_port);
}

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

bool TXSession::Click(const QString &window, int x, int y)
{
    return Xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), window,
            QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

bool TXSession::Keys(const QStringList &keys)
{
    return Xdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")}
        + keys);
}

bool TXSession::Focus(const QString &window)
{
    return Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

// ---- push service -----------------------------------------------------------------------

TPushReceiver::TPushReceiver(std::string answer)
    : m_answer(std::move(answer))
{
    m_server.Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back({req.path, req.body, req.get_header_value("Authorization")});
        }
        res.status = 200;
        res.set_content(m_answer, "application/json");
    });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() only reaches a server that is already accepting.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TPushReceiver::~TPushReceiver()
{
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString TPushReceiver::Url() const
{
    return QStringLiteral("http://127.0.0.1:%1/fcm/send").arg(m_port);
}

std::vector<TPushReceiver::TRequest> TPushReceiver::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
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
