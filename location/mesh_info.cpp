/*
 * Fetches the ground amplification factor of a point over HTTP and runs such fetches on worker
 * threads for the UI. Start makes a job with its own thread, the thread blocks in GetMeshInfo, and
 * the answer returns through RunOnUIThreadAndWait. The job list, the current job and the busy
 * callback are touched on the UI thread only; a worker and the UI thread share just the two atomic
 * flags of the job. A dropped job stays in the list until its thread has ended and can be joined.
 */
#include "location/mesh_info.h"

#include <exception>

#include "common/endpoints.h"
#include "common/http_client.h"
#include "common/log.h"
#include "common/ui_thread.h"

namespace tavrio {

namespace {

const QString kOpen = QStringLiteral("<jshis:ARV>");
const QString kClose = QStringLiteral("</jshis:ARV>");

} // namespace

QString MeshInfoUrl(float latitude, float longitude, int version)
{
    QString host = Endpoint(QStringLiteral("JShis"));
    // Trailing slashes go because the path below begins with one.
    while (host.endsWith(u'/'))
        host.chop(1);
    return host + QStringLiteral("/map/api/sstrct/V") + QString::number(version)
        + QStringLiteral("/meshinfo.gml?position=")
        + QString::number(static_cast<double>(longitude), 'g', 15) + u','
        + QString::number(static_cast<double>(latitude), 'g', 15) + QStringLiteral("&epsg=4326");
}

QString GetMeshInfo(float latitude, float longitude, int version, const std::atomic<bool> *abort)
{
    QString result = QStringLiteral("1");
    // Ends included; a NaN fails every comparison and stays outside as well.
    if (!(latitude >= 20.0f && latitude <= 46.0f) || !(longitude >= 122.0f && longitude <= 154.0f)
        || version < 1 || version > 3)
        return result;
    try {
        const std::unique_ptr<THttpClient> client = CreateHTTPClient(THttpKind::MeshInfo);
        client->SetAbortFlag(abort);
        const THttpResponse response = client->Get(MeshInfoUrl(latitude, longitude, version));
        // Tested before Completed, so a transfer cut short by the caller is not logged as an
        // error.
        if (abort && abort->load())
            return result;
        if (!response.Completed) {
            AddErrorLog(QStringLiteral("CommonUnit.GetMeshInfo"), response.Error);
            return result;
        }
        if (response.StatusCode != 200) {
            AddErrorLog(QStringLiteral("CommonUnit.GetMeshInfo"),
                QStringLiteral("HTTP status %1").arg(response.StatusCode));
            return result;
        }
        const QString body = QString::fromUtf8(response.Body);
        const qsizetype open = body.indexOf(kOpen);
        const qsizetype close = body.indexOf(kClose);
        // With "<jshis:ARV>1.42</jshis:ARV>" open is 0, start 11 and close 15, so the four
        // characters "1.42" are taken. A closing mark ahead of the opening one gives an empty text
        // rather than a negative length.
        if (open >= 0 && close >= 0) {
            const qsizetype start = open + kOpen.size();
            result = close >= start ? body.mid(start, close - start) : QString();
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("CommonUnit.GetMeshInfo"), QString::fromUtf8(e.what()));
    }
    return result;
}

// One lookup. The UI thread sets cancelled and the worker reads it; the worker sets finished as
// its last act and Reap reads it. Jobs are held by unique_ptr so their addresses stay valid for
// the worker while the vector grows.
struct TMeshInfoLookup::TJob {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    std::thread thread;
};

TMeshInfoLookup::TMeshInfoLookup() = default;

TMeshInfoLookup::~TMeshInfoLookup()
{
    // Every job is flagged before the first join, so the workers wind down side by side instead of
    // one after another. The joins also keep the captured this valid for as long as a worker runs.
    for (auto &job : m_jobs)
        job->cancelled = true;
    for (auto &job : m_jobs)
        if (job->thread.joinable())
            job->thread.join();
}

void TMeshInfoLookup::Start(float latitude, float longitude, int version, TAnswer answer)
{
    Reap();
    // The replaced job is only flagged, not joined, so the UI does not wait for its transfer. Busy
    // is not switched off in between: the callback just gets true again.
    if (m_current)
        m_current->cancelled = true;
    auto job = std::make_unique<TJob>();
    TJob *raw = job.get();
    m_current = raw;
    m_jobs.push_back(std::move(job));
    SetBusy(true);
    // Runs on the lookup's own thread. The answer is handed over only while the job
    // still counts; the check runs on the UI thread, where Cancel runs too.
    raw->thread = std::thread(
        [this, raw, latitude, longitude, version, answer = std::move(answer)] {
            try {
                const QString amp = GetMeshInfo(latitude, longitude, version, &raw->cancelled);
                RunOnUIThreadAndWait(
                    [&] {
                        if (raw->cancelled.load())
                            return;
                        // Comes before the answer, so the handler finds the lookup idle and may
                        // call Start itself. This job is not yet marked finished then, so the Reap
                        // in Start does not try to join the thread that is waiting for the
                        // handler.
                        Finish(raw);
                        if (answer)
                            answer(amp);
                    },
                    &raw->cancelled);
            } catch (const std::exception &e) {
                AddErrorLog(QStringLiteral("CommonUnit.GetMeshInfo"), QString::fromUtf8(e.what()));
            }
            raw->finished = true;
        });
}

void TMeshInfoLookup::Cancel()
{
    if (!m_current)
        return;
    m_current->cancelled = true;
    // Cleared before the callback, so Busy() already says false inside it.
    m_current = nullptr;
    SetBusy(false);
    Reap();
}

void TMeshInfoLookup::Finish(TJob *job)
{
    if (m_current == job) {
        m_current = nullptr;
        SetBusy(false);
    }
}

// Joins the workers that have ended; never waits for one still running.
void TMeshInfoLookup::Reap()
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if ((*it)->finished.load()) {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            // Joined first, because destroying a std::thread that is still joinable ends the
            // program.
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void TMeshInfoLookup::SetBusy(bool busy)
{
    if (m_onBusy)
        m_onBusy(busy);
}

} // namespace tavrio
