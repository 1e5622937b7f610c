#pragma once

#include <mutex>
#include <optional>

#include <QString>

#include "common/date_time.h"

namespace tavrio {

struct THttpResponse;

// Why a second of the feed did not reach the monitor.
enum class TFeedFailureKind {
    HttpStatus, // the server answered, but not with 200
    TimeOut,
    ConnectionRefused,
    NetworkError, // any other transport failure; the text says which
    RefusedDocument, // a 200 whose document the decoder refused
};

struct TFeedFailure {
    TFeedFailureKind Kind = TFeedFailureKind::NetworkError;
    int StatusCode = 0; // HttpStatus only
    QString Detail; // NetworkError only: the transport's own text
};

// The failure a fetch's answer stands for; nothing for a 200 (its document is still to be
// decoded) and for a transfer aborted on purpose (the thread is stopping).
std::optional<TFeedFailure> FeedFailureOf(const THttpResponse &response);
// For the user: "HTTP 404", "タイムアウト", "接続拒否", "通信エラー (text)",
// "受信データを読めません".
QString FeedFailureText(const TFeedFailure &failure);
// For the log: "HTTP 404", "time-out", "connection refused", "network error: text",
// "refused document".
QString FeedFailureLogText(const TFeedFailure &failure);

// The feed's health as the title bar shows it, from one evaluation.
struct TFeedHealthState {
    bool Paused = false; // evaluated while nothing is fetched
    bool HasFrame = false; // a frame has been shown since start
    qint64 LagSeconds = 0; // now minus the data second of the last frame, when HasFrame
    bool Stale = false; // no frame for TFeedHealth::kQuietSeconds (and not paused)
    QString Text; // beside the clock: "遅延 3秒", "⚠ 受信なし", "受信待ち", "停止中"
    QString ToolTip; // several lines: status and reason, last data, last failure, SNTP
    bool Changed = false; // Text, Stale or ToolTip differ from the previous evaluation

    // An outage: no frame for TFeedHealth::kOutageSeconds while fetching (counted like
    // Stale). It lasts until the next frame, through a pause.
    bool Outage = false;
    // One evaluation each: the one that found the outage, and the first after the frame
    // that ended it.
    bool OutageBegan = false;
    bool OutageEnded = false;
    // OutageBegan: seconds without a frame so far; OutageEnded: from the last frame before
    // the outage (or the start or resumption it was counted from) to the frame that ended it.
    qint64 OutageSeconds = 0;
    QString OutageReason; // OutageBegan: FeedFailureText of the reason, or "応答なし"
};

// Keeps track of whether the realtime feed delivers: fetch threads report every failed
// second, the monitor reports every frame it shows, and the UI thread evaluates it for
// the title bar. The feed going quiet and coming back are logged once each (info log);
// single failures are not. Every time is corrected time (JST) handed in by the caller.
class TFeedHealth final {
public:
    // A frame is expected at least this often; without one the feed counts as quiet.
    static constexpr int kQuietSeconds = 5;
    // Without a frame this long the feed has an outage, worth telling the user about.
    static constexpr int kOutageSeconds = 60;

    // `start`: when fetching began; the first frame is expected within kQuietSeconds.
    explicit TFeedHealth(TDateTime start);
    TFeedHealth(const TFeedHealth &) = delete;
    TFeedHealth &operator=(const TFeedHealth &) = delete;

    // Any thread; fetch threads call it for every second that produced no frame.
    void RecordFailure(const TFeedFailure &failure, TDateTime now);
    // UI thread: the monitor shows a frame of data second `dataTime` at `now`. The first
    // frame after a quiet spell writes the "data again" log line.
    void RecordFrame(TDateTime dataTime, TDateTime now);
    // Any thread: the newest failure reported, nothing before the first.
    std::optional<TFeedFailure> LastFailure() const;

    // UI thread. `fetching` is false while the monitor is stopped or the window hidden:
    // the state shows as paused, nothing is logged, and on resumption the feed has
    // kQuietSeconds again before it counts as quiet. The first evaluation that finds
    // the feed quiet writes the "no data" log line.
    TFeedHealthState Evaluate(TDateTime now, bool fetching = true);

private:
    QString ToolTipLocked(const TFeedHealthState &state, TDateTime now) const;
    // The reason for the current silence: the last failure since the last frame, or
    // none when nothing failed (requests still waiting for an answer).
    const TFeedFailure *SilenceReasonLocked() const;

    mutable std::mutex m_mutex;
    // A frame is expected since this time: the last frame, the start or a resumption.
    TDateTime m_since;
    bool m_hasFrame = false;
    TDateTime m_lastDataTime = 0;
    bool m_hasFailure = false;
    TFeedFailure m_lastFailure;
    TDateTime m_lastFailureTime = 0;
    bool m_quiet = false;
    TDateTime m_quietSince = 0; // m_since when the feed went quiet
    bool m_outage = false;
    TDateTime m_outageSince = 0; // m_since when the outage was found
    bool m_outageEnded = false; // a frame ended the outage; the next evaluation says so
    qint64 m_outageSeconds = 0;
    bool m_paused = false;
    bool m_evaluated = false;
    TFeedHealthState m_last;
};

} // namespace tavrio
