/*
 * Replays recorded feed documents over HTTP in an endless loop, with at most one document per
 * second. A request's stamp is mapped to a place in the loop, the document found there is
 * optionally moved to the requested time, and configured faults delay, damage or replace the
 * answer. Documents, site list, anchor and loop settings are read by the server's threads without
 * a lock, so set them before Start. m_mutex guards the faults, the request list, the log and the
 * stop flag.
 */
#include "feed_replay.h"

#include <algorithm>
#include <cmath>

#include <httplib.h>
#include <zlib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace tavrio::replay {

namespace {

// Times are doubles in days, so rounding to whole seconds gives exact map keys and differences;
// half a day is 43200.
qint64 ToSeconds(TDateTime t)
{
    return std::llround(t * kSecondsPerDay);
}

TDateTime FromSeconds(qint64 s)
{
    return static_cast<double>(s) / kSecondsPerDay;
}

// The offset is fixed text and nothing is converted, so t must already be Japan time.
QString Iso(TDateTime t)
{
    return FormatDateTime(u"yyyy-mm-dd\"T\"hh:nn:ss\"+09:00\"", t);
}

// Moves a time text by `shift` seconds, keeping the feed's form; untouched when it is
// not a time.
void ShiftTime(QJsonObject &object, const QString &key, qint64 shift)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return;
    const auto t = ISO8601ToJst(value.toString());
    if (t)
        object.insert(key, Iso(FromSeconds(ToSeconds(*t) + shift)));
}

// Moves report and origin times by the same shift as the document, so the intervals between them
// stay. Recorded at 12:00:00 with an origin at 11:59:50 and requested for 15:00:00, the shift is
// 10800 seconds and the origin becomes 14:59:50.
QByteArray Retime(const QByteArray &body, TDateTime recorded, TDateTime requested)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return body; // a broken recording is served as it is
    const qint64 shift = ToSeconds(requested) - ToSeconds(recorded);
    QJsonObject root = document.object();
    QJsonObject realTimeData = root.value(QStringLiteral("realTimeData")).toObject();
    if (root.value(QStringLiteral("realTimeData")).isObject()) {
        realTimeData.insert(QStringLiteral("dataTime"), Iso(requested));
        root.insert(QStringLiteral("realTimeData"), realTimeData);
    }
    QJsonObject hypoInfo = root.value(QStringLiteral("hypoInfo")).toObject();
    if (hypoInfo.value(QStringLiteral("items")).isArray()) {
        QJsonArray items = hypoInfo.value(QStringLiteral("items")).toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            QJsonObject item = items.at(i).toObject();
            ShiftTime(item, QStringLiteral("reportTime"), shift);
            ShiftTime(item, QStringLiteral("originTime"), shift);
            // Report ids are time stamps: a replayed loop must look like a new event.
            const auto id = ParseStamp(item.value(QStringLiteral("reportId")).toString());
            if (id) {
                item.insert(QStringLiteral("reportId"),
                    FormatDateTime(u"yyyymmddhhnnss", FromSeconds(ToSeconds(*id) + shift)));
            }
            // Qt's JSON accessors return copies, so a changed item goes back into the array, the
            // array into hypoInfo and that into the root.
            items.replace(i, item);
        }
        hypoInfo.insert(QStringLiteral("items"), items);
        root.insert(QStringLiteral("hypoInfo"), hypoInfo);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool CarriesReport(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return !document.object()
                .value(QStringLiteral("hypoInfo"))
                .toObject()
                .value(QStringLiteral("items"))
                .toArray()
                .isEmpty();
}

} // namespace

// The pattern checks only for 14 digits; whether they form a real date is left to
// TryEncodeDateTime. 20240102030405 splits into 2024, 1, 2, 3, 4 and 5.
std::optional<TDateTime> ParseStamp(const QString &stamp)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{14}$"));
    if (!pattern.match(stamp).hasMatch())
        return std::nullopt;
    auto part = [&](int from, int length) { return stamp.mid(from, length).toInt(); };
    return TryEncodeDateTime(
        part(0, 4), part(4, 2), part(6, 2), part(8, 2), part(10, 2), part(12, 2));
}

