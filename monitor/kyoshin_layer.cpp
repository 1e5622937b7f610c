#include "monitor/kyoshin_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>

#include <QPainter>

#include "common/image_lists.h"
#include "common/date_time.h"
#include "common/geodesy.h"
#include "common/globals.h"
#include "common/log.h"
#include "common/number_format.h"
#include "common/travel_time.h"
#include "common/ui_thread.h"
#include "maps/map_layer.h"
#include "monitor/eew_alerts.h"
#include "monitor/eew_mode_hold.h"
#include "monitor/eew_overlay.h"
#include "monitor/eew_notification.h"
#include "monitor/eew_records.h"
#include "monitor/feed_acquisition.h"
#include "monitor/feed_health.h"
#include "monitor/frame_renderer.h"
#include "monitor/intensity_renderer.h"
#include "monitor/layer_compositor.h"
#include "monitor/render_settings.h"
#include "monitor/monitor_view.h"
#include "monitor/realtime_decoder.h"
#include "monitor/site_tables.h"
#include "settings/last_applied_options.h"
#include "settings/location_settings.h"
#include "settings/net_settings.h"
#include "settings/options.h"

namespace tavrio {

namespace {

constexpr int kLayerWidth = 960;
constexpr int kLayerHeight = 970;
// A report counts as new again once this long has passed since it was first seen.
constexpr qint64 kReportMemorySeconds = 200;
// A frame shown this far ahead of the corrected clock means the clock was set back since:
// the data time it left behind is forgotten rather than holding back every later frame.
constexpr qint64 kFutureFrameSeconds = 60;
// How often the feed's health is evaluated between frames, in corrected ms.
constexpr qint64 kHealthCheckMs = 250;
// Without a frame this long (the feed's quiet mark) a held warning may end between frames.
constexpr qint64 kNoFrameEndMs = qint64{TFeedHealth::kQuietSeconds} * 1000;

QString ExceptionText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The settings the cycle reads; the defaults when a tool or test runs without settings.
TSpotSettings Spots()
{
    return Options ? SpotSettingsFromOptions(*Options) : TSpotSettings{};
}

TOverlaySettings Overlay()
{
    return Options ? OverlaySettingsFromOptions(*Options) : TOverlaySettings{};
}

TFeedNetSettings Net()
{
    return Options ? FeedNetSettingsFromOptions(*Options) : TFeedNetSettings{};
}

bool MoveAndZoomMap()
{
    return Options ? Options->EEW().MoveAndZoomMap() : true;
}

TEEWAttention Attention(bool active)
{
    TEEWAttention a;
    a.Active = active;
    a.Wake = Options ? Options->EEW().Wakeup() : true;
    a.StayOnTop = Options ? Options->EEW().StayOnTop() : true;
    return a;
}

// A map marker from the small image list at the size the layer draws it. Without the
// icon font the list only has a placeholder ring, and the markers drawn by code, which
// keep their shapes, stay.
// The second a response's data describes: the document's own, else the one asked for.
TDateTime DataTimeOf(const TResponseRec &response)
{
    const TKyoshinRec *frame = response.KyoshinRec.get();
    return frame && frame->KyoshinDateTime > 0 ? frame->KyoshinDateTime : response.ReportTime;
}

QImage MarkerIcon(const char *name)
{
    if (!TImageLists::HasIconFont())
        return {};
    return TImageLists::SmallIcon(
        TImageLists::SmallIconIndex(QLatin1String(name)), TEEWOverlay::MarkerSize);
}

} // namespace

class TKyoshinLayer::Impl {
public:
    Impl(TKyoshinLayer &owner, IMonitorView &view, std::shared_ptr<TRequestQueue> requests,
        std::shared_ptr<TResponseQueue> responses, TMonitorInputs inputs);
    ~Impl();

