#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "monitor/http_thread.h"
#include "monitor/request_thread.h"

namespace tavrio {

class TOptions;

// The fetch threads' settings taken from the settings object, on the UI thread.
TFeedNetSettings FeedNetSettingsFromOptions(TOptions &options);

// The realtime fetch machinery the monitor owns: the scheduler and the pool of fetch
// threads, with the state they share. Built and started on the UI thread; destruction
// stops everything and joins it.
//
// Shut-down order: the scheduler first (no new requests), then every fetch thread is
// told to stop before any is joined, so the joins overlap and a transfer in flight is
// abandoned at once. The queues are held by shared_ptr here and in every thread, so
// the window may drain and drop its own references in any order.
class TFeedAcquisition final {
public:
    // `threadCount` is HTTPThreadCount (1 to 8, fixed for the pool: a new count takes a
    // new pool); `accessDelay` is KyoshinBasic.AccessDelay in ms. A pool that replaces
    // another takes over its `health`, so the feed's record goes on; without one it
    // starts a record of its own. `frameQueued`, when given, is called on the fetch
    // thread after each frame it queues.
    TFeedAcquisition(int threadCount, int accessDelay, const TFeedNetSettings &settings,
        std::shared_ptr<TRequestQueue> requests, std::shared_ptr<TResponseQueue> responses,
        TFeedDecoder decoder, std::shared_ptr<TFeedHealth> health = nullptr,
        TFrameQueued frameQueued = nullptr);
    ~TFeedAcquisition();
    TFeedAcquisition(const TFeedAcquisition &) = delete;
    TFeedAcquisition &operator=(const TFeedAcquisition &) = delete;

    // Starts the fetch threads, then the scheduler.
    void Start();
    void Stop();

    // UI thread, when the network settings are applied: a new snapshot, a new
    // CachedAccessDelay, and every fetch thread reloads before its next request.
    void ApplyNetSettings(const TFeedNetSettings &settings, int accessDelay);

    int ThreadCount() const { return static_cast<int>(FHTTPThreads.size()); }
    // The number of fetch threads a pool makes for HTTPThreadCount `requested`.
    static int PoolSize(int requested);
    const std::shared_ptr<TFeedContext> &Context() const { return m_context; }
    // The feed's health: the fetch threads report failures to it; the monitor records
    // the frames it shows and evaluates it on the UI thread.
    const std::shared_ptr<TFeedHealth> &Health() const { return m_context->Health; }

private:
    // Runs on the scheduler thread (after each queued request) and on the UI thread.
    void WakeAll();

    std::shared_ptr<TFeedContext> m_context;
    std::vector<std::unique_ptr<THTTPThread>> FHTTPThreads;
    std::unique_ptr<TRequestThread> FRequestThread;
};

} // namespace tavrio
