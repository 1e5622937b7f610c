#include "common/log.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <stdexcept>

#include <QFile>

#include "common/globals.h"

namespace tavrio {

namespace {

// The queue the callers push on, or empty when no log thread runs.
std::atomic<std::shared_ptr<TLogQueue>> g_logQueue;

// Serialises whole-line appends of the writer and of direct callers.
std::mutex g_fileMutex;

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
    if (file.write(bytes) != bytes.size())
        throw std::runtime_error(file.errorString().toStdString());
    file.close();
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
        WriteLogLine(type, line);
        return;
    }
    auto rec = std::make_unique<TLogRec>();
    rec->DateTime = SystemNow();
    rec->LogType = type;
    rec->Text = line;
    queue->Push(std::move(rec));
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
{
    g_logQueue.store(m_queue);
}

TLog::~TLog()
{
    // New lines go straight to the files from here on.
    std::shared_ptr<TLogQueue> expected = m_queue;
    g_logQueue.compare_exchange_strong(expected, nullptr);
    Stop();
    try {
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
    {
        std::lock_guard lock(m_wakeMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

// Runs on the log thread.
void TLog::Execute()
{
    bool failing = false; // a failure is reported once until a line gets through again
    for (;;) {
        {
            std::lock_guard lock(m_wakeMutex);
            if (m_stop)
                return;
        }
        if (AppClosing.load())
            return;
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
        std::unique_lock lock(m_wakeMutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stop; });
    }
}

} // namespace tavrio
