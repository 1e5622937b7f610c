#include "monitor/feed_acquisition.h"

#include <algorithm>

#include "settings/options.h"
#include "settings/options_sections.h"

namespace tavrio {

namespace {

constexpr int kMinThreads = 1;
constexpr int kMaxThreads = 8;

} // namespace

TFeedNetSettings FeedNetSettingsFromOptions(TOptions &options)
{
    TFeedNetSettings settings;
    settings.UserAgent = options.NetAccess().UserAgent();
    settings.AcceptEncoding = options.NetAccess().AcceptEncoding();
    settings.KyoshinTimeOut = options.NetAccess().KyoshinTimeOut();
    settings.YahooURL = options.NetAccess().YahooURL();
    return settings;
}

TFeedAcquisition::TFeedAcquisition(int threadCount, int accessDelay,
    const TFeedNetSettings &settings, std::shared_ptr<TRequestQueue> requests,
    std::shared_ptr<TResponseQueue> responses, TFeedDecoder decoder,
    std::shared_ptr<TFeedHealth> health, TFrameQueued frameQueued)
{
    const int count = PoolSize(threadCount);
    // The first frame is due within the quiet limit of construction: the monitor builds
    // and starts the pool in one go.
    if (!health)
        health = std::make_shared<TFeedHealth>(CorrectedNow());
    m_context = std::make_shared<TFeedContext>(count, std::move(requests), std::move(responses),
        std::move(decoder), std::move(health), std::move(frameQueued));
    m_context->SetNetSettings(settings);
    CachedAccessDelay = accessDelay;
    for (int i = 0; i < count; ++i)
        FHTTPThreads.push_back(std::make_unique<THTTPThread>(i, m_context));
    FRequestThread = std::make_unique<TRequestThread>(m_context->Requests, [this] { WakeAll(); });
}

int TFeedAcquisition::PoolSize(int requested)
{
    return std::clamp(requested, kMinThreads, kMaxThreads);
}

TFeedAcquisition::~TFeedAcquisition()
{
    Stop();
}

void TFeedAcquisition::Start()
{
    for (const auto &thread : FHTTPThreads)
        thread->Start();
    FRequestThread->Start();
}

void TFeedAcquisition::Stop()
{
    FRequestThread->Stop();
    for (const auto &thread : FHTTPThreads)
        thread->RequestStop();
    for (const auto &thread : FHTTPThreads)
        thread->Stop();
}

void TFeedAcquisition::ApplyNetSettings(const TFeedNetSettings &settings, int accessDelay)
{
    m_context->SetNetSettings(settings);
    CachedAccessDelay = accessDelay;
    m_context->SetHTTPSettingsChanged();
    WakeAll();
}

// Every thread, not one: a thread busy with a slow answer would leave the request
// waiting, and any free thread must take it.
void TFeedAcquisition::WakeAll()
{
    for (const auto &thread : FHTTPThreads)
        thread->Wake();
}

} // namespace tavrio
