#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tavrio {

// The thread, stop flag and wake-up every worker object of the program needs: the
// clock, the scheduler, the fetch threads and the delayed actions each own one and run
// their loop on it. The loop sleeps in WaitFor between its passes, so stopping never
// waits out a sleep. Created stopped; destruction stops and joins.
class TWorkerThread final {
public:
    TWorkerThread() = default;
    ~TWorkerThread();
    TWorkerThread(const TWorkerThread &) = delete;
    TWorkerThread &operator=(const TWorkerThread &) = delete;

    // Runs `loop` on a new thread, unless one still runs. Clears the stop flag and any
    // wake left from before, so a stopped worker can be started again.
    void Start(std::function<void()> loop);
    // Sets the stop flag and ends a sleep in WaitFor, without waiting for the loop to
    // return, so an owner of several workers can tell all of them before joining any.
    void RequestStop();
    // RequestStop, then joins. Does nothing more when already stopped. Not from the
    // worker's own thread.
    void Stop();
    // Ends the current or the next sleep in WaitFor. A wake that comes while the loop
    // is busy is kept for its next WaitFor, not lost.
    void Wake();

    // Sleeps up to `timeout`, less when asked to stop, when woken, or, checked under the
    // wake lock at the start and at each wake-up, when `until` holds. Uses up a pending
    // wake. Returns false when asked to stop. Meant for the worker's own loop.
    bool WaitFor(std::chrono::milliseconds timeout, const std::function<bool()> &until = {});

    bool Stopping() const { return m_stop.load(); }
    // For blocking calls that watch a flag (a transfer, a wait for the UI thread): the
    // stop request cuts them short as well.
    const std::atomic<bool> &StopFlag() const { return m_stop; }

private:
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_woken = false; // guarded by m_wakeMutex
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tavrio
