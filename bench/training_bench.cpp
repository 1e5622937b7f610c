#include <benchmark/benchmark.h>

#include <QFile>

#include "training/training_console.h"
#include "training/training_data.h"

using namespace tavrio;

namespace {

const TSojihyoList &Table()
{
    static const TSojihyoList table = [] {
        QFile file(QStringLiteral(":/SOJIHYODATA"));
        return file.open(QIODevice::ReadOnly) ? ReadSojihyo(file.readAll()) : TSojihyoList{};
    }();
    return table;
}

// The lookup a running replay makes every 100 ms, across the table: early seconds
// (first rows), mid-range and beyond the last row (the longest scans).
void BM_EEWSecToDistance(benchmark::State &state)
{
    const TSojihyoList &table = Table();
    const float seconds = static_cast<float>(state.range(0));
    float p = 0, s = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EEWSecToDistance(&table, seconds, 40, p, s));
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_EEWSecToDistance)->Arg(5)->Arg(60)->Arg(300);

// One posted report as a replay builds it on every tick: the record, both radii and
// their map sizes.
void BM_BuildTrainingReport(benchmark::State &state)
{
    SojihyoList = std::make_unique<TSojihyoList>(Table());
    TEEWList events;
    ReadEEWListResource(events);
    TTimeTableRec entry;
    entry.OriginTime = EncodeDateTime(2025, 6, 1, 12, 0, 0);
    entry.ReportTime = IncSecond(entry.OriginTime, 7);
    entry.ReportID = QStringLiteral("20240101161009");
    entry.ReportRec = events.front()->GetReport(0);
    const TDateTime now = IncSecond(entry.OriginTime, 30);
    for (auto _ : state)
        benchmark::DoNotOptimize(TTrainingConsole::BuildReport(entry, now));
    ClearSojihyo();
}
BENCHMARK(BM_BuildTrainingReport);

} // namespace
