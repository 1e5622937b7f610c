/*
 * Fetches reports on a worker thread, takes them in on the UI thread, repeats this by a one-second
 * timer and now and then runs a release check on a second worker. UpdateNow sets m_busy and gives
 * the fetch copies of the seen marks and the cut-off; RunFetch then waits while TakeIn moves the
 * result into the model. Whichever of the two finishes the fetch clears m_busy, which lets the
 * next one start. The workers themselves touch only the atomic flags of this object; the rest
 * belongs to the UI thread.
 */
#include "jma/jma_list_updater.h"

#include <QTimer>

#include "common/endpoints.h"
#include "common/globals.h"
#include "common/log.h"
#include "common/ui_thread.h"
#include "jma/version_check.h"
#include "settings/options.h"
#include "settings/options_sections.h"

namespace tavrio {

namespace {

const QString kUpdateHint = QStringLiteral("今すぐ更新");
constexpr double kCheckIntervalSeconds = 7200.0;

} // namespace

TJmaListSettings JmaListSettingsFromOptions()
{
    TJmaListSettings settings;
    if (Options) {
        settings.AutoUpdate = Options->JmaEqInfo().AutoUpdate();
        settings.Interval = Options->JmaEqInfo().Interval();
        settings.GetCount = Options->JmaEqInfo().GetCount();
    }
    return settings;
}

TJmaListUpdater::TJmaListUpdater(TSettingsSource settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings ? std::move(settings) : TSettingsSource(JmaListSettingsFromOptions))
{
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TJmaListUpdater::OnTimer);
    const TJmaListSettings current = m_settings();
    m_cutoff = JmaListCutoffFor(current.GetCount, CorrectedNow());
    m_hint = kUpdateHint;
    if (current.AutoUpdate) {
        // The first automatic fetch is a full Interval away; an earlier one needs a call to
        // UpdateNow.
        FNextAcessTime = IncSecond(CorrectedNow(), current.Interval);
        m_hint = kUpdateHint + QStringLiteral(" - 次の自動更新は")
            + FormatDateTime(u"hh:nn:ss", FNextAcessTime);
        FNextCheckTime = 0.0;
        m_timer->start();
    }
}

TJmaListUpdater::~TJmaListUpdater()
{
    // A worker blocked in the hand-over to this (UI) thread is released by m_stop, and a
    // request in progress ends at once, so the joins do not wait for the network.
    m_stop = true;
    // Destroying a std::thread that is still joinable ends the program, so both are joined before
    // the members go.
    if (m_fetchThread.joinable())
        m_fetchThread.join();
    if (m_versionThread.joinable())
        m_versionThread.join();
}

bool TJmaListUpdater::UpdateNow()
{
    // exchange sets the flag and returns its old value, so a call during a fetch leaves here
    // without changing anything.
    if (m_busy.exchange(true))
        return false;
    if (m_fetchThread.joinable())
        m_fetchThread.join(); // the previous fetch has handed over and is leaving
    // std::thread copies its arguments, so the worker reads its own set while m_seenJson stays
    // with the UI thread. The join above is needed because assigning over a joinable thread would
    // end the program.
    m_fetchThread = std::thread(&TJmaListUpdater::RunFetch, this, m_seenJson, m_cutoff);

    const TDateTime now = CorrectedNow();
    const bool indicatorNormal = !IndicatorIsNormal || IndicatorIsNormal();
    // FNextCheckTime starts at 0, so the first update also brings a check. The next is due 7200
    // seconds later, whatever this one finds.
    if (now > FNextCheckTime && indicatorNormal && !m_checking.load()) {
        if (m_versionThread.joinable())
            m_versionThread.join();
        m_checking = true;
        m_versionThread = std::thread(&TJmaListUpdater::RunCheckVersion, this);
        FNextCheckTime = IncSecond(now, kCheckIntervalSeconds);
    }
    return true;
}

