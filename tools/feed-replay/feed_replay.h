#pragma once

#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QString>

#include "common/date_time.h"

namespace httplib {
class Server;
}

// A stand-in for the realtime feed: serves a folder of recorded documents under the
// feed's URL layout ("/RealTimeData/yyyymmdd/yyyymmddhhnnss.json"), re-timed so that any
// requested second maps onto the recording (looping), and the feed's site list at
// "/SiteList/sitelist.json". Faults can be injected for testing the fetch path. Used by
// the tests as a library and by developers as the feed-replay program.
namespace tavrio::replay {

enum class TFaultKind {
    NotFound, // 404
    ServerError, // 500
    Delay, // answer after DelayMs
    Truncate, // 200 with the first half of the document (a consistent, short body)
    CutConnection, // 200 announcing the whole length, then the connection drops
    Gzip, // body gzip-compressed, whatever the request accepts
    Deflate, // body zlib-compressed ("deflate"), whatever the request accepts
    RedirectLoop, // 302 back to the same path, for ever
    // After DelayMs, the document of the second before the requested one, re-timed to
    // that second: a reply that lands after a newer second has already been shown.
    Stale,
};

struct TFault {
    TFaultKind Kind = TFaultKind::NotFound;
    int Every = 1; // applies to every n-th document request (1: all of them)
    int DelayMs = 0; // for Delay and Stale
};

struct TRecordedDocument {
    TDateTime RecordedTime = 0.0; // the second the document was recorded for
    QByteArray Body;
};

class TFeedReplay final {
public:
    TFeedReplay();
    ~TFeedReplay();
    TFeedReplay(const TFeedReplay &) = delete;
    TFeedReplay &operator=(const TFeedReplay &) = delete;

    // Reads every "yyyymmddhhnnss.json" of the folder as one recording, and its
    // "sitelist.json" when present. False with a message when there is no document.
    bool LoadFolder(const QString &folder, QString *error = nullptr);
    // Adds one document to the recording (tests build recordings in memory).
    void AddDocument(TDateTime recordedTime, const QByteArray &body);
    void SetSiteList(const QByteArray &json);
    // The requested second that plays the recording's first second; by default the
    // recording's own first second, so its own times are answered unchanged.
    void SetAnchor(TDateTime firstSecondPlaysAt);
    // Re-timing rewrites dataTime, the report and origin times and time-stamp report
    // ids by the distance between the requested and the recorded second. On by default.
    void SetRetime(bool retime);
    // Stretches one loop to `seconds`: the recording plays once, then its quiet lead (the
    // seconds before the first document that carries a report; the whole recording when
    // none does) repeats until the loop is full, so a recorded warning recurs once per
    // loop. False, and nothing changed, when `seconds` is shorter than the recording or
    // the recording starts with a report (no quiet lead to repeat). Call after the
    // documents are added; 0 goes back to the recording's own length.
    bool SetLoopLength(qint64 seconds);
    void AddFault(const TFault &fault);
    void ClearFaults();
    // Appends one line per request to `path` before Start: the arrival as milliseconds
    // since 1970-01-01 UTC, a blank and the path. Zone-free, so a reader can compare the
    // requested second with the real Japan time of the request.
    void SetRequestLog(const QString &path);

    // Listens on host:port (port 0: one the system chooses) on a thread of its own.
    // Returns the port, or -1 when the socket cannot be bound.
    int Start(const std::string &host = "127.0.0.1", int port = 0);
    // Ends delays in progress at once, then stops listening and joins.
    void Stop();
    int Port() const { return m_port; }

    // A feed outage: while paused, every document and site-list request answers 503 (still
    // counted and logged). Also reachable over HTTP, "POST /control/pause" and
    // "POST /control/resume", for a test that drives the replay program from outside.
    void Pause();
    void Resume();
    bool Paused() const { return m_paused.load(); }

    // The recorded document that answers a requested second, or nullptr for a second
    // missing from the recording.
    const TRecordedDocument *DocumentFor(TDateTime requested) const;
    // The body served for a requested second (re-timed), or empty when missing.
    QByteArray ServedBody(TDateTime requested) const;
    // Length of one loop in seconds (0 when empty).
    qint64 LoopSeconds() const;
    // Document requests that reached the handler (counted on arrival, before faults).
    qint64 DocumentRequestCount() const { return m_documentRequests.load(); }
    // Paths requested so far, in arrival order (any path, answered or not).
    std::vector<std::string> RequestedPaths() const;

private:
    void InstallHandlers();
    bool WaitOrStop(int ms);
    std::vector<const TFault *> FaultsForRequest(qint64 number) const;
    qint64 RecordingSeconds() const;

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;

    // Recording, keyed by whole seconds since 1899-12-30.
    std::map<qint64, TRecordedDocument> m_documents;
    QByteArray m_siteList;
    qint64 m_anchorSecond = 0;
    bool m_anchorSet = false;
    bool m_retime = true;
    qint64 m_loopSeconds = 0; // 0: the recording's own length
    qint64 m_quietLeadSeconds = 0; // filler of a stretched loop
    std::atomic<bool> m_paused{false};
    std::vector<TFault> m_faults;

    std::atomic<qint64> m_documentRequests{0};
    mutable std::mutex m_mutex; // guards m_requested and m_stopping
    std::condition_variable m_stopWake;
    bool m_stopping = false;
    std::vector<std::string> m_requested;
    std::FILE *m_requestLog = nullptr; // guarded by m_mutex
};

// Parses "yyyymmddhhnnss" (exactly 14 digits, a real date); nullopt otherwise.
std::optional<TDateTime> ParseStamp(const QString &stamp);
// gzip (gzip = true) or zlib-wrapped deflate; empty on failure.
QByteArray Compress(const QByteArray &data, bool gzip);

} // namespace tavrio::replay
