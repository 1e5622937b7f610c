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

// Any thread. While the log thread runs the line is queued; before it exists and once
// AppClosing is set it is written at once.
void AddLog(TLogType type, const QString &text, const QString &detail = QString());
void AddErrorLog(const QString &location, const QString &message);
void AddDebugLog(const QString &text);
// Appends one line, stamped with CorrectedNow, to the category's file in AppFolder. An
// empty text writes nothing; errors are swallowed.
void WriteLogLine(TLogType type, const QString &text);

// The log writer: one line per 10 ms from the log queue to the files. Created stopped;
// the owner calls Start. Destruction empties the global queue first (new lines go
// straight to the files), wakes and joins the thread, then drops what was left.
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
