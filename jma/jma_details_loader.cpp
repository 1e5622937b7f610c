/*
 * Opens one report at a time. SetDetails, on the UI thread, gathers the base maps and starts Run
 * on a worker, which fetches into its own copy of the record, builds the page content and hands
 * both to the UI thread. m_busy covers the whole round and is cleared as Run's last step, so the
 * next opening joins a worker that is already finishing.
 */
#include "jma/jma_details_loader.h"

#include "common/endpoints.h"
#include "common/log.h"
#include "common/ui_thread.h"

namespace tavrio {

TJmaDetailsLoader::TJmaDetailsLoader(TBaseMapSource baseMaps, TShowContent show)
    : m_baseMaps(std::move(baseMaps))
    , m_show(std::move(show))
{
}

TJmaDetailsLoader::~TJmaDetailsLoader()
{
    // Set before the join, because Run passes this flag to the fetch and to the UI hand-over and
    // tests it between them.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool TJmaDetailsLoader::SetDetails(TJmaRec *rec, QSize imageSize)
{
    // The null test comes first, so a call without a record leaves the busy flag alone.
    if (!rec || m_busy.exchange(true))
        return false;
    // Assigning to a std::thread that is still joinable terminates the program.
    if (m_thread.joinable())
        m_thread.join();
    std::pair<QImage, QImage> maps;
    if (m_baseMaps)
        maps = m_baseMaps(rec->ReportType);
    if (!m_assetsMade) {
        m_assets = MakeJmaDrawAssets(maps.first, maps.second);
        m_assetsMade = true;
    } else {
        m_assets.ShindoBase = maps.first;
        m_assets.WorldBase = maps.second;
    }
    m_thread = std::thread(&TJmaDetailsLoader::Run, this, rec, *rec, m_assets, imageSize);
    return true;
}

// Runs on the details worker. It reads and writes its own copy of the record; the
// list's record is updated on the UI thread in the hand-over.
void TJmaDetailsLoader::Run(TJmaRec *target, TJmaRec copy, TJmaDrawAssets assets, QSize imageSize)
{
    try {
        if (FetchDetails(copy, Endpoint(QStringLiteral("JmaQuake")), &m_stop) && !m_stop.load()) {
            const TJmaDetailsContent content = BuildDetailsContent(copy, assets, imageSize);
            // The lambda refers to Run's locals copy and content, which is why the hand-over
            // waits.
            RunOnUIThreadAndWait(
                [this, target, &copy, &content] {
                    target->Comments = copy.Comments;
                    target->Intensity = copy.Intensity;
                    target->DetailedName = copy.DetailedName;
                    if (m_show)
                        m_show(*target, content);
                },
                &m_stop);
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TJmaDetailsForm.GetDetails"), QString::fromUtf8(e.what()));
    }
    m_busy = false;
}

} // namespace tavrio
