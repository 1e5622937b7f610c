#include <memory>

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "common/globals.h"
#include "settings/options.h"

namespace {

// What a fetch thread pays per request for its settings.
void BM_SettingsReadIntegerAccessor(benchmark::State &state)
{
    QTemporaryDir folder;
    tavrio::TOptions options(folder.path() + QStringLiteral("/Tavrio.ini"));
    for (auto _ : state)
        benchmark::DoNotOptimize(options.KyoshinBasic().AccessDelay());
}
BENCHMARK(BM_SettingsReadIntegerAccessor);

void BM_SettingsReadStringAccessor(benchmark::State &state)
{
    QTemporaryDir folder;
    tavrio::TOptions options(folder.path() + QStringLiteral("/Tavrio.ini"));
    for (auto _ : state)
        benchmark::DoNotOptimize(options.NetAccess().UserAgent());
}
BENCHMARK(BM_SettingsReadStringAccessor);

// Start-up: load a full file and build every section.
void BM_SettingsLoadFullFile(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/Tavrio.ini");
    tavrio::AppFolder = folder.path();
    {
        tavrio::TOptions options(path);
        options.WriteAll();
    }
    for (auto _ : state) {
        auto options = std::make_unique<tavrio::TOptions>(path);
        benchmark::DoNotOptimize(options->NonUI().MainFormLeft());
        state.PauseTiming(); // the destructor saves; BM_SettingsWriteAll measures that
        options.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsLoadFullFile)->Unit(benchmark::kMillisecond);

// Close with nothing changed since the last save: every item into the ini, the file read
// again and left alone.
void BM_SettingsWriteAll(benchmark::State &state)
{
    QTemporaryDir folder;
    tavrio::AppFolder = folder.path();
    tavrio::TOptions options(folder.path() + QStringLiteral("/Tavrio.ini"));
    for (auto _ : state)
        options.WriteAll();
}
BENCHMARK(BM_SettingsWriteAll)->Unit(benchmark::kMillisecond);

// Apply of one section with a changed value: the section into the ini, the file read
// again, the change put over it and the file written and renamed into place.
void BM_SettingsApplyOneSection(benchmark::State &state)
{
    QTemporaryDir folder;
    tavrio::AppFolder = folder.path();
    tavrio::TOptions options(folder.path() + QStringLiteral("/Tavrio.ini"));
    options.WriteAll();
    int size = 0;
    for (auto _ : state) {
        size = (size + 1) % 3;
        options.KyoshinBasic().SetSpotSize(size);
        options.KyoshinBasic().WriteIni();
        benchmark::DoNotOptimize(options.SaveIni());
    }
}
BENCHMARK(BM_SettingsApplyOneSection)->Unit(benchmark::kMillisecond);

} // namespace