void TJmaListUpdater::OnTimer()
{
    // A due time that passes during a fetch is left standing, so the first tick after the fetch
    // starts the automatic update. Calling UpdateNow by hand does not move it.
    if (m_busy.load() || !(CorrectedNow() > FNextAcessTime))
        return;
    m_timer->stop();
    UpdateNow();
    const TJmaListSettings current = m_settings();
    FNextAcessTime = IncSecond(CorrectedNow(), current.Interval);
    SetHint(kUpdateHint + QStringLiteral(" - 次の自動更新は")
        + FormatDateTime(u"hh:nn:ss", FNextAcessTime));
    if (!AppClosing.load() && current.AutoUpdate)
        m_timer->start();
}

void TJmaListUpdater::ApplySettings()
{
    const TJmaListSettings current = m_settings();
    if (!current.AutoUpdate) {
        m_timer->stop();
        SetHint(kUpdateHint);
        return;
    }
    // The wait starts afresh: with an Interval of 180 the next automatic update comes 180 seconds
    // after the settings were applied.
    FNextAcessTime = IncSecond(CorrectedNow(), current.Interval);
    SetHint(kUpdateHint + QStringLiteral(" - 次の自動更新は")
        + FormatDateTime(u"hh:nn:ss", FNextAcessTime));
    if (!AppClosing.load())
        m_timer->start();
}

// Runs on the fetch thread.
void TJmaListUpdater::RunFetch(QSet<QString> seen, TDateTime cutoff)
{
    TJmaScanResult result = GetEqList(Endpoint(QStringLiteral("JmaQuake")), seen, cutoff, &m_stop);
    bool handed = false;
    if (result.Ok && !result.Reports.empty() && !m_stop.load()) {
        try {
            // The result lives on this thread's stack and is captured by reference, so this thread
            // has to wait while the UI thread uses it.
            handed = RunOnUIThreadAndWait([this, &result] { TakeIn(result); }, &m_stop);
        } catch (const std::exception &e) {
            AddErrorLog(QStringLiteral("TJmaEqInfoForm.GetEqList"), QString::fromUtf8(e.what()));
        }
    }
    // Without a hand-over the stop marks have not moved: the next scan reads it all again.
    if (!handed)
        m_busy = false;
}

// Runs on the UI thread, inside the fetch thread's hand-over.
void TJmaListUpdater::TakeIn(TJmaScanResult &result)
{
    // The count and the marks are read before the reports are moved into the model.
    const int count = static_cast<int>(result.Reports.size());
    // The stop marks move only now that the reports are in the list.
    for (const auto &rec : result.Reports)
        m_seenJson.insert(rec->Json);
    m_model.TakeIn(std::move(result.Reports));
    FLastJson = result.NewestJson;
    if (Options && Options->NonUI().IsDebug())
        AddDebugLog(QStringLiteral("Jma GET count: ") + QString::number(count));
    if (ListChanged)
        ListChanged(count);
    // Cleared after the hook: a hook that called UpdateNow is turned away by the flag, where it
    // would otherwise join the fetch thread, which is itself waiting for this function to return.
    m_busy = false;
}

// Runs on the release-check thread.
void TJmaListUpdater::RunCheckVersion()
{
    const bool newer = CheckVersion(Endpoint(QStringLiteral("ReleasePage")), AppVersion, &m_stop);
    if (newer && !m_stop.load()) {
        try {
            RunOnUIThreadAndWait(
                [this] {
                    if (ShowUpdateAvailable)
                        ShowUpdateAvailable();
                },
                &m_stop);
        } catch (const std::exception &e) {
            AddErrorLog(QStringLiteral("TJmaListForm.CheckVersion"), QString::fromUtf8(e.what()));
        }
    }
    // Reached with or without a newer release, so a later UpdateNow can join this thread and start
    // another check.
    m_checking = false;
}

void TJmaListUpdater::SetHint(const QString &hint)
{
    m_hint = hint;
    if (HintChanged)
        HintChanged(hint);
}

} // namespace tavrio