    void OnTimer();
    void OnFrameQueued();
    void ResponseReceiver(TResponseRec &response);
    bool CheckIsNewReport(TEEWRec &rec);
    void UpdateMainForm(TResponseRec &response, int index);
    void ApplySettingsChanges();
    void ApplyNetAccess();
    QString AppliedDetails(const QString &section) const;
    void PruneReportList();
    void ShowFeedHealth();
    void DoNotification(const TEEWRec &top);
    void StartEEWMode();
    void EndEEWMode();
    void TickEEWMode();
    void PlaySounds(const std::vector<TAlertSound> &sounds);
    void ShowOutageNotice(const TFeedHealthState &state);
    std::unique_ptr<TResponseRec> TakeNewestResponse();
    TFrameQueued FrameQueued();
    bool IsOlderThanShown(const TResponseRec &response);
    void FollowTopReport(TEEWRec &top, bool countDown, bool estEnabled);

    TKyoshinLayer &q;
    IMonitorView &view;
    std::shared_ptr<TRequestQueue> requestQueue;
    std::shared_ptr<TResponseQueue> responseQueue;
    std::shared_ptr<TTrainingQueue> trainingQueue;
    TCurrentLocation home;
    const QImage *japanMap = nullptr;

    QTimer FTimer;
    QImage FBitmap;
    TIntensityRenderer intensity;
    TEEWOverlay overlay;
    // The layer and the window's display bitmap are redrawn only where they changed
    // since the last frame.
    TLayerCompositor compositor;
    TDisplayRenderer display;
    TShindoPanelModel panel;
    std::vector<TIDRec> FReportList;
    float FDistanceBetween = 0.0f;
    float FEstShindo = 0.0f;
    // The report the distance, estimate and map position were taken from.
    QString m_topID;
    int m_topNo = -1;
    // When the top report's S wave reaches home, 0 when unknown; counted whether or not
    // the panel shows the countdown.
    TDateTime m_topArrival = 0.0;
    TEEWAlerts m_alerts;
    TEEWModeHold m_hold;
    // The last frame carried no report: EEW mode shows the held ones.
    bool m_holding = false;
    // When the last frame was processed (corrected time).
    TDateTime m_lastFrameAt = 0.0;
    // The outage notice was shown and its "back again" is due.
    bool m_outageNoticeShown = false;
    // Data time of the last frame shown; frames not later than it are dropped.
    TDateTime m_lastShownDataTime = 0.0;
    qint64 m_droppedFrames = 0;
    // When the feed's health was last evaluated, and whether a frame came since.
    TDateTime m_lastHealthCheck = 0.0;
    bool m_frameSinceHealth = true;
    bool m_healthFetching = true;
    QString FScreenshotEEW;
    TSiteTables tables;
    TFeedDecoder decoder;
    std::unique_ptr<TFeedAcquisition> acquisition;
};

TKyoshinLayer::Impl::Impl(TKyoshinLayer &owner, IMonitorView &v,
    std::shared_ptr<TRequestQueue> requests, std::shared_ptr<TResponseQueue> responses,
    TMonitorInputs inputs)
    : q(owner)
    , view(v)
    , requestQueue(std::move(requests))
    , responseQueue(std::move(responses))
    , trainingQueue(inputs.TrainingQueue ? std::move(inputs.TrainingQueue)
                                         : std::make_shared<TTrainingQueue>())
    , home(std::move(inputs.Home))
    , japanMap(inputs.JapanMap)
{
    FTimer.setInterval(100);
    FTimer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, &q, [this] { OnTimer(); });

    FBitmap = QImage(kLayerWidth, kLayerHeight, QImage::Format_ARGB32_Premultiplied);
    FBitmap.fill(Qt::transparent);
    intensity.InitSpotBitmaps(Spots().SpotSize);
    intensity.DrawScalePanel();
    view.SetScaleBitmap(intensity.FScaleBitmap);
    // The map shows the same pictures as the rest of the window: the intensity icons of
    // the 64-pixel list, and the epicentre and the red home and pin of the small list.
    intensity.InitShindoImages(&TImageLists::ShindoIcon);
    overlay.SetMarkerImages(
        MarkerIcon("Epicenter_18"), MarkerIcon("Home_Red_18"), MarkerIcon("Location_Red_18"));