QByteArray Compress(const QByteArray &data, bool gzip)
{
    z_stream stream{};
    // 31: gzip wrapper; 15: zlib wrapper, which is what "deflate" means on the wire.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY)
        != Z_OK)
        return {};
    // deflateBound gives the largest possible result, so a single deflate call with Z_FINISH can
    // complete; the array is cut to the real size afterwards.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))),
        Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    const auto written = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (rc != Z_STREAM_END)
        return {};
    out.truncate(written);
    return out;
}

TFeedReplay::TFeedReplay() = default;

// Stopping first joins the server thread, so no handler can be writing to the log when it is
// closed.
TFeedReplay::~TFeedReplay()
{
    Stop();
    if (m_requestLog)
        std::fclose(m_requestLog);
}

// Files without a valid stamp as their name are skipped, as are those that cannot be opened.
// Documents added earlier count too, so loading fails only when there are none at all.
bool TFeedReplay::LoadFolder(const QString &folder, QString *error)
{
    const QDir dir(folder);
    const QFileInfoList files
        = dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (info.fileName() == u"sitelist.json") {
            m_siteList = file.readAll();
            continue;
        }
        if (const auto t = ParseStamp(info.completeBaseName()))
            AddDocument(*t, file.readAll());
    }
    if (m_documents.empty()) {
        if (error)
            *error = QStringLiteral("no recorded document (yyyymmddhhnnss.json) in ") + folder;
        return false;
    }
    return true;
}

// A second document for the same second replaces the first. Until SetAnchor is called the anchor
// follows the earliest document, so the recording plays at its own times.
void TFeedReplay::AddDocument(TDateTime recordedTime, const QByteArray &body)
{
    const qint64 second = ToSeconds(recordedTime);
    m_documents[second] = TRecordedDocument{FromSeconds(second), body};
    if (!m_anchorSet)
        m_anchorSecond = m_documents.begin()->first;
}

void TFeedReplay::SetSiteList(const QByteArray &json)
{
    m_siteList = json;
}

void TFeedReplay::SetAnchor(TDateTime firstSecondPlaysAt)
{
    m_anchorSecond = ToSeconds(firstSecondPlaysAt);
    m_anchorSet = true;
}

void TFeedReplay::SetRetime(bool retime)
{
    m_retime = retime;
}

void TFeedReplay::AddFault(const TFault &fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(fault);
}

void TFeedReplay::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// Stretches the loop beyond the recording; 0 goes back to the recording's own length. The added
// time repeats the quiet seconds before the first report, or the whole recording if it has no
// report. That part is measured here once, so call this after loading. A refused call changes
// nothing.
bool TFeedReplay::SetLoopLength(qint64 seconds)
{
    if (seconds == 0) {
        m_loopSeconds = 0;
        return true;
    }
    const qint64 recording = RecordingSeconds();
    if (recording == 0 || seconds < recording)
        return false;
    qint64 lead = recording;
    for (const auto &[second, document] : m_documents) {
        if (CarriesReport(document.Body)) {
            lead = second - m_documents.begin()->first;
            break;
        }
    }
    // A report in the very first second leaves nothing quiet to repeat, and DocumentFor would
    // divide by zero.
    if (lead == 0)
        return false;
    m_loopSeconds = seconds;
    m_quietLeadSeconds = lead;
    return true;
}

// Counts both ends and any gaps between them: seconds 100 to 159 give 60.
qint64 TFeedReplay::RecordingSeconds() const
{
    if (m_documents.empty())
        return 0;
    return m_documents.rbegin()->first - m_documents.begin()->first + 1;
}

qint64 TFeedReplay::LoopSeconds() const
{
    const qint64 recording = RecordingSeconds();
    return recording == 0 ? 0 : std::max(recording, m_loopSeconds);
}

