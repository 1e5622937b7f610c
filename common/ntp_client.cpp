#include "common/ntp_client.h"

#include <array>
#include <chrono>
#include <cmath>
#include <exception>

#include "common/globals.h"
#include "common/log.h"
#include "common/sntp_client.h"
#include "common/ui_thread.h"

namespace tavrio {

namespace {

constexpr std::array<int, 5> kScheduleSeconds{15, 30, 180, 600, 1800};
constexpr int kLaterSeconds = 1800;
constexpr auto kLoopInterval = std::chrono::milliseconds(250);

} // namespace

TNTPClient::TNTPClient(TNtpSettingsSource settings, TClockDisplay display)
    : m_settings(std::move(settings))
    , m_display(std::move(display))
{
    FNextTime = SystemNow();
    FCount = 0;
    FErrorNext = false;
    // Takes the count from 0 to 1 and makes the first exchange due 15 s after construction,
    // whenever Start is called.
    SetNextTime();
}

TNTPClient::~TNTPClient()
{
    Stop();
}

void TNTPClient::Start()
{
    m_worker.Start([this] { Execute(); });
}

void TNTPClient::Stop()
{
    m_worker.Stop();
}

void TNTPClient::SetNextTime()
{
    if (FErrorNext) {
        FErrorNext = false;
        FNextTime = IncSecond(SystemNow(), 180);
        FCount = 1;
    } else {
        const int count = FCount;
        // Counts 1 to 4 give 30, 180, 600 and 1800 s; from 5 on the fallback applies.
        const int seconds = count >= 0 && count < static_cast<int>(kScheduleSeconds.size())
            ? kScheduleSeconds[static_cast<size_t>(count)]
            : kLaterSeconds;
        FNextTime = IncSecond(SystemNow(), seconds);
    }
    FCount = FCount + 1;
}

void TNTPClient::DoNow()
{
    TNtpSettings settings;
    try {
        // The settings belong to the UI thread.
        const bool read = RunOnUIThreadAndWait(
            [this, &settings] {
                if (m_settings)
                    settings = m_settings();
            },
            &m_worker.StopFlag());
        if (!read)
            return;
    } catch (const std::exception &e) {
        AddLog(ltNetError, QStringLiteral("TNTPClient.DoNow"), QString::fromUtf8(e.what()));
        return;
    }

    const TSntpResult result = SntpExchange(settings.NTPServerURL, settings.NTPPort,
        m_receiveTimeOut, [this] { return m_worker.Stopping() || AppClosing.load(); });
    if (!result.Ok) {
        // A stop cancels the exchange through the callback above, so a failure at that point is
        // expected and not logged.
        if (!m_worker.Stopping() && !AppClosing.load())
            AddLog(ltNetError, QStringLiteral("TNTPClient.DoNow"), result.Error);
        return;
    }
    const TDateTime offset = result.OffsetSeconds / kSecondsPerDay;
    TimeOffset = offset;
    NTPLastSyncTime = CorrectedNow();
    NTPSynced = true;
    AddDebugLog(QStringLiteral("Time Lag: ") + FormatDateTime(u"s.zzz", std::abs(offset))
        + QStringLiteral(" sec"));
}

void TNTPClient::UpdateClock()
{
    // The count passes 1 once the first exchange has been tried, whether or not it succeeded.
    if (m_display)
        m_display(FormatDateTime(u"hh:nn:ss", CorrectedNow()), FCount > 1);
}

void TNTPClient::ShowClockIfChanged()
{
    if (!m_display)
        return;
    // The text changes once a second and the weight once a run: the three quarters in
    // between would only wake the UI thread to find the label as it is.
    QString text = FormatDateTime(u"hh:nn:ss", CorrectedNow());
    const bool bold = FCount > 1;
    if (text == m_shownText && bold == m_shownBold)
        return;
    const bool shown = RunOnUIThreadAndWait([this] { UpdateClock(); }, &m_worker.StopFlag());
    if (shown) {
        m_shownText = std::move(text);
        m_shownBold = bold;
    }
}

bool TNTPClient::Step()
{
    if (m_worker.Stopping() || AppClosing.load())
        return false;
    // A system clock set back would hold the next exchange back by as much, and the
    // corrected time would stay wrong by as much until then. No step of the schedule
    // lies further ahead than its longest; the second allows for the clock's slewing.
    const TDateTime now = SystemNow();
    const bool setBack = MilliSecondsBetween(now, FNextTime) > (kLaterSeconds + 1) * 1000LL;
    if (now >= FNextTime || setBack) {
        DoNow();
        SetNextTime();
    }
    try {
        ShowClockIfChanged();
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TNTPClient.Execute"), QString::fromUtf8(e.what()));
    }
    return !m_worker.Stopping() && !AppClosing.load();
}

// Runs on the clock thread.
void TNTPClient::Execute()
{
    while (Step())
        m_worker.WaitFor(kLoopInterval);
}

} // namespace tavrio
