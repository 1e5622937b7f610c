/*
 * Scrapes camera pages and downloads their pictures off the UI thread, one current batch at a
 * time. FetchList and FetchDetails hand their work to StartBatch, whose thread scans pages for
 * addresses and lets RunWorkers fill the records in parallel. The result travels back in a shared
 * pointer through PostToThreadOf. Two checks hold back outdated results: the batch's stop flag on
 * the worker side and the generation number on the receiving side. Stopped batches wait in
 * m_stopped until Reap or the destructor joins them.
 */
#include "volcano/volcano_fetcher.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <QStringDecoder>

#include "common/globals.h"
#include "common/http_client.h"
#include "common/log.h"
#include "common/ui_thread.h"
#include "volcano/volcano_page_scanner.h"

namespace tavrio {

// One batch: its stop flag (also the abort flag of its transfers), the sleeps that the
// flag cuts short, and the thread that scrapes and then runs the download workers.
struct TVolCamFetcher::TBatch {
    std::atomic<bool> stop{false};
    // Set as the thread's last step, so a join after seeing it true hardly waits.
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;

    bool Stopping() const { return stop.load() || AppClosing.load(); }

    // False when the batch is to stop.
    bool Sleep(int ms)
    {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wake-ups and a stop requested before the wait began.
        // AppClosing does not cut the wait short; it is seen when the wait ends.
        wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop.load(); });
        return !Stopping();
    }

    void RequestStop()
    {
        {
            // Setting the flag under the mutex keeps a sleeper from testing it, missing the notify
            // and then sleeping its full time.
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
    }

    std::unique_ptr<THttpClient> NewClient()
    {
        std::unique_ptr<THttpClient> client = CreateHTTPClient(THttpKind::Picture);
        // The client holds a pointer into this batch, so it must not outlive it; the clients are
        // locals of threads that are joined before the batch is freed.
        client->SetAbortFlag(&stop);
        client->SetMaxBodySize(kMaxDownloadBytes);
        return client;
    }
};