// Counts seconds from the anchor to find the place in the loop. With a 60 second recording, a loop
// of 100 and a quiet lead of 20, offset 75 plays second 15, since (75 - 60) % 20 is 15. A second
// that was not recorded gives null.
const TRecordedDocument *TFeedReplay::DocumentFor(TDateTime requested) const
{
    const qint64 loop = LoopSeconds();
    if (loop == 0)
        return nullptr;
    qint64 offset = (ToSeconds(requested) - m_anchorSecond) % loop;
    // Times before the anchor leave a negative remainder: -5 in a loop of 60 becomes 55.
    if (offset < 0)
        offset += loop;
    const qint64 recording = RecordingSeconds();
    if (offset >= recording) // the filler of a stretched loop
        offset = (offset - recording) % m_quietLeadSeconds;
    const auto it = m_documents.find(m_documents.begin()->first + offset);
    return it == m_documents.end() ? nullptr : &it->second;
}

QByteArray TFeedReplay::ServedBody(TDateTime requested) const
{
    const TRecordedDocument *document = DocumentFor(requested);
    if (!document)
        return {};
    return m_retime ? Retime(document->Body, document->RecordedTime, requested) : document->Body;
}

void TFeedReplay::SetRequestLog(const QString &path)
{
    std::lock_guard lock(m_mutex);
    if (m_requestLog)
        std::fclose(m_requestLog);
    // If the file cannot be opened the pointer is null and the handler skips logging.
    m_requestLog = std::fopen(QFile::encodeName(path).constData(), "a");
}

// Feed requests get 503 while paused, but they are still logged, and the control paths keep
// answering so that the feed can be resumed.
void TFeedReplay::Pause()
{
    m_paused = true;
}

void TFeedReplay::Resume()
{
    m_paused = false;
}

std::vector<std::string> TFeedReplay::RequestedPaths() const
{
    std::lock_guard lock(m_mutex);
    return m_requested;
}

std::vector<const TFault *> TFeedReplay::FaultsForRequest(qint64 number) const
{
    std::vector<const TFault *> chosen;
    std::lock_guard lock(m_mutex);
    for (const TFault &fault : m_faults) {
        // Every 3 picks requests 3, 6 and 9; a value below 1 switches the fault off and keeps the
        // remainder from dividing by zero.
        if (fault.Every >= 1 && number % fault.Every == 0)
            chosen.push_back(&fault);
    }
    return chosen;
}

