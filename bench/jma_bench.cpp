// JMA pages: taking in the real 629-entry list, and building the tree and the map of the
// largest real detail document (1,248 stations). The worker's share (parse, scan, tree,
// map) and the UI thread's share (rows into the model) are measured apart, since only
// the latter may ever hold up the window.
//   build/jma-rel/bench/tavrio_bench --benchmark_filter=Jma

#include <memory>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include "common/date_time.h"
#include "jma/jma_details.h"
#include "jma/jma_details_content.h"
#include "jma/jma_list.h"
#include "jma/jma_list_model.h"
#include "jma/jma_map_renderer.h"
#include "maps/map_layer.h"

namespace {

using namespace tavrio;

const QString kJmaData = QStringLiteral(TAVRIO_SHARED_DATA "/jma_quake/");

QByteArray ReadSample(const QString &name)
{
    QFile file(kJmaData + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Icons are drawn with fonts, which need a GUI application.
void EnsureGuiApp()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tavrio_bench";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

void BM_JmaListScan629(benchmark::State &state)
{
    const QByteArray body = ReadSample(QStringLiteral("list.2024-01-03.json"));
    if (body.isEmpty()) {
        state.SkipWithError("shared/data/jma_quake/list.2024-01-03.json is absent");
        return;
    }
    for (auto _ : state) {
        TJmaScanResult result = ScanEqList(body, QString(), 0.0);
        benchmark::DoNotOptimize(result.Reports.data());
        if (result.Reports.size() != 629)
            state.SkipWithError("unexpected report count");
    }
}
BENCHMARK(BM_JmaListScan629)->Unit(benchmark::kMillisecond);

void BM_JmaListTakeIn629(benchmark::State &state)
{
    const QByteArray body = ReadSample(QStringLiteral("list.2024-01-03.json"));
    if (body.isEmpty()) {
        state.SkipWithError("shared/data/jma_quake/list.2024-01-03.json is absent");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        TJmaScanResult result = ScanEqList(body, QString(), 0.0);
        TJmaListModel model;
        state.ResumeTiming();
        benchmark::DoNotOptimize(model.TakeIn(std::move(result.Reports)));
    }
}
BENCHMARK(BM_JmaListTakeIn629)->Unit(benchmark::kMillisecond);

struct TLargestDoc {
    TJmaRec Rec;
    QByteArray Body;
};

TLargestDoc LargestDoc()
{
    TLargestDoc doc;
    doc.Body = ReadSample(QStringLiteral("20260728163528_20260728162718_VXSE5k_2.json"));
    doc.Rec.ReportType = rtNormal;
    doc.Rec.OriginTime = EncodeDateTime(2026, 7, 28, 16, 27);
    doc.Rec.EpicenterName = QStringLiteral("熊本県熊本地方");
    doc.Rec.Epicenter = {130.7f, 32.6f};
    return doc;
}

void BM_JmaDetailsTree1248(benchmark::State &state)
{
    TLargestDoc doc = LargestDoc();
    if (doc.Body.isEmpty()) {
        state.SkipWithError("shared/data/jma_quake detail documents are absent");
        return;
    }
    for (auto _ : state) {
        TJmaRec rec = doc.Rec;
        GetDetailsFromText(rec, doc.Body);
        benchmark::DoNotOptimize(JsonToTreeview(rec.Intensity).size());
    }
}
BENCHMARK(BM_JmaDetailsTree1248)->Unit(benchmark::kMillisecond);

// Everything the details worker does after the download: read, tree, intensity map.
void BM_JmaDetailsContent1248(benchmark::State &state)
{
    TLargestDoc doc = LargestDoc();
    if (doc.Body.isEmpty()) {
        state.SkipWithError("shared/data/jma_quake detail documents are absent");
        return;
    }
    EnsureGuiApp();
    TMapLayer layer;
    layer.DrawShindoMap();
    const TJmaDrawAssets assets = MakeJmaDrawAssets(ShindoMapBitmap, QImage());
    for (auto _ : state) {
        TJmaRec rec = doc.Rec;
        GetDetailsFromText(rec, doc.Body);
        const TJmaDetailsContent content = BuildDetailsContent(rec, assets, QSize(320, 160));
        benchmark::DoNotOptimize(content.Map.constBits());
    }
}
BENCHMARK(BM_JmaDetailsContent1248)->Unit(benchmark::kMillisecond);

} // namespace
