#include "common/worker_thread.h"

#include <utility>

namespace tavrio {

TWorkerThread::~TWorkerThread()
{
    Stop();
}

void TWorkerThread::Start(std::function<void()> loop)
{
    if (m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_wakeMutex);
        m_stop = false;
        m_woken = false;
    }
    m_thread = std::thread(std::move(loop));
}

void TWorkerThread::RequestStop()
{
    {
        // Set under the wake lock: a loop between its check of the flag and its wait
        // would otherwise miss the notification and sleep its full time.
        std::lock_guard lock(m_wakeMutex);
        m_stop = true;
    }
    m_wake.notify_all();
}

void TWorkerThread::Stop()
{
    RequestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void TWorkerThread::Wake()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

bool TWorkerThread::WaitFor(std::chrono::milliseconds timeout, const std::function<bool()> &until)
{
    std::unique_lock lock(m_wakeMutex);
    m_wake.wait_for(
        lock, timeout, [this, &until] { return m_stop.load() || m_woken || (until && until()); });
    m_woken = false;
    return !m_stop.load();
}

} // namespace tavrio