// Returns true after the full wait and false as soon as Stop sets the flag. The lock is released
// while waiting, so other requests can go on.
bool TFeedReplay::WaitOrStop(int ms)
{
    std::unique_lock lock(m_mutex);
    return !m_stopWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

void TFeedReplay::InstallHandlers()
{
    // Recorded on arrival, so the order is the order of the requests.
    m_server->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
        std::lock_guard lock(m_mutex);
        m_requested.push_back(request.path);
        if (m_requestLog) {
            std::fprintf(m_requestLog, "%lld %s\n",
                static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), request.path.c_str());
            std::fflush(m_requestLog);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_server->Post("/control/pause", [this](const httplib::Request &, httplib::Response &response) {
        Pause();
        response.set_content("paused\n", "text/plain");
    });
    m_server->Post(
        "/control/resume", [this](const httplib::Request &, httplib::Response &response) {
            Resume();
            response.set_content("resumed\n", "text/plain");
        });
    m_server->Get(
        "/SiteList/sitelist.json", [this](const httplib::Request &, httplib::Response &response) {
            if (m_paused) {
                response.status = 503;
                return;
            }
            if (m_siteList.isEmpty()) {
                response.status = 404;
                return;
            }
            response.set_content(m_siteList.toStdString(), "application/json");
        });
    // The order matters: waits come first, then the document is looked up, and then the other
    // faults act on it in the order they were added.
    m_server->Get(R"(/RealTimeData/(\d{8})/(\d{14})\.json)",
        [this](const httplib::Request &request, httplib::Response &response) {
            const QString day = QString::fromStdString(request.matches[1].str());
            const QString stamp = QString::fromStdString(request.matches[2].str());
            const auto requested = ParseStamp(stamp);
            // Counted before any check, so paused and wrongly dated requests also advance the
            // number that faults go by.
            const qint64 number = ++m_documentRequests;
            if (m_paused) {
                response.status = 503;
                return;
            }
            if (!requested || !stamp.startsWith(day)) {
                response.status = 404;
                return;
            }
            // Faults are copied: a test may change them while a request waits.
            std::vector<TFault> faults;
            for (const TFault *fault : FaultsForRequest(number))
                faults.push_back(*fault);
            TDateTime served = *requested;
            for (const TFault &fault : faults) {
                const bool waits
                    = fault.Kind == TFaultKind::Delay || fault.Kind == TFaultKind::Stale;
                if (waits && !WaitOrStop(fault.DelayMs)) {
                    response.status = 503;
                    return;
                }
                // With retiming on, the body is moved to this earlier second too, so its data time
                // lags by one second.
                if (fault.Kind == TFaultKind::Stale)
                    served = *requested - kOneSecond;
            }
            QByteArray body = ServedBody(served);
            if (body.isEmpty()) {
                response.status = 404;
                return;
            }
            std::string encoding;
            for (const TFault &fault : faults) {
                switch (fault.Kind) {
                case TFaultKind::NotFound:
                    response.status = 404;
                    return;
                case TFaultKind::ServerError:
                    response.status = 500;
                    return;
                case TFaultKind::RedirectLoop:
                    // The client is sent back to the same path, but its next try has a new number:
                    // for a lone client, Every 2 lets it through and Every 1 keeps it circling.
                    response.set_redirect(request.path, 302);
                    return;
                case TFaultKind::Truncate:
                    // Added before a compression fault this cuts the JSON; added after, it cuts
                    // the compressed stream.
                    body.truncate(body.size() / 2);
                    break;
                case TFaultKind::Gzip:
                case TFaultKind::Deflate:
                    encoding = fault.Kind == TFaultKind::Gzip ? "gzip" : "deflate";
                    body = Compress(body, fault.Kind == TFaultKind::Gzip);
                    break;
                case TFaultKind::CutConnection: {
                    // The provider runs after this handler has returned, so it shares ownership of
                    // the text.
                    const auto shared = std::make_shared<std::string>(body.toStdString());
                    // The full size is announced, but the first call sends only half; the next one
                    // sees a positive offset and gives up.
                    response.set_content_provider(shared->size(), "application/json",
                        [shared](size_t offset, size_t, httplib::DataSink &sink) {
                            if (offset > 0)
                                return false; // drops the connection mid-body
                            sink.write(shared->data(), shared->size() / 2);
                            return true;
                        });
                    return;
                }
                case TFaultKind::Delay:
                case TFaultKind::Stale:
                    break;
                }
            }
            if (!encoding.empty())
                response.set_header("Content-Encoding", encoding);
            response.set_content(body.toStdString(), "application/json");
        });
}

// Returns the bound port, or -1 on failure; port 0 lets the system choose. A running server is
// stopped first, but request numbers and the request list carry on.
int TFeedReplay::Start(const std::string &host, int port)
{
    Stop();
    {
        std::lock_guard lock(m_mutex);
        // Left set by an earlier Stop, the flag would make WaitOrStop give up at once.
        m_stopping = false;
    }
    m_server = std::make_unique<httplib::Server>();
    // An idle kept-alive connection holds a worker; keep that short so Stop is prompt.
    m_server->set_keep_alive_timeout(1);
    InstallHandlers();
    if (port == 0)
        m_port = m_server->bind_to_any_port(host);
    else
        m_port = m_server->bind_to_port(host, port) ? port : -1;
    if (m_port < 0) {
        m_server.reset();
        return -1;
    }
    // The thread holds a plain pointer, which stays valid because Stop joins the thread before
    // resetting m_server.
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so Stop must not come before it.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

void TFeedReplay::Stop()
{
    if (!m_server)
        return;
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so a waiting request cannot check the flag and then miss the
        // wake-up.
        m_stopping = true;
    }
    // Delayed requests are woken first, so the join below need not sit out their delays.
    m_stopWake.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
    m_port = -1;
}

} // namespace tavrio::replay