    try {
        tables.LoadAreaCodeList();
        tables.LoadSiteList(home.PointF);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.Create"), ExceptionText(e));
    }
    MapPosIndex = kMapPosMiddle;
    MapRect = MapPosRects[kMapPosMiddle];
    q.MapPositionChanged = false;

    // The decoder reads the tables without locks: publish them before any fetch thread
    // starts; they are withdrawn only after the threads are joined.
    ActiveSiteTables.store(&tables);
    const TSiteTables *published = &tables;
    decoder = [published](const QByteArray &body) { return DecodeRealTimeData(body, *published); };
    const TFeedNetSettings net = Net();
    const int threads = Options ? Options->NetAccess().HTTPThreadCount() : 4;
    const int delay = Options ? Options->KyoshinBasic().AccessDelay() : 2000;
    acquisition = std::make_unique<TFeedAcquisition>(
        threads, delay, net, requestQueue, responseQueue, decoder, nullptr, FrameQueued());
    acquisition->Start();
}

TKyoshinLayer::Impl::~Impl()
{
    FTimer.stop();
    acquisition.reset(); // stops and joins the scheduler and every fetch thread
    const TSiteTables *expected = &tables;
    ActiveSiteTables.compare_exchange_strong(expected, nullptr);
}

void TKyoshinLayer::Impl::ApplySettingsChanges()
{
    if (!Options)
        return;
    // A page may apply several sections at once (the basic settings page applies three
    // and the home); each takes effect here, once. The settings read at every frame or
    // every request (the fronts, the panel's colours, the countdown, the push message)
    // need nothing but the next one.
    for (const QString &section : TakeAppliedSections()) {
        auto is = [&section](const char *name) {
            return section.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        try {
            if (is("NetAccess")) {
                ApplyNetAccess();
            } else if (is("KyoshinBasic")) {
                intensity.InitSpotBitmaps(Spots().SpotSize);
                // The scheduler reads the delay at each second; no need to wait for the
                // network settings to be applied as well.
                CachedAccessDelay = Options->KyoshinBasic().AccessDelay();
            } else if (is("JapanMap") || is("LabelOnMap")) {
                view.RedrawMap();
            } else if (is("UserLocation")) {
                q.SetHome(CurrentLocationFromOptions(*Options));
            }
            view.SettingsApplied(section);
            if (IsDebugMode.load())
                AddDebugLog(
                    QStringLiteral("Settings applied: ") + section + AppliedDetails(section));
        } catch (const std::exception &e) {
            AddErrorLog(QStringLiteral("TKyoshinLayer.OnTimer(%1)").arg(section), ExceptionText(e));
        }
    }
}

// What the monitor works with from now on, for the debug line of an applied section.
QString TKyoshinLayer::Impl::AppliedDetails(const QString &section) const
{
    if (section.compare(QLatin1String("UserLocation"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(" home ") + FormatFixed(home.PointF.X, 9, 4) + u','
            + FormatFixed(home.PointF.Y, 9, 4);
    if (section.compare(QLatin1String("KyoshinBasic"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(" spot ") + QString::number(intensity.SpotDiameter())
            + QStringLiteral(" px, delay ") + QString::number(CachedAccessDelay.load())
            + QStringLiteral(" ms");
    if (section.compare(QLatin1String("NetAccess"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(" fetch threads ") + QString::number(acquisition->ThreadCount());
    return {};
}

void TKyoshinLayer::Impl::ApplyNetAccess()
{
    // The other web clients (JMA list and details, push messages, the site list, the
    // release check) take the headers and time-out at their next request.
    RefreshNetSettingsFromOptions();
    const int threads = TFeedAcquisition::PoolSize(Options->NetAccess().HTTPThreadCount());
    const int delay = Options->KyoshinBasic().AccessDelay();
    if (threads == acquisition->ThreadCount()) {
        acquisition->ApplyNetSettings(Net(), delay);
        return;
    }
    // Another number of fetch threads: a new pool on the same queues, tables and health
    // record. Stopping the old one abandons a transfer in flight at once; requests still
    // queued are served by the new threads.
    std::shared_ptr<TFeedHealth> health = acquisition->Health();
    acquisition.reset();
    acquisition = std::make_unique<TFeedAcquisition>(threads, delay, Net(), requestQueue,
        responseQueue, decoder, std::move(health), FrameQueued());
    acquisition->Start();
}

void TKyoshinLayer::Impl::PruneReportList()
{
    // Ten times a second, nearly always with nothing to prune: reading the clock is the
    // only cost, so skip it then.
    if (FReportList.empty())
        return;
    const TDateTime now = CorrectedNow();
    for (auto it = FReportList.end(); it != FReportList.begin();) {
        --it;
        const qint64 age = SecondsBetween(it->DateTime, now);
        if (age > kReportMemorySeconds || it->ID.isEmpty())
            it = FReportList.erase(it);
    }
}

void TKyoshinLayer::Impl::ShowFeedHealth()
{
    const auto &health = acquisition->Health();
    if (!health)
        return;
    // The evaluation writes the label's texts; four times a second is what the clock beside
    // it shows, and a shown frame is reflected at once.
    const TDateTime now = CorrectedNow();
    const bool fetching = MonitorRunning.load() && FormVisible.load();
    if (!m_frameSinceHealth && fetching == m_healthFetching
        && std::llabs(MilliSecondsBetween(m_lastHealthCheck, now)) < kHealthCheckMs)
        return;
    m_frameSinceHealth = false;
    m_healthFetching = fetching;
    m_lastHealthCheck = now;
    const TFeedHealthState state = health->Evaluate(now, fetching);
    if (state.Changed)
        view.SetFeedHealth(state);
    ShowOutageNotice(state);
}

void TKyoshinLayer::Impl::ShowOutageNotice(const TFeedHealthState &state)
{
    // One notice when the feed has been silent for a minute while fetching, one when
    // data comes back; the second only after the first was shown.
    if (state.OutageBegan && !m_outageNoticeShown) {
        if (Options && !Options->EEW().OutageNotification())
            return;
        m_outageNoticeShown = true;
        view.ShowDesktopNotification(
            {QStringLiteral("feed"), QStringLiteral("強震モニタのデータが届きません"),
                QStringLiteral("%1秒間データが届いていません: %2")
                    .arg(state.OutageSeconds)
                    .arg(state.OutageReason),
                false});
    } else if (state.OutageEnded && m_outageNoticeShown) {
        m_outageNoticeShown = false;
        view.ShowDesktopNotification(
            {QStringLiteral("feed"), QStringLiteral("強震モニタのデータ受信が再開しました"),
                QStringLiteral("%1秒間途絶えていました").arg(state.OutageSeconds), false});
    }
}

void TKyoshinLayer::Impl::OnTimer()
{
    if (AppClosing.load())
        return;
    if (!MonitorRunning.load()) {
        // Settings applied while the monitor is switched off are in place when it is
        // switched on again, and the window's own parts follow at once.
        try {
            ApplySettingsChanges();
        } catch (const std::exception &e) {
            AddErrorLog(QStringLiteral("TKyoshinLayer.OnTimer"), ExceptionText(e));
        }
        ShowFeedHealth(); // "停止中" rather than a feed gone quiet
        return;
    }
    FTimer.stop();
    std::unique_ptr<TResponseRec> response;
    try {
        if (NewSiteConfigFound.load() && !NewSiteConfigHandled.load()) {
            NewSiteConfigHandled.store(true);
            view.GotoPageOf(piMakeSiteList);
        } else {
            ApplySettingsChanges();
            response = TakeNewestResponse();
            if (response && IsOlderThanShown(*response)) {
                FreeResponseRecData(*response);
                response.reset();
            }
            if (!AppClosing.load()) {
                if (response && response->ResponseCode == 200) {
                    ResponseReceiver(*response);
                    if (!FScreenshotEEW.isEmpty())
                        SaveEEWScreenshot(view.ScreenShotForm(), FScreenshotEEW);
                }
                if (response)
                    FreeResponseRecData(*response);
                response.reset();
                if (!AppClosing.load()) {
                    TickEEWMode();
                    PruneReportList();
                    ShowFeedHealth();
                }
            }
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.OnTimer"), ExceptionText(e));
    }
    response.reset();
    if (!AppClosing.load())
        FTimer.start();
}

// Runs on a fetch thread. The call is dropped unrun when the monitor is gone first.
TFrameQueued TKyoshinLayer::Impl::FrameQueued()
{
    return [this] { PostToThreadOf(&q, [this] { OnFrameQueued(); }); };
}

// A frame was queued: it is taken now rather than at the next tick, up to 100 ms
// later. While a tick runs (its timer stopped) the frame waits for the next one, so
// the cycle never runs inside itself.
void TKyoshinLayer::Impl::OnFrameQueued()
{
    if (FTimer.isActive() && MonitorRunning.load() && !AppClosing.load())
        OnTimer();
}

void TKyoshinLayer::Impl::ResponseReceiver(TResponseRec &response)
{
    int step = 0;
    try {
        TKyoshinRec *frame = response.KyoshinRec.get();
        if (!frame)
            return;
        FScreenshotEEW.clear();
        // The base map, the home marker, the spots and the area icons, redrawn where they
        // changed since the last frame.
        const TSpotSettings spotSettings = Spots();
        std::optional<std::vector<TSpotDraw>> spots;
        std::vector<TIconDraw> icons;
        if (!frame->RealShindo.empty()) {
            panel = TShindoPanelModel{};
            spots = intensity.PlaceSpots(
                *frame, static_cast<int>(tables.SiteList().size()), spotSettings);
            if (spots)
                icons = intensity.PlaceAreas(*frame, tables.AreaCodeList(), spotSettings, panel);
        }
        TLayerUnder under;
        under.BaseMap = japanMap;
        if (Options && Options->Location().DrawOnMap()) {
            under.DrawHome = true;
            under.HomeXY = home.PointXY;
            under.MarkerType = Options->Location().MarkerType();
        }
        compositor.Compose(
            FBitmap, under, overlay, spots ? *spots : std::vector<TSpotDraw>{}, icons, intensity);

        step = 1;
        if (!frame->RealShindo.empty())
            view.SetShindoPanel(panel);

        step = 2;
        // A training report shows only while no real report is present.
        while (ItemCount(trainingQueue.get()) > 1)
            PopItem(trainingQueue.get());
        if (auto training = PopItem(trainingQueue.get())) {
            if (frame->EEWList.empty()) {
                training->IsTraining = true;
                frame->EEWList.push_back(std::move(training));
            }
        }

        step = 3;
        const TDateTime now = CorrectedNow();
        m_lastFrameAt = now;
        bool newEpisode = false;
        // The frame shows the last reports again rather than the feed's.
        bool held = false;
        if (frame->EEWList.empty() && EEWMode) {
            if (m_hold.Expired(now, EEWHoldSettingsFromOptions(Options))) {
                EndEEWMode();
            } else {
                held = true;
                frame->EEWList = m_hold.HeldReports(now);
            }
        } else if (!frame->EEWList.empty() && !EEWMode) {
            StartEEWMode();
            newEpisode = true;
        } else if (!frame->EEWList.empty() && m_holding && !m_hold.Continues(frame->EEWList)) {
            // Another event while the last one is held starts as a warning of its own.
            FEstShindo = 0.0f;
            newEpisode = true;
        }
        m_holding = held;

        step = 4;
        if (EEWMode) {
            const TOverlaySettings overlaySettings = Overlay();
            std::vector<QRect> drawn;
            overlay.DrawREEWInfo(FBitmap, *frame, overlaySettings, &drawn);
            for (const QRect &rect : drawn)
                compositor.Touch(rect);
            auto &list = frame->EEWList;
            if (list.size() > 1)
                std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
                    if (a->MaxShindoSingle != b->MaxShindoSingle)
                        return a->MaxShindoSingle > b->MaxShindoSingle;
                    return a->Magnitude > b->Magnitude;
                });
            const bool countDown = Options ? Options->InfoPanel().CountDownEnabled() : true;
            const bool estEnabled = Options ? Options->InfoPanel().EstShindoEnabled() : true;
            const TEEWAlertSettings alertSettings = EEWAlertSettingsFromOptions(Options);
            for (size_t i = 0; i < list.size(); ++i) {
                TEEWRec &rec = *list[i];
                // Held reports were seen already: remembering them again could make them
                // new after 200 s.
                rec.IsNewReport = !held && CheckIsNewReport(rec);
                if (i != 0)
                    continue;
                if (rec.IsNewReport) {
                    if (Options && Options->EEW().Screenshot())
                        FScreenshotEEW = rec.ReportID + u'_' + QString::number(rec.ReportNo);
                    // A cancellation carries no event to announce, and a report that came
                    // too late is only shown.
                    if (newEpisode && !rec.IsCancel
                        && !IsLateReport(rec, now, alertSettings.AcceptableReportDelay))
                        DoNotification(rec);
                }
                FollowTopReport(rec, countDown, estEnabled);
            }
            const TEEWAlertActions actions = m_alerts.OnFrame(list, now, alertSettings);
            PlaySounds(actions.Sounds);
            if (actions.Note)
                view.ShowDesktopNotification(*actions.Note);
            if (!held)
                m_hold.Seen(list, m_topArrival, now);
        }
        if (!EEWMode && MapPosIndex == kMapPosMiddle)
            overlay.MakeFrame(FBitmap);
        compositor.EndFrame(FBitmap);

        step = 5;
        UpdateMainForm(response, 0);

        step = 6;
        if (EEWMode) {
            const bool addToLog = Options && Options->EEW().AddToLog();
            for (const auto &rec : frame->EEWList) {
                if (rec->IsNewReport && addToLog)
                    AddToEEWLog(*rec);
                AppendEEWDebugLine(*rec);
                step = 7;
            }
        }
    } catch (const std::exception &e) {
        AddErrorLog(
            QStringLiteral("TKyoshinLayer.ResponseReceiver(%1)").arg(step), ExceptionText(e));
    }
}

std::unique_ptr<TResponseRec> TKyoshinLayer::Impl::TakeNewestResponse()
{
    // With several fetch threads a slow download can be pushed after a later second's:
    // of what queued up since the last tick, the latest data counts, the rest is dropped
    // unseen.
    std::unique_ptr<TResponseRec> newest;
    while (auto item = PopItem(responseQueue.get())) {
        if (newest && DataTimeOf(*newest) > DataTimeOf(*item)) {
            FreeResponseRecData(*item);
            continue;
        }
        if (newest)
            FreeResponseRecData(*newest);
        newest = std::move(item);
    }
    return newest;
}

bool TKyoshinLayer::Impl::IsOlderThanShown(const TResponseRec &response)
{
    const TKyoshinRec *frame = response.KyoshinRec.get();
    const TDateTime dataTime = DataTimeOf(response);
    if (m_lastShownDataTime > 0
        && MilliSecondsBetween(CorrectedNow(), m_lastShownDataTime) > kFutureFrameSeconds * 1000)
        m_lastShownDataTime = 0;
    if (m_lastShownDataTime > 0 && MilliSecondsBetween(m_lastShownDataTime, dataTime) <= 0) {
        // Shown, it would move the map and the time label backwards and could end a
        // warning that is still on.
        ++m_droppedFrames;
        AddDebugLog(QStringLiteral("Frame dropped: data time %1 is not after %2 (%3 dropped)")
                        .arg(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", dataTime),
                            FormatDateTime(u"yyyy-mm-dd hh:nn:ss", m_lastShownDataTime))
                        .arg(m_droppedFrames));
        return true;
    }
    if (response.ResponseCode == 200 && frame) {
        m_lastShownDataTime = dataTime;
        if (const auto &health = acquisition->Health())
            health->RecordFrame(dataTime, CorrectedNow());
        m_frameSinceHealth = true;
    }
    return false;
}

void TKyoshinLayer::Impl::FollowTopReport(TEEWRec &top, bool countDown, bool estEnabled)
{
    // The distance, the estimate and the map position belong to the report on top,
    // whether it is new or another report took the place without being new.
    const bool changed = top.IsNewReport || top.ReportID != m_topID || top.ReportNo != m_topNo;
    if (changed) {
        m_topID = top.ReportID;
        m_topNo = top.ReportNo;
        if (top.IsCancel) {
            FEstShindo = 0.0f;
        } else {
            // Off: the map stays where the user left it.
            if (MoveAndZoomMap())
                q.RecalcMapRect(top.Epicenter);
            if (estEnabled)
                FEstShindo = GetShindo(
                    top.Epicenter, top.Magnitude, top.DepthInt, home.PointF, home.AmpFactor);
            FDistanceBetween = GetHubenyDistance(top.Epicenter, home.PointF);
        }
    }
    if (estEnabled)
        top.EstShindo = FEstShindo;
    m_topArrival = 0.0;
    if (top.IsCancel || top.OriginTime <= 0) {
        top.ArrivalTime = -1.0;
        return;
    }
    // The S wave's travel time to the user's epicentral distance for the report's depth,
    // from the JMA2001 table: it starts slowly near a deep focus, which a speed taken
    // from the present radius would miss.
    const std::optional<double> travel
        = SWaveTravelSeconds(BuiltInTravelTimes(), FDistanceBetween, top.DepthInt);
    if (!travel) {
        top.ArrivalTime = -1.0;
        return;
    }
    const TDateTime arrival = IncMilliSecond(top.OriginTime, std::llround(*travel * 1000.0));
    // EEW mode's end counts from the arrival even when the panel shows no countdown.
    m_topArrival = arrival;
    if (!countDown) {
        top.ArrivalTime = -1.0;
        return;
    }
    top.ArrivalTime = MilliSecondsBetween(CorrectedNow(), arrival) > 0 ? arrival : 0.0;
}

bool TKyoshinLayer::Impl::CheckIsNewReport(TEEWRec &rec)
{
    try {
        for (auto it = FReportList.rbegin(); it != FReportList.rend(); ++it)
            if (it->ID == rec.ReportID && it->ReportNo == rec.ReportNo)
                return false;
        rec.IsNewReport = true;
        FReportList.push_back(TIDRec{CorrectedNow(), rec.ReportID, rec.ReportNo});
        return true;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.CheckIsNewReport"), ExceptionText(e));
        return false;
    }
}

void TKyoshinLayer::Impl::UpdateMainForm(TResponseRec &response, int index)
{
    try {
        if (q.MapPositionChanged) {
            MapRect
                = MapPosRects[static_cast<size_t>(std::clamp(MapPosIndex, 0, kMapPosCount - 1))];
            view.SetPanelPos();
            q.MapPositionChanged = false;
        }
        TFrameRenderInput input;
        input.Layer = &FBitmap;
        input.MapRect = MapRect;
        input.EEWMode = EEWMode;
        input.MapPosIndex = MapPosIndex;
        input.FrameBitmap = &overlay.FFrameBitmap;
        input.InfoPanelSize = view.InfoPanelSize();
        display.Render(
            view.DisplayBitmap(), input, compositor.ChangedRows(FBitmap), compositor.KeyBefore());
        view.RepaintMapRows(display.LastDrawnRows());
        if (AppClosing.load())
            return;
        const TKyoshinRec *frame = response.KyoshinRec.get();
        if (!frame)
            return;
        view.SetKyoshinLabels(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", frame->KyoshinDateTime),
            view.KyoshinIndexName());
        if (EEWMode) {
            const TEEWRec *rec = index >= 0 && index < static_cast<int>(frame->EEWList.size())
                ? frame->EEWList[static_cast<size_t>(index)].get()
                : nullptr;
            view.SetEEWInfoPanel(frame->UserSiteRec, rec);
        } else {
            view.SetJmaCurrentLocation(frame->UserSiteRec);
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.UpdateMainForm"), ExceptionText(e));
    }
}

void TKyoshinLayer::Impl::DoNotification(const TEEWRec &top)
{
    SendEEWNotification(top);
}

void TKyoshinLayer::Impl::StartEEWMode()
{
    EEWMode = true;
    FEstShindo = 0.0f;
    m_hold.Clear();
    m_holding = false;
    view.SetSubPanel(spEEW);
    view.SetEEWAttention(Attention(true));
}

void TKyoshinLayer::Impl::EndEEWMode()
{
    EEWMode = false;
    m_topID.clear();
    m_topNo = -1;
    m_topArrival = 0.0;
    m_hold.Clear();
    m_holding = false;
    m_alerts.EndEpisode();
    if (MoveAndZoomMap()) {
        MapPosIndex = kMapPosMiddle;
        MapRect = MapPosRects[kMapPosMiddle];
        q.MapPositionChanged = true;
    }
    view.SetSubPanel(JmaListInSubPanel.load() ? spJmaList : spNone);
    view.SetEEWAttention(Attention(false));
}

// Every tick: the countdown's sounds, and the end of a held warning when the feed has
// stopped altogether (otherwise the next frame ends it).
void TKyoshinLayer::Impl::TickEEWMode()
{
    if (!EEWMode)
        return;
    try {
        const TDateTime now = CorrectedNow();
        if (std::llabs(MilliSecondsBetween(m_lastFrameAt, now)) >= kNoFrameEndMs
            && m_hold.Expired(now, EEWHoldSettingsFromOptions(Options))) {
            EndEEWMode();
            // The layer's fronts and spots are stale: the base map and the home only.
            DrawBaseToLayer(FBitmap, japanMap ? *japanMap : QImage());
            if (Options && Options->Location().DrawOnMap())
                overlay.DrawUserLocation(FBitmap, home.PointXY, Options->Location().MarkerType());
            if (MapPosIndex == kMapPosMiddle)
                overlay.MakeFrame(FBitmap);
            TResponseRec none;
            UpdateMainForm(none, 0);
            return;
        }
        PlaySounds(m_alerts.Tick(now, EEWAlertSettingsFromOptions(Options)));
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.OnTimer"), ExceptionText(e));
    }
}

void TKyoshinLayer::Impl::PlaySounds(const std::vector<TAlertSound> &sounds)
{
    for (const TAlertSound sound : sounds)
        view.PlayAlertSound(sound);
}

TKyoshinLayer::TKyoshinLayer(IMonitorView &view, std::shared_ptr<TRequestQueue> requestQueue,
    std::shared_ptr<TResponseQueue> responseQueue, TMonitorInputs inputs, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(
          *this, view, std::move(requestQueue), std::move(responseQueue), std::move(inputs)))
{
}

void TKyoshinLayer::SetHome(const TCurrentLocation &home)
{
    d->home = home;
    d->tables.SetUserPosition(home.PointF);
    // The distance of the report on top belongs to the old home: taken again next frame.
    d->m_topID.clear();
    d->m_topNo = -1;
}

const TCurrentLocation &TKyoshinLayer::Home() const
{
    return d->home;
}

int TKyoshinLayer::FetchThreadCount() const
{
    return d->acquisition ? d->acquisition->ThreadCount() : 0;
}

TKyoshinLayer::~TKyoshinLayer() = default;

void TKyoshinLayer::Start()
{
    MonitorRunning.store(true);
    d->FTimer.start();
}

void TKyoshinLayer::RecalcMapRect(TPointF point)
{
    MapPositionChanged = false;
    const int position = MapPosOfPoint(point);
    MapRect = MapPosRects[static_cast<size_t>(position)];
    if (position != MapPosIndex) {
        MapPosIndex = position;
        MapPositionChanged = true;
    }
}

void TKyoshinLayer::OnTimer()
{
    d->OnTimer();
}

} // namespace tavrio
