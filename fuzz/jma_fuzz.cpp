// libFuzzer target for the JMA readers: any bytes read as a list.json body and as a
// detail document must give reports, a tree and texts or a clear refusal, without a
// crash, a leak or undefined behaviour. The first byte picks the reader so that one
// corpus serves both. Built by fuzz/build_jma.sh.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QDir>
#include <QString>

#include "common/globals.h"
#include "jma/jma_details.h"
#include "jma/jma_list.h"
#include "jma/jma_list_model.h"

using namespace tavrio;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    AppFolder = QDir::tempPath() + QStringLiteral("/tavrio-jma-fuzz");
    QDir().mkpath(AppFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray body(
        reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & 1) {
        TJmaScanResult result = ScanEqList(body, QStringLiteral("stop.json"), 0.0);
        TJmaListModel model;
        model.TakeIn(std::move(result.Reports));
        for (const TJmaListRow &row : model.Rows())
            (void)row.Text.size();
    } else {
        const TReportType types[] = {rtNormal, rtOthers, rtTeleseism};
        TJmaRec rec;
        rec.ReportType = types[(data[0] >> 1) % 3];
        if (GetDetailsFromText(rec, body)) {
            const std::vector<TJmaTreeItem> tree = JsonToTreeview(rec.Intensity);
            (void)ShindoListFromTree(tree);
            (void)DetailsGridValues(rec);
            (void)DetailsMemoText(rec);
            (void)DetailsOverlayText(rec);
        }
        // The tree reader also sees the raw bytes, as a damaged intensity text would be.
        (void)JsonToTreeview(QString::fromUtf8(body));
    }
    return 0;
}
