// The site list build: the feed's 1,550 sites against the 1,749 built-in stations.
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QFile>
#include <QTemporaryDir>

#include "sitelist/site_list_builder.h"

namespace {

using tavrio::TSiteList;
using tavrio::TSiteListBuilder;

QByteArray FeedSiteList()
{
    QFile file(QStringLiteral(TAVRIO_SHARED_DATA "/yahoo_feed/sitelist_20240229000000.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TSiteListBuilder::THooks QuietHooks()
{
    TSiteListBuilder::THooks hooks;
    hooks.ProcessEvents = [] {};
    return hooks;
}

// Download over loopback, parse, load the station table, match and write the file.
void BM_SiteListWholeBuild(benchmark::State &state)
{
    const QByteArray feed = FeedSiteList();
    if (feed.isEmpty()) {
        state.SkipWithError("shared/data/yahoo_feed/sitelist_20240229000000.json is absent");
        return;
    }
    httplib::Server server;
    server.Get("/SiteList/sitelist.json", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(feed.toStdString(), "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    QTemporaryDir dir;
    TSiteListBuilder builder;
    builder.SetHooks(QuietHooks());
    builder.SetOutputFolder(dir.path());
    builder.SetSiteListUrl(QStringLiteral("http://127.0.0.1:%1/SiteList/sitelist.json").arg(port));
    for (auto _ : state)
        benchmark::DoNotOptimize(builder.Build());
    server.stop();
    thread.join();
}
BENCHMARK(BM_SiteListWholeBuild)->Unit(benchmark::kMillisecond);

// The matching step alone, as the build does it (one lookup per site).
void BM_SiteListMatchIndexed(benchmark::State &state)
{
    TSiteListBuilder builder;
    builder.SetHooks(QuietHooks());
    const auto stations = builder.LoadOrgSpotList();
    // Every site at a station's place, so each lookup succeeds (the 1,550-site feed).
    TSiteList sites;
    for (int i = 0; i < 1550; ++i) {
        auto site = std::make_unique<tavrio::TSiteRec>();
        site->Index = i;
        site->LatLon = (*stations)[static_cast<size_t>(i)]->LatLon;
        sites.push_back(std::move(site));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(builder.MatchSiteLists(sites, stations.get()));
}
BENCHMARK(BM_SiteListMatchIndexed)->Unit(benchmark::kMillisecond);

// The same sites walked through the table station by station, for comparison.
void BM_SiteListMatchByWalk(benchmark::State &state)
{
    TSiteListBuilder builder;
    const auto stations = builder.LoadOrgSpotList();
    TSiteList sites;
    for (int i = 0; i < 1550; ++i) {
        auto site = std::make_unique<tavrio::TSiteRec>();
        site->Index = i;
        site->LatLon = (*stations)[static_cast<size_t>(i)]->LatLon;
        sites.push_back(std::move(site));
    }
    for (auto _ : state) {
        int found = 0;
        for (auto &site : sites)
            found += TSiteListBuilder::MatchSite(*site, *stations) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SiteListMatchByWalk)->Unit(benchmark::kMillisecond);

} // namespace
