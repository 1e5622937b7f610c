#pragma once

#include <memory>
#include <thread>

#include <QString>

#include "common/records.h"
#include "common/thread_queue.h"

namespace tavrio {

using TLogQueue = TThreadQueue<TLogRec>;

// File name of a category ("TavrioError.log", ...), without folder.
QString LogFileName(TLogType type);

// Bytes a log file may hold before the line that would take it past that moves it to
// "<name>.1" (replacing an older one) and starts a new file; 0 never rotates. Any
// thread; the program hands in the KyoshinBasic setting at start.
inline constexpr qint64 kDefaultLogMaxSize = 10 * 1000 * 1000;
void SetLogMaxSize(qint64 bytes);
qint64 LogMaxSize();

// Any thread. While the log thread runs the line is queued; before it exists and once
// AppClosing is set it is written at once, after the lines still queued.
void AddLog(TLogType type, const QString &text, const QString &detail = QString());
void AddErrorLog(const QString &location, const QString &message);
void AddDebugLog(const QString &text);
// Appends one line, stamped with CorrectedNow, to the category's file in AppFolder. An
// empty text writes nothing; errors are swallowed.
void WriteLogLine(TLogType type, const QString &text);

// The log writer: one line per 10 ms from the log queue to the files. Created stopped;
// the owner calls Start. Once AppClosing is set, or when stopped, it writes every line
// still queued at once and ends. Destruction empties the global queue first (new lines
// go straight to the files), wakes and joins the thread, then writes what was left.
struct TLogWake;

class TLog final {
public:
    TLog();
    ~TLog();
    TLog(const TLog &) = delete;
    TLog &operator=(const TLog &) = delete;

    void Start();
    void Stop();

private:
    void Execute();

    std::shared_ptr<TLogQueue> m_queue;
    // Shared with AddLog, which wakes the writer for each queued line.
    std::shared_ptr<TLogWake> m_wake;
    std::thread m_thread;
};

} // namespace tavrio
