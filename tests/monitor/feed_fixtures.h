#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "common/date_time.h"
#include "common/globals.h"
#include "common/log.h"
#include "monitor/request_thread.h"
#include "test_support.h"

namespace tavrio::test {

// Site lines in the table layout, one site per (longitude, latitude); map positions and
// names are placeholders the decoder only copies.
inline QStringList SiteTableLines(const QList<QPair<double, double>> &positions,
    const QString &configId = QStringLiteral("20220301000000"))
{
    QStringList lines{QStringLiteral("SiteConfigId,") + configId,
        QStringLiteral(
            "Index,LatLon.X,LatLon.Y,MapXY.X,MapXY.Y,CityName,AreaCode,AreaIndex,Prefecture")};
    for (qsizetype i = 0; i < positions.size(); ++i) {
        lines << QStringLiteral("%1,%2,%3,%4,%5,City%1,%6,%7,Pref%1")
                     .arg(i)
                     .arg(positions[i].first, 0, 'f', 1)
                     .arg(positions[i].second, 0, 'f', 1)
                     .arg(100 + i)
                     .arg(200 + i)
                     .arg(300 + i)
                     .arg(i % 3);
    }
    return lines;
}

// A program folder of its own with a fixed clock, so log lines can be read back.
class LogFolderFixture {
public:
    LogFolderFixture() { UseManualClock(EncodeDateTime(2024, 3, 1, 12, 0, 0)); }
    ~LogFolderFixture() { UseSystemClock(); }
    QString LogText(TLogType type) const { return m_folder.LogText(LogFileName(type)); }
    QString Path(const QString &name) const { return m_folder.FilePath(name); }

private:
    TScopedAppFolder m_folder;
};

// The data seconds queued for the fetch threads so far, in queue order; the queue is
// empty afterwards.
inline std::vector<TDateTime> DrainDataTimes(TRequestQueue &queue)
{
    std::vector<TDateTime> times;
    while (auto item = PopItem(&queue))
        times.push_back(item->DataTime);
    return times;
}

} // namespace tavrio::test
