/*
 * Fetches one feed document per requested data second and turns it into a queued frame, on a pool
 * of threads that share one context. Each thread loops through Step: it reloads settings when its
 * slot's flag is set, pops a request, and hands that data second to Fetch, which downloads,
 * decodes and pushes the result or reports a failure. Settings travel as a snapshot under a mutex
 * plus one atomic flag per slot, so the snapshot has to be stored before the flags are raised.
 */
#include "monitor/http_thread.h"

#include <chrono>

#include <QElapsedTimer>

#include "common/globals.h"

namespace tavrio {

namespace {

// The scheduler wakes the pool for each request it queues (Wake), so an idle thread
// sleeps; this slow poll only picks up items queued by anyone else. Polling every 10 ms
// instead cost about 0.4 % of a core per thread while nothing happened.
constexpr auto kIdlePollInterval = std::chrono::seconds(1);

} // namespace

// Works on a copy, so the template can be filled again for the next second. For 5 March 2024,
// 07:08:09, "(datetime)" becomes 20240305070809 and "(date)" becomes 20240305. The closing
// parenthesis keeps "(date)" from matching inside "(datetime)".
QString FillUrlTemplate(const QString &urlTemplate, TDateTime dataTime)
{
    QString url = urlTemplate;
    url.replace(QStringLiteral("(datetime)"), FormatDateTime(u"yyyymmddhhnnss", dataTime),
        Qt::CaseInsensitive);
    url.replace(
        QStringLiteral("(date)"), FormatDateTime(u"yyyymmdd", dataTime), Qt::CaseInsensitive);
    return url;
}

// A negative slot count becomes 0. The flag array is sized from m_slotCount, which therefore has
// to stay declared before m_changed.
TFeedContext::TFeedContext(int slotCount, std::shared_ptr<TRequestQueue> requests,
    std::shared_ptr<TResponseQueue> responses, TFeedDecoder decoder,
    std::shared_ptr<TFeedHealth> health, TFrameQueued frameQueued)
    : Requests(std::move(requests))
    , Responses(std::move(responses))
    , Decoder(std::move(decoder))
    , Health(std::move(health))
    , FrameQueued(std::move(frameQueued))
    , m_slotCount(slotCount > 0 ? slotCount : 0)
    , m_changed(std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(m_slotCount)))
{
    for (int i = 0; i < m_slotCount; ++i)
        m_changed[static_cast<size_t>(i)] = false;
}

void TFeedContext::SetNetSettings(const TFeedNetSettings &settings)
{
    std::lock_guard lock(m_settingsMutex);
    m_settings = settings;
}

TFeedNetSettings TFeedContext::NetSettings() const
{
    std::lock_guard lock(m_settingsMutex);
    return m_settings;
}

// Call after SetNetSettings: a thread that saw the flag first would reload the old snapshot and
// clear the flag, missing the new one.
void TFeedContext::SetHTTPSettingsChanged()
{
    for (int i = 0; i < m_slotCount; ++i)
        m_changed[static_cast<size_t>(i)] = true;
}

bool TFeedContext::TakeHTTPSettingsChanged(int slot)
{
    if (slot < 0 || slot >= m_slotCount)
        return false;
    // Reads and clears in one atomic step. A change raised during the reload that follows sets the
    // flag again and leads to another reload.
    return m_changed[static_cast<size_t>(slot)].exchange(false);
}

// Only peeks, so the wait condition in Execute can test the flag and leave it for Step to take.
bool TFeedContext::HTTPSettingsChanged(int slot) const
{
    return slot >= 0 && slot < m_slotCount && m_changed[static_cast<size_t>(slot)].load();
}

THTTPThread::THTTPThread(int index, std::shared_ptr<TFeedContext> context)
    : m_context(std::move(context))
    , FNetHTTPClient(std::make_unique<THttpClient>(THttpKind::Feed))
    , FIndex(index)
{
    FNetHTTPClient->SetAbortFlag(&m_worker.StopFlag());
    ApplyNetSettings();
}

THTTPThread::~THTTPThread()
{
    Stop();
}

void THTTPThread::Start()
{
    m_worker.Start([this] { Execute(); });
}

void THTTPThread::RequestStop()
{
    m_worker.RequestStop();
}

void THTTPThread::Wake()
{
    m_worker.Wake();
}

void THTTPThread::Stop()
{
    m_worker.Stop();
}

bool THTTPThread::Stopping() const
{
    return m_worker.Stopping() || AppClosing.load();
}

void THTTPThread::ApplyNetSettings()
{
    const TFeedNetSettings settings = m_context->NetSettings();
    THttpSettings http;
    http.UserAgent = settings.UserAgent;
    http.AcceptEncoding = settings.AcceptEncoding;
    http.TimeOut = settings.KyoshinTimeOut;
    FNetHTTPClient->ApplySettings(http);
    FYahooURL = settings.YahooURL;
}

void THTTPThread::Fetch(TDateTime dataTime)
{
    const QString url = FillUrlTemplate(FYahooURL, dataTime);
    // Read once, so a debug switch flipped during the transfer cannot lead to reading a stopwatch
    // that was never started.
    const bool timing = IsDebugMode.load();
    QElapsedTimer stopwatch;
    if (timing)
        stopwatch.start();
    const TDateTime accessTime = CorrectedNow();
    const THttpResponse response = FNetHTTPClient->Get(url);
    const qint64 duration = timing ? stopwatch.elapsed() : 0;
    if (Stopping())
        return;
    if (const std::optional<TFeedFailure> failure = FeedFailureOf(response)) {
        ReportFailure(*failure);
        return;
    }
    // An incomplete answer that is no failure was aborted on purpose, so nothing is recorded.
    if (!response.Completed || !m_context->Decoder)
        return;
    std::unique_ptr<TKyoshinRec> frame = m_context->Decoder(response.Body);
    if (Stopping())
        return;
    if (!frame) {
        ReportFailure(TFeedFailure{TFeedFailureKind::RefusedDocument, 0, {}});
        return;
    }
    auto rec = std::make_unique<TResponseRec>();
    InitResponseRec(*rec, std::move(frame), accessTime, response.StatusCode);
    rec->ReportTime = dataTime;
    rec->ResponseTime = duration;
    rec->URL = url;
    // Queued before the callback runs, so whoever it notifies can already find the frame.
    PushItem(m_context->Responses.get(), std::move(rec));
    if (m_context->FrameQueued)
        m_context->FrameQueued();
}

void THTTPThread::ReportFailure(const TFeedFailure &failure) const
{
    if (m_context->Health)
        m_context->Health->RecordFailure(failure, CorrectedNow());
}

bool THTTPThread::Step()
{
    if (Stopping())
        return false;
    try {
        if (m_context->TakeHTTPSettingsChanged(FIndex))
            ApplyNetSettings();
        std::unique_ptr<TRequestRec> request = PopItem(m_context->Requests.get());
        // A request popped while the form is hidden is dropped, which keeps old seconds from
        // piling up.
        if (request && FormVisible.load())
            Fetch(request->DataTime);
    } catch (...) {
        // A failed second is simply missing; the next request is served afresh.
    }
    return !Stopping();
}

// Runs on a fetch thread.
void THTTPThread::Execute()
{
    // Work already waiting skips the sleep: one wake serves the whole pool, and a
    // thread that took one request must come back for the next.
    const std::function<bool()> hasWork = [this] {
        return ItemCount(m_context->Requests.get()) > 0 || m_context->HTTPSettingsChanged(FIndex);
    };
    while (Step())
        m_worker.WaitFor(kIdlePollInterval, hasWork);
}

} // namespace tavrio
