// libFuzzer target for the feed's site list (sitelist.json) as the site list builder
// downloads it: any body must give sites and an id, or a refusal with its reason, without
// a crash, a leak or undefined behaviour. A list that is taken must survive the rest of
// the build: completed from a station table, written as the site list file's lines and
// read back by the monitor's reader with every site. The body is served over loopback by
// a small server of the target's own, so the reader sees it exactly as it sees the feed's
// answer. Built by fuzz/build_readers.sh.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include <QByteArray>
#include <QDir>
#include <QString>

#include "common/globals.h"
#include "monitor/site_tables.h"
#include "sitelist/site_list_builder.h"

using namespace tavrio;

namespace {

std::mutex g_bodyLock;
std::string g_body;
QString g_url;
httplib::Server *g_server = nullptr;

// A few stations at one-decimal positions, so some sites are completed and others not.
std::unique_ptr<TSiteList> Stations()
{
    auto stations = std::make_unique<TSiteList>();
    const float positions[][2] = {{139.7f, 35.7f}, {135.5f, 34.7f}, {141.3f, 43.1f}, {0.0f, 0.0f}};
    int index = 0;
    for (const auto &position : positions) {
        auto station = std::make_unique<TSiteRec>();
        InitSiteRec(*station, index++);
        station->LatLon = TPointF{position[0], position[1]};
        station->CityName = QStringLiteral("City");
        station->AreaCode = 100 + index;
        station->AreaIndex = index;
        station->AreaName = QStringLiteral("Pref");
        stations->push_back(std::move(station));
    }
    return stations;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    AppFolder = QDir::tempPath() + QStringLiteral("/tavrio-sitelist-json-fuzz");
    QDir().mkpath(AppFolder);
    // Lives for the whole run; its thread serves the body of the current input.
    g_server = new httplib::Server;
    g_server->Get("/SiteList/sitelist.json", [](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(g_bodyLock);
        res.set_content(g_body, "application/json");
    });
    const int port = g_server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        __builtin_trap();
    std::thread([] { g_server->listen_after_bind(); }).detach();
    while (!g_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_url = QStringLiteral("http://127.0.0.1:%1/SiteList/sitelist.json").arg(port);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        std::lock_guard lock(g_bodyLock);
        g_body.assign(reinterpret_cast<const char *>(data), size);
    }
    TSiteListBuilder::TYahooSiteList list = TSiteListBuilder::DownloadYahooSiteList(g_url);
    if (!list.Sites) {
        // A refusal always says why.
        if (list.Error.isEmpty())
            __builtin_trap();
        return 0;
    }
    if (list.Sites->empty() || list.SiteConfigId <= 0)
        __builtin_trap();

    TSiteListBuilder builder;
    TSiteListBuilder::THooks hooks;
    hooks.ProcessEvents = [] {};
    builder.SetHooks(std::move(hooks));
    const auto stations = Stations();
    const int misses = builder.MatchSiteLists(*list.Sites, stations.get());
    if (misses < 0 || misses > static_cast<int>(list.Sites->size()))
        __builtin_trap();

    // The file the builder writes is read back whole by the monitor.
    const QStringList lines = TSiteListBuilder::SiteListLines(*list.Sites, list.SiteConfigId);
    if (SiteConfigIdOfHeader(lines.first()) != list.SiteConfigId)
        __builtin_trap();
    TSiteTables tables;
    tables.LoadSiteListLines(lines, list.SiteConfigId, TPointF{139.7f, 35.7f});
    if (tables.SiteList().size() != list.Sites->size())
        __builtin_trap();
    return 0;
}