namespace {

using TBatch = TVolCamFetcher::TBatch;

// A page as lines when the answer is a whole 200; otherwise none.
QStringList GetLines(THttpClient &client, const QString &url)
{
    const THttpResponse response = client.Get(url);
    if (!response.Completed || response.StatusCode != 200)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    return SplitLines(decoder.decode(response.Body));
}

// Downloads a picture into the record: bytes of a whole 200 answer, and the decoded
// picture when there are enough of them to be one.
void GetPicture(THttpClient &client, TImageRec &rec)
{
    const THttpResponse response = client.Get(rec.URL);
    if (!response.Completed || response.StatusCode != 200)
        return;
    // Kept even when too short to decode, so that the receiver can tell a small answer from an
    // undecodable one.
    rec.Stream = response.Body;
    if (rec.Stream.size() >= kMinPictureBytes)
        rec.Bitmap = QImage::fromData(rec.Stream);
}

// Runs `item(i, client)` for i in 0..count-1 on the download workers; returns when they
// have all ended. Each worker takes the next unclaimed item, so every item is done by
// exactly one worker, which alone writes into that item's record.
void RunWorkers(TBatch &batch, size_t count, const std::function<void(size_t, THttpClient &)> &item)
{
    // The workers hold references to this counter and to the parameters, which is why the function
    // must join them all before it returns.
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < TVolCamFetcher::kWorkerCount; ++w) {
        // The first worker starts at once and the fourth about 150 ms later. A stop during a gap
        // starts no more, but those already running are still joined below.
        if (w > 0 && !batch.Sleep(TVolCamFetcher::kWorkerStartGapMs))
            break;
        workers.emplace_back([&batch, &next, count, &item] {
            try {
                std::unique_ptr<THttpClient> client = batch.NewClient();
                while (!batch.Stopping()) {
                    // The atomic add hands out each index once: with two items, four workers may
                    // draw 0, 1, 2 and 3, and the last two leave.
                    const size_t i = next.fetch_add(1);
                    if (i >= count)
                        break;
                    item(i, *client);
                    if (!batch.Sleep(TVolCamFetcher::kItemPauseMs))
                        break;
                }
            } catch (const std::exception &e) {
                // An exception leaving a thread function would end the program. Here it ends just
                // this worker, and the others go on claiming the remaining items.
                AddErrorLog(QStringLiteral("TVolCamForm.HttpGet"), QString::fromUtf8(e.what()));
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
}

} // namespace

TVolCamFetcher::TVolCamFetcher(QObject *parent)
    : QObject(parent)
{
}

TVolCamFetcher::~TVolCamFetcher()
{
    // Every batch is told to stop before the first join, so they wind down side by side rather
    // than one after another.
    if (m_current)
        m_current->RequestStop();
    for (auto &batch : m_stopped)
        batch->RequestStop();
    if (m_current && m_current->thread.joinable())
        m_current->thread.join();
    for (auto &batch : m_stopped)
        if (batch->thread.joinable())
            batch->thread.join();
}

int TVolCamFetcher::RunningThreads() const
{
    int running = m_current && !m_current->done.load() ? 1 : 0;
    for (const auto &batch : m_stopped)
        running += batch->done.load() ? 0 : 1;
    return running;
}

void TVolCamFetcher::Reap()
{
    for (auto it = m_stopped.begin(); it != m_stopped.end();) {
        // Only ended batches are joined, which keeps this quick enough for the UI thread; the rest
        // wait for a later call.
        if ((*it)->done.load()) {
            (*it)->thread.join();
            it = m_stopped.erase(it);
        } else {
            ++it;
        }
    }
}

void TVolCamFetcher::Stop()
{
    // Outdates a result that was already posted but not yet received, which the stop flag can no
    // longer hold back.
    ++m_generation;
    m_pending = false;
    if (m_current) {
        m_current->RequestStop();
        // Joined later: an aborted transfer may take a moment to notice, and the UI
        // thread does not wait for it.
        m_stopped.push_back(std::move(m_current));
    }
    Reap();
}

void TVolCamFetcher::StartBatch(std::function<void(TBatch &, int generation)> work)
{
    Stop();
    m_pending = true;
    m_current = std::make_unique<TBatch>();
    // The raw pointer stays good when Stop moves the owner into m_stopped, since the batch itself
    // does not move.
    TBatch *batch = m_current.get();
    // The generation is copied here on the UI thread, so the worker never reads m_generation while
    // Stop may change it.
    batch->thread = std::thread([batch, generation = m_generation, work = std::move(work)] {
        work(*batch, generation);
        batch->done = true;
    });
}

void TVolCamFetcher::FetchList(const TVolCamUrls &urls)
{
    StartBatch([this, urls](TBatch &batch, int generation) {
        auto result = std::make_shared<TVolCamListResult>();
        try {
            std::unique_ptr<THttpClient> client = batch.NewClient();
            result->Cameras = ScanMainPage(GetLines(*client, urls.MainURL), urls.MainURL);
            // GetLines gives no lines for a failed request, so the GeoJSON list is also tried when
            // the main page could not be fetched.
            if (result->Cameras.empty() && !batch.Stopping()) {
                const THttpResponse response = client->Get(CameraGeoJsonUrl(urls.MainURL));
                if (response.Completed && response.StatusCode == 200) {
                    result->Cameras = ScanCameraGeoJson(response.Body, urls.MainURL);
                    result->FromGeoJson = !result->Cameras.empty();
                }
            }
        } catch (const std::exception &e) {
            // After a failure the batch still goes on to deliver what it has, even an empty list,
            // so the receiver hears of the end and Busy turns false.
            AddErrorLog(QStringLiteral("TVolCamForm.UpdateData"), QString::fromUtf8(e.what()));
        }
        const TPictureUrlPolicy policy({urls.MainURL, urls.ImageURL});
        std::vector<TVolCam> &cameras = result->Cameras;
        if (!cameras.empty() && !batch.Stopping()) {
            // The vector is not resized while workers run, and each writes only to the camera it
            // claimed, so no lock is needed.
            RunWorkers(batch, cameras.size(), [&cameras, &policy](size_t i, THttpClient &http) {
                TVolCam &cam = cameras[i];
                if (cam.URL.isEmpty())
                    return;
                TCameraPageScan scan = ScanCameraPage(GetLines(http, cam.URL), cam.URL, policy);
                if (scan.Pictures.empty())
                    return;
                // The first picture on the page is the newest. It is attached even if its download
                // fails, so a thumbnail may have a null Bitmap.
                auto thumbnail = std::make_unique<TImageRec>(std::move(scan.Pictures.front()));
                thumbnail->Index = 0;
                GetPicture(http, *thumbnail);
                cam.Thumbnail = std::move(thumbnail);
            });
        }
        if (batch.Stopping())
            return;
        PostToThreadOf(this, [this, generation, result] {
            // If this batch was number 5 and Stop has since made m_generation 6, the result is
            // dropped.
            if (generation != m_generation)
                return;
            // Cleared before the callback, so a fetch started from inside ListReady leaves Busy
            // true.
            m_pending = false;
            if (ListReady)
                ListReady(*result);
        });
    });
}

void TVolCamFetcher::FetchDetails(const TVolCam &camera, const TVolCamUrls &urls)
{
    // The header is taken before the thread starts. The shared pointer keeps the lambda copyable,
    // as std::function requires, and lets its const body move the camera out.
    StartBatch([this, header = std::make_shared<TVolCam>(camera.Header()), urls](
                   TBatch &batch, int generation) {
        auto result = std::make_shared<TVolCamDetailsResult>();
        result->Camera = std::move(*header);
        try {
            const TPictureUrlPolicy policy({urls.MainURL, urls.ImageURL});
            std::unique_ptr<THttpClient> client = batch.NewClient();
            TCameraPageScan scan
                = ScanCameraPage(GetLines(*client, result->Camera.URL), result->Camera.URL, policy);
            result->Camera.VolInfoURL = scan.VolInfoURL;
            result->Pictures = std::move(scan.Pictures);
            result->Refused = scan.Refused;
            if (scan.Refused > 0)
                AddErrorLog(QStringLiteral("TVolCamForm.UpdateDetailsImages_0"),
                    QStringLiteral("%1 picture addresses of %2 are not on the configured hosts")
                        .arg(scan.Refused)
                        .arg(result->Camera.URL));
        } catch (const std::exception &e) {
            AddErrorLog(
                QStringLiteral("TVolCamForm.UpdateDetailsImages_0"), QString::fromUtf8(e.what()));
        }
        std::vector<TImageRec> &pictures = result->Pictures;
        if (!pictures.empty() && !batch.Stopping()) {
            // Records are filled in place, so page order survives whichever download ends first.
            // Failed ones stay in the list with no decoded picture, for the receiver to sort out.
            RunWorkers(batch, pictures.size(),
                [&pictures](size_t i, THttpClient &http) { GetPicture(http, pictures[i]); });
        }
        if (batch.Stopping())
            return;
        PostToThreadOf(this, [this, generation, result] {
            if (generation != m_generation)
                return;
            m_pending = false;
            if (DetailsReady)
                DetailsReady(*result);
        });
    });
}

} // namespace tavrio
