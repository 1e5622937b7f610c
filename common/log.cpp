#include "common/log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>

#include <QFile>

#include "common/globals.h"

namespace tavrio {

// The writer's wake-up: a stop request or a queued line. The writer sleeps on it while
// the queue is empty instead of polling, which cost about 0.4 % of a core when idle.
struct TLogWake {
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Stop = false; // guarded by Mutex
    bool Queued = false; // guarded by Mutex

    void Notify(bool stop)
    {
        {
            std::lock_guard lock(Mutex);
            (stop ? Stop : Queued) = true;
        }
        Wake.notify_all();
    }
};

namespace {

// Pacing of the writer while lines are waiting.
constexpr auto kLineInterval = std::chrono::milliseconds(10);
// Only a line pushed onto the queue by anyone but AddLog needs this.
constexpr auto kIdlePollInterval = std::chrono::seconds(1);

// The queue the callers push on, or empty when no log thread runs; and its writer's
// wake-up, held here so that a caller never wakes a writer that is gone.
std::atomic<std::shared_ptr<TLogQueue>> g_logQueue;
std::atomic<std::shared_ptr<TLogWake>> g_logWake;

// Serialises whole-line appends of the writer and of direct callers, and rotation.
std::mutex g_fileMutex;

std::atomic<qint64> g_logMaxSize{kDefaultLogMaxSize};

QString StampedLine(TDateTime when, const QString &text)
{
    return FormatDateTime(u"yyyy/mm/dd hh:nn:ss-", when) + text + QStringLiteral("\r\n");
}

// Throws on failure; the writer thread needs to know.
void AppendLine(TLogType type, TDateTime when, const QString &text)
{
    const QString path = AppFolder + u'/' + LogFileName(type);
    const QByteArray bytes = StampedLine(when, text).toUtf8();
    std::lock_guard lock(g_fileMutex);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error(file.errorString().toStdString());
    const qint64 maxSize = g_logMaxSize.load();
    if (maxSize > 0 && file.size() > 0 && file.size() + bytes.size() > maxSize) {
        // A months-old log would stall whoever reads it. When the move fails the line
        // still goes into the old file: nothing is lost.
        file.close();
        const QString rotated = path + QStringLiteral(".1");
        QFile::remove(rotated);
        QFile::rename(path, rotated);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw std::runtime_error(file.errorString().toStdString());
    }
    if (file.write(bytes) != bytes.size())
        throw std::runtime_error(file.errorString().toStdString());
    file.close();
}

// Writes every line still in the queue, oldest first, at once. Whoever pops a line
// writes it, so the writer, a closing caller and the destructor may share the work.
void WriteQueued(TLogQueue &queue)
{
    while (std::unique_ptr<TLogRec> rec = queue.Pop()) {
        try {
            AppendLine(
                rec->LogType, rec->DateTime == 0.0 ? CorrectedNow() : rec->DateTime, rec->Text);
        } catch (...) {
            // as a direct write: never reported back
        }
    }
}

} // namespace

QString LogFileName(TLogType type)
{
    switch (type) {
    case ltError:
        return QStringLiteral("TavrioError.log");
    case ltInfo:
        return QStringLiteral("TavrioInfo.log");
    case ltEEW:
        return QStringLiteral("TavrioEEW.log");
    case ltNetError:
        return QStringLiteral("TavrioNetError.log");
    case ltAlert:
        return QStringLiteral("TavrioAlert.log");
    case ltDebug:
        return QStringLiteral("TavrioDebug.log");
    case ltMessage:
        return QStringLiteral("TavrioMessage.log");
    }
    return QStringLiteral("TavrioError.log");
}

void SetLogMaxSize(qint64 bytes)
{
    g_logMaxSize = bytes > 0 ? bytes : 0;
}

qint64 LogMaxSize()
{
    return g_logMaxSize.load();
}

void WriteLogLine(TLogType type, const QString &text)
{
    if (text.isEmpty())
        return;
    try {
        AppendLine(type, CorrectedNow(), text);
    } catch (...) {
        // a direct write never reports back
    }
}

void AddLog(TLogType type, const QString &text, const QString &detail)
{
    const QString line = detail.isEmpty() ? text : text + u':' + detail;
    std::shared_ptr<TLogQueue> queue = g_logQueue.load();
    if (AppClosing.load() || !queue) {
        // Lines logged before this one go first.
        if (queue)
            WriteQueued(*queue);
        WriteLogLine(type, line);
        return;
    }
    auto rec = std::make_unique<TLogRec>();
    rec->DateTime = SystemNow();
    rec->LogType = type;
    rec->Text = line;
    queue->Push(std::move(rec));
    if (g_logQueue.load() != queue) {
        // The log closed while the line was being queued; its last drain may be over.
        WriteQueued(*queue);
        return;
    }
    if (std::shared_ptr<TLogWake> wake = g_logWake.load())
        wake->Notify(false);
}

void AddErrorLog(const QString &location, const QString &message)
{
    AddLog(ltError, location, message);
}

void AddDebugLog(const QString &text)
{
    AddLog(ltDebug, text);
}

TLog::TLog()
    : m_queue(std::make_shared<TLogQueue>())
    , m_wake(std::make_shared<TLogWake>())
{
    g_logWake.store(m_wake);
    g_logQueue.store(m_queue);
}

TLog::~TLog()
{
    // New lines go straight to the files from here on.
    std::shared_ptr<TLogQueue> expected = m_queue;
    g_logQueue.compare_exchange_strong(expected, nullptr);
    std::shared_ptr<TLogWake> expectedWake = m_wake;
    g_logWake.compare_exchange_strong(expectedWake, nullptr);
    Stop();
    try {
        // Lines queued after the writer's last round, or with no writer ever started.
        WriteQueued(*m_queue);
        m_queue->Clear();
    } catch (const std::exception &e) {
        WriteLogLine(ltError, QStringLiteral("TLog.Destroy - ") + QString::fromUtf8(e.what()));
    }
}

void TLog::Start()
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] { Execute(); });
}

