#include "monitor/request_thread.h"

#include <algorithm>
#include <chrono>

#include "common/globals.h"

namespace tavrio {

namespace {

// The loop sleeps until the next due time instead of checking every 100 ms: ten
// wake-ups a second cost more than the rest of the scheduler. The sleep runs on the
// steady clock, so a correction of the corrected clock during it is seen at the next
// wake-up; the cap bounds how late that can be.
constexpr auto kLongestSleep = std::chrono::milliseconds(1000);
constexpr auto kShortestSleep = std::chrono::milliseconds(1);
// Before the first clock synchronisation the system clock may be off by a second or
// two; asking further back keeps the request on a document that already exists.
constexpr int kUnsyncedLookBackSeconds = 4;

} // namespace

TRequestThread::TRequestThread(
    std::shared_ptr<TRequestQueue> requests, std::function<void()> queued)
    : m_requests(std::move(requests))
    , m_queued(std::move(queued))
{
}

TRequestThread::~TRequestThread()
{
    Stop();
}

void TRequestThread::Start()
{
    m_worker.Start([this] { Execute(); });
}

void TRequestThread::Stop()
{
    m_worker.Stop();
}

bool TRequestThread::Stopping() const
{
    return m_worker.Stopping() || AppClosing.load();
}

void TRequestThread::ScheduleNextAccess()
{
    const int delay = CachedAccessDelay.load();
    FNextAccessTime = IncMilliSecond(IncSecond(TruncToSecond(CorrectedNow()), 1), delay % 1000);
}

void TRequestThread::CalcImageTimeStamp()
{
    const int back = NTPSynced.load() ? CachedAccessDelay.load() / 1000 : kUnsyncedLookBackSeconds;
    FImageTimeStamp = IncSecond(TruncToSecond(FNextAccessTime), -back);
}

bool TRequestThread::Step()
{
    if (Stopping())
        return false;
    try {
        const TDateTime now = CorrectedNow();
        const int subSecond = CachedAccessDelay.load() % 1000;
        // Compared in whole milliseconds: day fractions built along different paths may
        // differ in their last bits for the same instant.
        const qint64 untilDue = MilliSecondsBetween(now, FNextAccessTime);
        if (untilDue > 1000 + subSecond) {
            // The corrected clock went back (an SNTP correction, or the computer's clock
            // set): the due time was computed on the old clock and would hold every
            // request back by the size of the correction.
            ScheduleNextAccess();
        } else if (untilDue <= 0) {
            if (untilDue <= -1000) {
                // A whole second or more late (a stalled pass, or the clock set forward):
                // the one request this pass makes serves the latest due instant, not the
                // missed one, which may lie hours behind the new clock.
                FNextAccessTime
                    = IncMilliSecond(TruncToSecond(IncMilliSecond(now, -subSecond)), subSecond);
            }
            FImageTimeStamp = 0;
            CalcImageTimeStamp();
            if (Stopping())
                return false;
            if (FImageTimeStamp > 0) {
                if (MonitorRunning.load()) {
                    auto request = std::make_unique<TRequestRec>();
                    request->DataTime = FImageTimeStamp;
                    PushItem(m_requests.get(), std::move(request));
                    if (m_queued)
                        m_queued();
                }
                ScheduleNextAccess();
            }
        }
    } catch (...) {
        // A failed pass costs at most that second; the schedule goes on.
    }
    return !Stopping();
}

bool TRequestThread::FirstStep()
{
    if (Stopping())
        return false;
    try {
        const int subSecond = CachedAccessDelay.load() % 1000;
        // Due instants lie at whole seconds plus the delay's part below one; the latest
        // one not after now asks for a second the feed has published, and the next one
        // for a second it may not have yet.
        const TDateTime latestDue
            = IncMilliSecond(TruncToSecond(IncMilliSecond(CorrectedNow(), -subSecond)), subSecond);
        FNextAccessTime = latestDue;
        if (!Step())
            return false;
        // Step schedules from the clock, which lands a second too far when the clock's
        // milliseconds are still below the delay's: the due time after the served one is
        // still ahead then, and its second would be left out.
        const TDateTime following = IncSecond(latestDue, 1);
        if (MilliSecondsBetween(following, FNextAccessTime) > 0
            && MilliSecondsBetween(CorrectedNow(), following) > 0)
            FNextAccessTime = following;
    } catch (...) {
        // As in Step: a failed pass costs at most that second.
        ScheduleNextAccess();
    }
    return !Stopping();
}

// Runs on the scheduler thread. The first request goes out at once: waiting for the next
// due time would leave the window without a frame for up to a second after start.
void TRequestThread::Execute()
{
    if (!FirstStep())
        return;
    while (Step()) {
        const auto untilDue
            = std::chrono::milliseconds(MilliSecondsBetween(CorrectedNow(), FNextAccessTime));
        m_worker.WaitFor(std::clamp(untilDue, kShortestSleep, kLongestSleep));
    }
}

} // namespace tavrio
