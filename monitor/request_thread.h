#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "common/date_time.h"
#include "common/records.h"
#include "common/thread_queue.h"
#include "common/worker_thread.h"

namespace tavrio {

using TRequestQueue = TThreadQueue<TRequestRec>;
using TResponseQueue = TThreadQueue<TResponseRec>;

// Copy of KyoshinBasic.AccessDelay in ms, kept by the monitor: at start-up and whenever
// the network settings are applied.
inline std::atomic<int> CachedAccessDelay{2000};

// Decides once a second of corrected time which data second to fetch and queues it.
// Created stopped; the owner calls Start. Destruction stops and joins. The thread
// shares the request queue, so the queue lives at least as long as the thread.
class TRequestThread final {
public:
    // `queued`, when given, is called on the scheduler thread after each request it
    // queues, so the fetch threads can sleep until there is work instead of polling.
    explicit TRequestThread(
        std::shared_ptr<TRequestQueue> requests, std::function<void()> queued = {});
    ~TRequestThread();
    TRequestThread(const TRequestThread &) = delete;
    TRequestThread &operator=(const TRequestThread &) = delete;

    void Start();
    void Stop();

    // The next due time: the next whole second of CorrectedNow plus the part of
    // CachedAccessDelay below one second.
    void ScheduleNextAccess();
    // The data second for the due time: whole seconds back by CachedAccessDelay when the
    // clock is synchronised, otherwise a fixed 4 s.
    void CalcImageTimeStamp();
    // One pass of the loop without its sleep: queue a request when due. A due time the
    // corrected clock has left behind, either way, is taken up from the new clock: at
    // most one request per pass, none held back. Returns false when the loop should end.
    // The thread calls it at each due time, and at least once a second; tests call it
    // with a manual clock.
    bool Step();
    // The first pass, when the thread starts: asks at once for the newest second the feed
    // already has by the schedule's own rule (the second the latest due time not after
    // now asks for), then leaves the schedule at the due time after that one, so no
    // second is asked for twice or left out. Returns false when the loop should end.
    bool FirstStep();

    TDateTime NextAccessTime() const { return FNextAccessTime; }
    TDateTime ImageTimeStamp() const { return FImageTimeStamp; }

private:
    void Execute();
    bool Stopping() const;

    std::shared_ptr<TRequestQueue> m_requests;
    std::function<void()> m_queued;
    TDateTime FNextAccessTime = 0.0;
    TDateTime FImageTimeStamp = 0.0;

    // Last: the thread ends before the members it uses go.
    TWorkerThread m_worker;
};

} // namespace tavrio