void TLog::Stop()
{
    m_wake->Notify(true);
    if (m_thread.joinable())
        m_thread.join();
}

// Runs on the log thread.
void TLog::Execute()
{
    bool failing = false; // a failure is reported once until a line gets through again
    for (;;) {
        bool stop = false;
        {
            std::lock_guard lock(m_wake->Mutex);
            stop = m_wake->Stop;
        }
        if (stop || AppClosing.load()) {
            // Closing: what is still queued is written now, not dropped.
            WriteQueued(*m_queue);
            return;
        }
        std::unique_ptr<TLogRec> rec = m_queue->Pop();
        if (rec) {
            try {
                if (rec->DateTime == 0.0)
                    rec->DateTime = CorrectedNow();
                AppendLine(rec->LogType, rec->DateTime, rec->Text);
                failing = false;
            } catch (const std::exception &e) {
                // A lost line must not stop the writer: later lines would pile up in
                // the queue for the rest of the run.
                if (!failing)
                    WriteLogLine(
                        ltError, QStringLiteral("TLog.Execute:") + QString::fromUtf8(e.what()));
                failing = true;
            }
        }
        std::unique_lock lock(m_wake->Mutex);
        // One line per 10 ms while lines are waiting; asleep until the next one
        // otherwise. The count is read under the wake lock, so a line queued after it
        // finds the writer waiting and its wake-up is not lost.
        if (m_queue->Count() > 0)
            m_wake->Wake.wait_for(lock, kLineInterval, [this] { return m_wake->Stop; });
        else
            m_wake->Wake.wait_for(
                lock, kIdlePollInterval, [this] { return m_wake->Stop || m_wake->Queued; });
        m_wake->Queued = false;
    }
}

} // namespace tavrio
