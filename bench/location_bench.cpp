#include <benchmark/benchmark.h>

#include <vector>

#include <QString>

#include "location/area_code_location.h"
#include "location/city_code_table.h"

using namespace tavrio;

namespace {

// Loading both tables, as the window does once when it is first shown.
void BM_AreaCodeLocationCreate(benchmark::State &state)
{
    for (auto _ : state) {
        TAreaCodeLocation location;
        benchmark::DoNotOptimize(location.CityList().size());
    }
}
BENCHMARK(BM_AreaCodeLocationCreate)->Unit(benchmark::kMillisecond);

// The code table, loaded at the first reverse-geocoding answer.
void BM_CityCodeTableLoad(benchmark::State &state)
{
    for (auto _ : state) {
        TCityCodeTable table;
        benchmark::DoNotOptimize(table.Count());
    }
}
BENCHMARK(BM_CityCodeTableLoad)->Unit(benchmark::kMillisecond);

// One "情報取得" lookup: every municipality's address in turn (the walk is longest for
// names late in the table).
void BM_AddressLookup(benchmark::State &state)
{
    const TCityCodeTable codes;
    std::vector<QString> addresses;
    for (int code = 1000; code < 48000; ++code)
        if (const auto names = codes.Find(QStringLiteral("%1").arg(code, 5, 10, QLatin1Char('0'))))
            addresses.push_back(names->Prefecture + names->Municipality + QStringLiteral("一丁目"));
    TAreaCodeLocation location;
    size_t i = 0;
    for (auto _ : state) {
        location.SetAddress(addresses[i++ % addresses.size()]);
        benchmark::DoNotOptimize(location.AreaCode());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_AddressLookup)->Unit(benchmark::kMicrosecond);

} // namespace
