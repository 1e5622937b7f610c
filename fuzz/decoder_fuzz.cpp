// libFuzzer target for the realtime document decoder: any bytes must give a frame or
// nothing, without a crash, a leak or undefined behaviour. Built by fuzz/build.sh.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include "common/globals.h"
#include "monitor/realtime_decoder.h"
#include "monitor/site_tables.h"

using namespace tavrio;

namespace {

TSiteTables *g_tables = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Log lines go to a folder of their own; the repeated new-site-list line is silenced
    // as the monitor does once it has reacted, so the run is not bound by file writes.
    AppFolder = QDir::tempPath() + QStringLiteral("/tavrio-decoder-fuzz");
    QDir().mkpath(AppFolder);
    NewSiteConfigHandled = true;

    // A feed-sized list (1,550 sites) at one-decimal positions over Japan.
    QStringList lines{QStringLiteral("SiteConfigId,20240229000000"),
        QStringLiteral(
            "Index,LatLon.X,LatLon.Y,MapXY.X,MapXY.Y,CityName,AreaCode,AreaIndex,Prefecture")};
    for (int i = 0; i < 1550; ++i) {
        lines << QStringLiteral("%1,%2,%3,%4,%5,City,%6,%7,Pref")
                     .arg(i)
                     .arg(129.0 + (i % 160) * 0.1, 0, 'f', 1)
                     .arg(31.0 + (i / 160) * 1.2, 0, 'f', 1)
                     .arg(i % 960)
                     .arg(i % 970)
                     .arg(100 + i % 190)
                     .arg(i % 190);
    }
    static TSiteTables tables;
    tables.LoadSiteListLines(lines, 20240229000000, TPointF{139.7f, 35.7f});
    g_tables = &tables;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // As received (raw UTF-8, possibly invalid), the way the fetch threads hand it on,
    // and as text (decoded to UTF-16 with replacement characters), the way tests and
    // tools build documents.
    auto frame = DecodeRealTimeData(bytes, *g_tables);
    if (frame && frame->UserSiteRec) {
        // The user's record must point into the frame's own list.
        bool found = false;
        for (const auto &site : frame->RealShindo)
            found = found || &site == frame->UserSiteRec;
        if (!found)
            __builtin_trap();
    }
    // The one-pass reader takes the feed's plain documents and leaves the rest to Qt's
    // parser; either way the frame is the parser's own.
    const auto reference = DecodeRealTimeData(bytes, *g_tables, TFeedReading::JsonParser);
    if ((frame == nullptr) != (reference == nullptr))
        __builtin_trap();
    if (frame) {
        if (frame->KyoshinDateTime != reference->KyoshinDateTime
            || frame->RealShindo.size() != reference->RealShindo.size()
            || frame->EEWList.size() != reference->EEWList.size())
            __builtin_trap();
        for (size_t i = 0; i < frame->RealShindo.size(); ++i) {
            if (frame->RealShindo[i].Index != reference->RealShindo[i].Index
                || frame->RealShindo[i].Scale != reference->RealShindo[i].Scale)
                __builtin_trap();
        }
        for (size_t i = 0; i < frame->EEWList.size(); ++i) {
            const TEEWRec &a = *frame->EEWList[i];
            const TEEWRec &b = *reference->EEWList[i];
            if (a.ReportID != b.ReportID || a.EpicenterName != b.EpicenterName
                || a.ReportNo != b.ReportNo || a.MaxShindo != b.MaxShindo
                || a.IsCancel != b.IsCancel || a.IsFinal != b.IsFinal
                || a.IsTraining != b.IsTraining
                || !(a.Magnitude == b.Magnitude || (a.Magnitude != a.Magnitude && b.Magnitude != b.Magnitude))
                || a.SWaveRadius != b.SWaveRadius || a.PWaveRadius != b.PWaveRadius)
                __builtin_trap();
        }
    }
    auto again = DecodeRealTimeData(QString::fromUtf8(bytes), *g_tables);
    // Both read alike: broken UTF-8 costs the same in either form.
    if ((frame == nullptr) != (again == nullptr))
        __builtin_trap();
    if (frame
        && (frame->RealShindo.size() != again->RealShindo.size()
            || frame->EEWList.size() != again->EEWList.size()))
        __builtin_trap();
    return 0;
}
