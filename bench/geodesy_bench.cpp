/*
 * Measures three geodesy functions over a list of sites read from a JSON file. Each benchmark
 * passes OverSites a lambda that handles one site; OverSites fetches the list, runs the timed loop
 * and sets the item count. The list is loaded on first use and shared by the benchmarks after it.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/geodesy.h"

using namespace tavrio;

namespace {

// The 1,550 sites of the feed's site list of 2024-02-29 ("items": [[lat, lon], ...]).
const std::vector<TPointF> &FeedSites()
{
    static const std::vector<TPointF> sites = [] {
        std::vector<TPointF> out;
        QFile file(QStringLiteral(TAVRIO_SHARED_DATA "/yahoo_feed/sitelist_20240229000000.json"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        const QJsonArray items = QJsonDocument::fromJson(file.readAll())
                                     .object()
                                     .value(QStringLiteral("items"))
                                     .toArray();
        out.reserve(static_cast<size_t>(items.size()));
        for (const QJsonValue &item : items) {
            const QJsonArray pair = item.toArray();
            // The file holds latitude first, but points take longitude first: [35.7, 139.7]
            // becomes {139.7f, 35.7f}.
            out.push_back({static_cast<float>(pair.at(1).toDouble()),
                static_cast<float>(pair.at(0).toDouble())});
        }
        return out;
    }();
    return sites;
}

// The 2024 Noto earthquake, as the monitor would see it in a warning.
constexpr TPointF kEpicenter{137.2f, 37.5f};

template <typename Body> void OverSites(benchmark::State &state, Body body)
{
    // Fetched ahead of the timed loop, so reading the file is not measured.
    const std::vector<TPointF> &sites = FeedSites();
    // A file that cannot be opened and JSON that does not parse both end as an empty list.
    if (sites.empty()) {
        state.SkipWithError("shared/data/yahoo_feed/sitelist_20240229000000.json is absent");
        return;
    }
    for (auto _ : state)
        for (const TPointF &site : sites)
            body(site);
    // One item is one site: 10 iterations over 1,550 sites count as 15,500.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sites.size()));
}

void BM_LatLonToMapXY(benchmark::State &state)
{
    // Without DoNotOptimize the compiler could drop a call whose result is unused.
    OverSites(state, [](TPointF site) { benchmark::DoNotOptimize(LatLonToMapXY(site)); });
}

void BM_GetHubenyDistance(benchmark::State &state)
{
    OverSites(
        state, [](TPointF site) { benchmark::DoNotOptimize(GetHubenyDistance(kEpicenter, site)); });
}

void BM_GetShindo(benchmark::State &state)
{
    OverSites(state, [](TPointF site) {
        benchmark::DoNotOptimize(GetShindo(kEpicenter, 7.6f, 10, site, 1.0f));
    });
}

} // namespace

BENCHMARK(BM_LatLonToMapXY);
BENCHMARK(BM_GetHubenyDistance);
BENCHMARK(BM_GetShindo);
