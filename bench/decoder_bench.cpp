// The realtime decoder against the bare JSON parse of the same document: a feed-sized
// document (1,550 sites, three warnings) decoded once per iteration. Instruction counts
// are steadier than times on a shared machine: run one case under
//   valgrind --tool=callgrind --toggle-collect='*::BM_DecodeRealTimeData(*'
//     tavrio_bench --benchmark_filter='^BM_DecodeRealTimeData$'
// (one command line)
// and divide by the decoder's calls (callgrind_annotate --tree=calling).

#include <benchmark/benchmark.h>

#include <vector>

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "common/globals.h"
#include "monitor/realtime_decoder.h"
#include "monitor/site_tables.h"

using namespace tavrio;

namespace {

constexpr int kSites = 1550;

const TSiteTables &Tables()
{
    static TSiteTables tables;
    static const bool loaded = [] {
        QStringList lines{QStringLiteral("SiteConfigId,20240229000000"),
            QStringLiteral("Index,LatLon.X,LatLon.Y,MapXY.X,MapXY.Y,CityName,AreaCode,"
                           "AreaIndex,Prefecture")};
        for (int i = 0; i < kSites; ++i) {
            lines << QStringLiteral("%1,%2,%3,%4,%5,市%1,%6,%7,県%1")
                         .arg(i)
                         .arg(129.0 + (i % 160) * 0.1, 0, 'f', 1)
                         .arg(31.0 + (i / 160) * 1.2, 0, 'f', 1)
                         .arg(i % 960)
                         .arg(i % 970)
                         .arg(100 + i % 190)
                         .arg(i % 190);
        }
        // The "loaded" log line must not land next to the program or at the root.
        if (AppFolder.isEmpty()) {
            AppFolder = QDir::tempPath() + QStringLiteral("/tavrio-bench");
            QDir().mkpath(AppFolder);
        }
        tables.LoadSiteListLines(lines, 20240229000000, TPointF{139.7f, 35.7f});
        return true;
    }();
    (void)loaded;
    return tables;
}

// In the feed's shape: string values, every site with a letter, three reports.
QString Document()
{
    QString letters;
    for (int i = 0; i < kSites; ++i)
        letters += QChar(u'd' + (i * 7) % 12);
    QString reports;
    QString waves;
    for (int r = 0; r < 3; ++r) {
        if (r > 0) {
            reports += u',';
            waves += u',';
        }
        reports += QStringLiteral(
            R"({"reportTime":"2021-02-13T23:08:2%1+09:00","regionCode":"289","regionName":"福島県沖",)"
            R"("longitude":"E141.8","isCancel":"false","depth":"50km","calcintensity":"6-",)"
            R"("isFinal":"false","isTraining":"false","latitude":"N37.7",)"
            R"("originTime":"2021-02-13T23:07:50+09:00","magnitude":"7.1","reportNum":"1%1",)"
            R"("reportId":"2021021323080%1"})")
                       .arg(r);
        waves += QStringLiteral(
            R"({"latitude":"N37.7","longitude":"E141.8","pRadius":"30%1.923","sRadius":"16%1.467"})")
                     .arg(r);
    }
    return QStringLiteral(
        R"({"realTimeData":{"dataTime":"2021-02-13T23:08:33+09:00",)"
        R"("siteConfigId":"20240229000000","intensity":"%1"},)"
        R"("psWave":{"items":[%2]},"hypoInfo":{"items":[%3]},)"
        R"("estShindo":null,"copyright":["NIED","LY Corporation"],"version":"2.0"})")
        .arg(letters, waves, reports);
}

void BM_DecodeRealTimeData(benchmark::State &state)
{
    const TSiteTables &tables = Tables();
    const QString text = Document();
    for (auto _ : state) {
        auto frame = DecodeRealTimeData(text, tables);
        benchmark::DoNotOptimize(frame.get());
        if (!frame || frame->RealShindo.size() != kSites || frame->EEWList.size() != 3) {
            state.SkipWithError("document not decoded as expected");
            break;
        }
    }
    state.SetLabel("1550 sites, 3 reports");
}
BENCHMARK(BM_DecodeRealTimeData)->Unit(benchmark::kMicrosecond);

// The fetch path: the response body as received (UTF-8) to a frame.
void BM_DecodeResponseBody(benchmark::State &state)
{
    const TSiteTables &tables = Tables();
    const QByteArray body = Document().toUtf8();
    for (auto _ : state) {
        auto frame = DecodeRealTimeData(body, tables);
        benchmark::DoNotOptimize(frame.get());
        if (!frame || frame->RealShindo.size() != kSites || frame->EEWList.size() != 3) {
            state.SkipWithError("document not decoded as expected");
            break;
        }
    }
    state.SetLabel("1550 sites, 3 reports");
}
BENCHMARK(BM_DecodeResponseBody)->Unit(benchmark::kMicrosecond);

// A document outside the feed's plain shape takes Qt's JSON parser instead of the
// one-pass reader: the same document that way, for what such a second costs.
void BM_DecodeWithJsonParser(benchmark::State &state)
{
    const TSiteTables &tables = Tables();
    const QByteArray body = Document().toUtf8();
    for (auto _ : state) {
        auto frame = DecodeRealTimeData(body, tables, TFeedReading::JsonParser);
        benchmark::DoNotOptimize(frame.get());
        if (!frame || frame->RealShindo.size() != kSites || frame->EEWList.size() != 3) {
            state.SkipWithError("document not decoded as expected");
            break;
        }
    }
    state.SetLabel("1550 sites, 3 reports");
}
BENCHMARK(BM_DecodeWithJsonParser)->Unit(benchmark::kMicrosecond);

// The same input path without the frame: UTF-16 text to UTF-8 and QJsonDocument.
void BM_BareJsonParse(benchmark::State &state)
{
    const QString text = Document();
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        benchmark::DoNotOptimize(document.isObject());
    }
}
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMicrosecond);

// Parse plus reading the intensity string out, the least any decoder must do.
void BM_ParseAndReadLetters(benchmark::State &state)
{
    const QString text = Document();
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        const QString letters = document.object()
                                    .value(QStringLiteral("realTimeData"))
                                    .toObject()
                                    .value(QStringLiteral("intensity"))
                                    .toString();
        benchmark::DoNotOptimize(letters.size());
    }
}
BENCHMARK(BM_ParseAndReadLetters)->Unit(benchmark::kMicrosecond);

// What the frame itself costs: one copy of every site record and its release, no JSON.
// The names point at text kept for the whole run, so this is the copy and nothing else.
void BM_CopySiteRecords(benchmark::State &state)
{
    const TSiteTables &tables = Tables();
    for (auto _ : state) {
        std::vector<TSiteRec> sites;
        sites.reserve(tables.SiteList().size());
        for (const auto &site : tables.SiteList())
            sites.push_back(*site);
        benchmark::DoNotOptimize(sites.data());
    }
    state.SetLabel("1550 sites");
}
BENCHMARK(BM_CopySiteRecords)->Unit(benchmark::kMicrosecond);

} // namespace
