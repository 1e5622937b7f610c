// One second of the realtime monitor, through the real engine: a decoded 1,550-site frame
// with three warnings goes through the response queue into TKyoshinLayer::OnTimer, which
// draws the layer (base map, home marker, spots, area icons, panel, epicentres and
// fronts), tracks the warnings, writes the EEW logs and updates a window that only
// records. Each frame is timed on its own (CPU time of the thread, as in the render
// benchmarks, and wall time, which also counts work handed to other threads and waited
// for) so the median and the worst frame can be reported.
//
// Arguments: eew (three reports or a quiet second), sites (the feed's 1,550, or 2,100
// with copies of real sites a few km away) and churn, the share of sites in percent whose
// value differs from the second before (0: the same second again; the monitor redraws
// only what changed, so this is what its cost follows).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include "common/date_time.h"
#include "common/geodesy.h"
#include "common/globals.h"
#include "maps/map_layer.h"
#include "monitor/intensity_renderer.h"
#include "monitor/kyoshin_layer.h"
#include "monitor/map_positions.h"
#include "monitor/monitor_view.h"
#include "monitor/realtime_decoder.h"
#include "monitor/site_tables.h"
#include "settings/options.h"

namespace {

using namespace tavrio;

// Newer than the built-in list's, so the engine loads the list the benchmark writes.
constexpr qint64 kSiteConfigId = 20250101000000;

double ThreadMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

double WallMicros()
{
    return std::chrono::duration<double, std::micro>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Median(std::vector<double> &values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Whether site `site` reads one step off in second `second`: about `percent` of the
// sites each second, another set every second, the same numbers on every run.
bool Churns(int site, int second, int percent)
{
    auto h = static_cast<std::uint32_t>(site) * 2654435761u
        ^ static_cast<std::uint32_t>(second) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<int>(h % 100) < percent;
}

// The window as the engine sees it, keeping only what a real window would keep.
class TBenchView final : public IMonitorView {
public:
    TBenchView()
        : m_display(570, 690, QImage::Format_ARGB32_Premultiplied)
    {
        m_display.fill(Qt::black);
    }
    void SetSubPanel(TSubPanelItem) override { }
    void GotoPageOf(TPageItems) override { }
    void RedrawMap() override { }
    void SetPanelPos() override { }
    QImage &DisplayBitmap() override { return m_display; }
    QSizeF InfoPanelSize() const override { return {160.0, 40.0}; }
    void RepaintMap() override { }
    void SetKyoshinLabels(const QString &dateTime, const QString &indexName) override
    {
        m_dateTime = dateTime;
        m_indexName = indexName;
    }
    QString KyoshinIndexName() const override { return QStringLiteral("地表リアルタイム震度"); }
    void SetShindoPanel(const TShindoPanelModel &model) override { m_panel = model; }
    void SetScaleBitmap(const QImage &scale) override { m_scale = scale; }
    void SetEEWInfoPanel(const TSiteRec *site, const TEEWRec *report) override
    {
        m_site = site ? *site : TSiteRec{};
        m_report = report ? *report : TEEWRec{};
    }
    void SetJmaCurrentLocation(const TSiteRec *site) override
    {
        m_site = site ? *site : TSiteRec{};
    }
    void SetFeedHealth(const TFeedHealthState &) override { }
    QImage ScreenShotForm() override { return m_display.copy(); }

private:
    QImage m_display;
    QString m_dateTime;
    QString m_indexName;
    TShindoPanelModel m_panel;
    QImage m_scale;
    TSiteRec m_site;
    TEEWRec m_report;
};

// A site list of `count` sites: the built-in ones, and beyond those copies of them moved
// a few km north-east (still on land, near their originals), as a denser network would
// add them.
QStringList SiteListLines(int count)
{
    TSiteTables builtIn;
    builtIn.LoadAreaCodeList();
    builtIn.LoadSiteList(TPointF{139.69f, 35.69f});
    const auto &sites = builtIn.SiteList();
    QStringList lines{QStringLiteral("SiteConfigId,%1").arg(kSiteConfigId),
        QStringLiteral(
            "Index,LatLon.X,LatLon.Y,MapXY.X,MapXY.Y,CityName,AreaCode,AreaIndex,Prefecture")};
    const int real = static_cast<int>(sites.size());
    for (int i = 0; i < count && real > 0; ++i) {
        const TSiteRec &s = *sites[static_cast<size_t>(i % real)];
        const int copy = i / real;
        TPointF at = s.LatLon;
        at.X += 0.03f * static_cast<float>(copy);
        at.Y += 0.02f * static_cast<float>(copy);
        const TPoint xy = copy == 0 ? s.MapXY : LatLonToMapXY(at);
        lines << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                     .arg(i)
                     .arg(at.X, 0, 'f', 3)
                     .arg(at.Y, 0, 'f', 3)
                     .arg(xy.X)
                     .arg(xy.Y)
                     .arg(s.CityName)
                     .arg(s.AreaCode)
                     .arg(s.AreaIndex)
                     .arg(s.AreaName);
    }
    return lines;
}

// A strong second of the 2021-02-13 Fukushima-oki event in the feed's shape: every site
// reports, strongest near the epicentre; three warnings with their fronts.
QString Document(const QStringList &siteLines)
{
    const TPointF epicentre{141.8f, 37.7f};
    QString letters;
    for (qsizetype i = 2; i < siteLines.size(); ++i) {
        const QStringList f = siteLines[i].split(u',');
        const TPointF p{f[1].toFloat(), f[2].toFloat()};
        const double km = GetHubenyDistance(epicentre, p);
        const int scale = std::clamp(static_cast<int>(20 - km / 40 + (i % 3)), 0, 20);
        letters += QChar(u'a' + scale);
    }
    QString reports;
    QString waves;
    for (int r = 0; r < 3; ++r) {
        if (r > 0) {
            reports += u',';
            waves += u',';
        }
        reports += QStringLiteral(
            R"({"reportTime":"2024-01-01T16:10:2%1+09:00","regionCode":"289","regionName":"福島県沖",)"
            R"("longitude":"E141.%1","isCancel":"false","depth":"50km","calcintensity":"6-",)"
            R"("isFinal":"false","isTraining":"false","latitude":"N37.%1",)"
            R"("originTime":"2024-01-01T16:10:00+09:00","magnitude":"7.%1","reportNum":"1%1",)"
            R"("reportId":"2024010116100%1"})")
                       .arg(r + 1);
        waves += QStringLiteral(R"({"pRadius":"%1","sRadius":"%2"})")
                     .arg(QString::number(110.5 + 10 * r), QString::number(61.2 + 5 * r));
    }
    return QStringLiteral(
        R"({"realTimeData":{"dataTime":"2024-01-01T16:10:30+09:00",)"
        R"("siteConfigId":"%1","intensity":"%2"},)"
        R"("psWave":{"items":[%3]},"hypoInfo":{"items":[%4]},)"
        R"("estShindo":null,"copyright":["NIED","LY Corporation"],"version":"2.0"})")
        .arg(QString::number(kSiteConfigId), letters, waves, reports);
}

void BM_EngineFrame(benchmark::State &state)
{
    const bool eew = state.range(0) != 0;
    const int siteCount = static_cast<int>(state.range(1));
    const int churn = static_cast<int>(state.range(2));
    QTemporaryDir dir;
    const QString savedFolder = AppFolder;
    AppFolder = dir.path();
    UseManualClock(EncodeDateTime(2024, 1, 1, 16, 10, 31));
    FormVisible = false; // the fetch threads take requests without fetching
    AppClosing = false;
    EEWMode = false;

    const QStringList lines = SiteListLines(siteCount);
    {
        QFile file(dir.filePath(QStringLiteral("SiteList_%1.csv").arg(kSiteConfigId)));
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the site list");
            return;
        }
        file.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    }
    auto options = std::make_unique<TOptions>(dir.filePath(QStringLiteral("Tavrio.ini")));
    Options = options.get();
    {
        TMapLayer maps;
        TBenchView view;
        auto requests = std::make_shared<TRequestQueue>();
        auto responses = std::make_shared<TResponseQueue>();
        TCurrentLocation home;
        home.PointF = {139.69f, 35.69f};
        home.PointXY = LatLonToMapXY(home.PointF);
        home.AmpFactor = 1.0f;
        TKyoshinLayer engine(view, requests, responses, TMonitorInputs{home, &JapanMapBitmap, {}});
        MonitorRunning = true;

        // Decoded once against the engine's own tables, copied for every frame.
        auto model = DecodeRealTimeData(Document(lines));
        if (!model || model->RealShindo.size() != static_cast<size_t>(siteCount)) {
            state.SkipWithError(model ? "the frame has fewer sites than the document"
                                      : "the document did not decode against the engine's tables");
        } else {
            if (!eew)
                model->EEWList.clear();
            // Each frame one second after the last: the monitor drops a frame that is not
            // later than the one it shows.
            int second = 0;
            std::vector<int> offsets(model->RealShindo.size(), 0);
            const auto push = [&] {
                auto frame = std::make_unique<TKyoshinRec>();
                frame->DateTime = IncSecond(model->DateTime, second);
                frame->KyoshinDateTime = IncSecond(model->KyoshinDateTime, second);
                ++second;
                frame->RealShindo = model->RealShindo;
                // The churning sites step one off their value, or back to it.
                for (size_t i = 0; churn > 0 && i < frame->RealShindo.size(); ++i) {
                    const int base = model->RealShindo[i].Scale;
                    if (Churns(static_cast<int>(i), second, churn))
                        offsets[i] = offsets[i] != 0 ? 0 : (base < 20 ? 1 : -1);
                    TSiteRec &site = frame->RealShindo[i];
                    site.Scale = base + offsets[i];
                    site.Shindo = ScaleToShindo(site.Scale);
                }
                for (const auto &report : model->EEWList)
                    frame->EEWList.push_back(std::make_unique<TEEWRec>(*report));
                auto response = std::make_unique<TResponseRec>();
                InitResponseRec(*response, std::move(frame), model->DateTime, 200);
                response->ReportTime = IncSecond(model->DateTime, second - 1);
                PushItem(responses.get(), std::move(response));
            };
            // The first frame of a warning also switches the mode, moves the map and
            // saves the screenshot; it is reported on its own, the rest are the
            // seconds that follow.
            push();
            double start = ThreadMicros();
            engine.OnTimer();
            state.counters["first_us"] = ThreadMicros() - start;

            std::vector<double> micros;
            std::vector<double> wall;
            for (auto _ : state) {
                state.PauseTiming();
                push();
                state.ResumeTiming();
                const double wallStart = WallMicros();
                start = ThreadMicros();
                engine.OnTimer();
                micros.push_back(ThreadMicros() - start);
                wall.push_back(WallMicros() - wallStart);
            }
            if (!micros.empty()) {
                state.counters["median_us"] = Median(micros);
                state.counters["max_us"] = micros.back();
                state.counters["wall_median_us"] = Median(wall);
            }
        }
        MonitorRunning = false;
    }
    Options = nullptr;
    EEWMode = false;
    FormVisible = true;
    UseSystemClock();
    AppFolder = savedFolder;
    state.SetLabel(QStringLiteral("%1 sites, %2, %3 % churn")
                       .arg(siteCount)
                       .arg(eew ? QStringLiteral("3 reports") : QStringLiteral("quiet"))
                       .arg(churn)
                       .toStdString());
}
BENCHMARK(BM_EngineFrame)
    ->ArgNames({"eew", "sites", "churn"})
    ->ArgsProduct({{1, 0}, {1550, 2100}, {0, 10, 100}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500);

} // namespace
