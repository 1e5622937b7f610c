#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QByteArray>
#include <QString>

#include "common/http_client.h"
#include "common/worker_thread.h"
#include "monitor/feed_health.h"
#include "monitor/request_thread.h"

namespace tavrio {

// The network settings a fetch thread uses, taken from the settings on the UI thread.
struct TFeedNetSettings {
    QString UserAgent;
    QString AcceptEncoding = QStringLiteral("gzip deflate");
    int KyoshinTimeOut = 8000; // ms
    QString YahooURL;
};

// Turns a feed document, the response body as received (UTF-8), into a frame, or
// nothing when the document is refused. Called on fetch threads, several at once.
using TFeedDecoder = std::function<std::unique_ptr<TKyoshinRec>(const QByteArray &body)>;
// Told on a fetch thread, just after it queued a frame, so the monitor can take it at
// once instead of at its next tick.
using TFrameQueued = std::function<void()>;

// Replaces "(date)" by yyyymmdd and "(datetime)" by yyyymmddhhnnss of the data time,
// everywhere, ignoring case.
QString FillUrlTemplate(const QString &urlTemplate, TDateTime dataTime);

// What the pool of fetch threads shares: the two queues, the decoder, the feed's health
// record, the settings snapshot and one "settings changed" flag per slot. Held by
// shared_ptr by every thread of the pool, so nothing in it is freed while a thread
// still runs.
class TFeedContext final {
public:
    // Without `health` the failures go unrecorded.
    TFeedContext(int slotCount, std::shared_ptr<TRequestQueue> requests,
        std::shared_ptr<TResponseQueue> responses, TFeedDecoder decoder,
        std::shared_ptr<TFeedHealth> health = nullptr, TFrameQueued frameQueued = nullptr);

    const std::shared_ptr<TRequestQueue> Requests;
    const std::shared_ptr<TResponseQueue> Responses;
    const TFeedDecoder Decoder;
    // Every second that yields no frame is reported here with its reason.
    const std::shared_ptr<TFeedHealth> Health;
    // May be empty.
    const TFrameQueued FrameQueued;

    int SlotCount() const { return m_slotCount; }

    // UI thread: a new snapshot for the next ApplyNetSettings of each thread.
    void SetNetSettings(const TFeedNetSettings &settings);
    TFeedNetSettings NetSettings() const;

    // HTTPSettingsChanged: set for every slot by the UI thread, cleared by each slot's
    // own thread when it reloads.
    void SetHTTPSettingsChanged();
    bool TakeHTTPSettingsChanged(int slot);
    bool HTTPSettingsChanged(int slot) const;

private:
    int m_slotCount;
    std::unique_ptr<std::atomic<bool>[]> m_changed;
    mutable std::mutex m_settingsMutex;
    TFeedNetSettings m_settings;
};

// One fetch thread of the pool: takes a data second from the request queue, fetches
// its document, decodes it and queues the frame for the monitor. Failures write no log
// line; each is reported to the context's health record with its reason. The client is
// bounded as THttpKind::Feed: a body too large, or an answer still coming 2 s past the
// time-out, fails that second.
// Created stopped; the owner calls Start. Destruction stops and joins; a transfer in
// progress is abandoned at once.
class THTTPThread final {
public:
    THTTPThread(int index, std::shared_ptr<TFeedContext> context);
    ~THTTPThread();
    THTTPThread(const THTTPThread &) = delete;
    THTTPThread &operator=(const THTTPThread &) = delete;

    void Start();
    // Ends the thread's idle sleep: a request was queued or its settings changed.
    void Wake();
    // Asks the thread to end without waiting, so a pool can stop all threads at once.
    void RequestStop();
    void Stop();

    void ApplyNetSettings();
    // One pass of the loop without its sleep: reload settings when asked, then take and
    // serve one request. Returns false when the loop should end.
    bool Step();

    int Index() const { return FIndex; }
    QString YahooURL() const { return FYahooURL; }

private:
    void Execute();
    bool Stopping() const;
    void Fetch(TDateTime dataTime);
    void ReportFailure(const TFeedFailure &failure) const;

    std::shared_ptr<TFeedContext> m_context;
    std::unique_ptr<THttpClient> FNetHTTPClient;
    QString FYahooURL;
    int FIndex;

    // Last: the thread ends before the members it uses go. Its stop flag is also the
    // client's abort flag, so a stop cuts a transfer in flight short.
    TWorkerThread m_worker;
};

} // namespace tavrio
