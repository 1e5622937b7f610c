/*
 * Runs small HTTP, TCP and UDP servers on loopback for tests, each with a background thread of its
 * own. The HTTP kinds register handlers on a TLocalHttpServer and then call Listen; the socket
 * kinds bind in their constructor and loop on WaitReadable until m_closing is set. Tear-down
 * follows one order: signal the waiting code, join the thread, then let go of what the thread
 * used. Request records shared with the test sit behind a mutex or in an atomic. The last
 * functions build compressed bodies to hand to such servers.
 */
#include "local_servers.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/date_time.h"
#include "common/globals.h"
#include "common/sntp_client.h"

namespace tavrio::test {

namespace {

// Waits this long for a server thread to accept; only a broken machine gets near it.
constexpr int kListenLimitMs = 20000;

[[noreturn]] void Fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

} // namespace

TLocalHttpServer::TLocalHttpServer()
{
    // Binding here rather than in Listen makes Port and Url usable before the server accepts, so
    // handlers can be given the address.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        Fail(QStringLiteral("the local HTTP server could not bind a port on 127.0.0.1"));
}

void TLocalHttpServer::Listen()
{
    m_thread = std::thread([this] {
        m_server.listen_after_bind();
        // Lets the loop below tell a listen that has returned from one that is merely slow to
        // start.
        m_listenEnded = true;
    });
    // stop() only reaches a server that is already accepting; a listen that ends at once
    // (the socket gone) must not leave the test waiting for it.
    for (int waited = 0; !m_server.is_running(); ++waited) {
        // The limit counts passes, and each pass sleeps at least 1 ms, so 20000 passes last 20
        // seconds or more.
        if (m_listenEnded.load() || waited >= kListenLimitMs) {
            // Joins the thread before the exception leaves; destroying a std::thread that is still
            // joinable would end the process.
            Stop();
            Fail(QStringLiteral("the local HTTP server on 127.0.0.1:%1 did not start listening")
                     .arg(m_port));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TLocalHttpServer::~TLocalHttpServer()
{
    Stop();
}

void TLocalHttpServer::Stop()
{
    // Must come before the join: a handler inside Sleep sees the flag within about 10 ms, while
    // the join waits for handlers to finish. A second call is harmless because the thread is no
    // longer joinable.
    m_closing = true;
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString TLocalHttpServer::Url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void TLocalHttpServer::Sleep(int ms) const
{
    // Works in 10 ms steps to notice closing, so the time is rounded up: Sleep(25) makes three
    // passes, about 30 ms.
    for (int waited = 0; waited < ms && !m_closing.load(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

namespace {

// A socket bound to a port on 127.0.0.1 chosen by the system; throws naming the kind of
// server when that fails.
int BindLoopback(int type, int &port, const char *what)
{
    // The caller owns the returned descriptor; the failure paths below close it before throwing.
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0)
        Fail(
            QStringLiteral("the local %1 server could not open a socket").arg(QLatin1String(what)));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port, which getsockname then reads back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        Fail(QStringLiteral("the local %1 server could not bind a port on 127.0.0.1")
                 .arg(QLatin1String(what)));
    }
    port = ntohs(addr.sin_port);
    // A datagram socket can receive as soon as it is bound; a stream socket also needs a listen
    // queue.
    if (type == SOCK_STREAM && ::listen(fd, 8) != 0) {
        ::close(fd);
        Fail(QStringLiteral("the local %1 server could not listen on 127.0.0.1:%2")
                 .arg(QLatin1String(what))
                 .arg(port));
    }
    return fd;
}

// Returns true when fd has something to report, including a hang-up that the next read will
// reveal, and false once closing is set. The 20 ms poll limit bounds how long a destructor waits
// for the thread; a timeout or poll error just goes round again.
bool WaitReadable(int fd, const std::atomic<bool> &closing)
{
    while (!closing.load()) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 20) > 0)
            return true;
    }
    return false;
}

} // namespace

TRawTcpServer::TRawTcpServer(QByteArray reply)
    : m_reply(std::move(reply))
{
    // The socket is bound before the thread starts, so the port is known when the constructor
    // returns. Connections are then served one at a time.
    m_fd = BindLoopback(SOCK_STREAM, m_port, "TCP");
    m_thread = std::thread([this] {
        while (WaitReadable(m_fd, m_closing)) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                continue;
            // Read the request head before answering so the client sees a reply to it.
            std::array<char, 4096> buffer{};
            QByteArray head;
            // The head may arrive in several pieces, so reading goes on until the blank line. A
            // peer that closes early or a failed read also ends the loop, and the reply is still
            // sent. MSG_NOSIGNAL turns a vanished client into an error result instead of a SIGPIPE
            // that would kill the test process.
            while (!head.contains("\r\n\r\n") && WaitReadable(client, m_closing)) {
                const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
                if (got <= 0)
                    break;
                head.append(buffer.data(), got);
            }
            ::send(client, m_reply.constData(), static_cast<size_t>(m_reply.size()), MSG_NOSIGNAL);
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    });
}

TRawTcpServer::~TRawTcpServer()
{
    // The thread polls m_fd until it sees this flag, so the descriptor is closed after the join.
    m_closing = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_fd);
}

namespace {

// Writes the value as eight bytes, most significant first, as network order requires: 0x0102
// becomes six zero bytes, then 01 and 02.
void PutStamp(unsigned char *at, std::uint64_t value)
{
    for (int i = 7; i >= 0; --i) {
        at[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

constexpr double kNtpToUnixSeconds = 2208988800.0; // 1900 to 1970

// While a test runs the manual clock, that clock is the world's time: the server follows
// it, and the offset measured is exactly the server's own. Otherwise the server reads
// the system clock by itself, apart from the program's code.
double ServerNtpSeconds(double offsetSeconds)
{
    // The difference between the two dates is in days, so a clock standing 1.5 days after 1900
    // gives 129600 seconds plus the offset.
    if (ManualClockActive())
        return (SystemUtcNow() - EncodeDateTime(1900, 1, 1)) * kSecondsPerDay + offsetSeconds;
    using namespace std::chrono;
    const double sinceUnixEpoch = duration<double>(system_clock::now().time_since_epoch()).count();
    return sinceUnixEpoch + kNtpToUnixSeconds + offsetSeconds;
}

} // namespace

TSntpTestServer::TSntpTestServer(double offsetSeconds, bool silent)
    : m_offset(offsetSeconds)
    , m_silent(silent)
{
    m_fd = BindLoopback(SOCK_DGRAM, m_port, "SNTP");
    m_thread = std::thread([this] {
        while (WaitReadable(m_fd, m_closing)) {
            std::array<unsigned char, 512> packet{};
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t got = ::recvfrom(m_fd, packet.data(), packet.size(), 0,
                reinterpret_cast<sockaddr *>(&from), &fromLen);
            // Drops failed reads and packets shorter than the 48-byte SNTP header; neither counts
            // as a request.
            if (got < 48)
                continue;
            // Counted before the silent check, so a test can see that a request arrived even
            // though no answer goes out.
            ++m_requests;
            if (m_silent)
                continue;
            // Taken on arrival, while the transmit stamp below is read again just before sending,
            // so the client sees the server's own processing time.
            const std::uint64_t received = SecondsToNtpTimestamp(ServerNtpSeconds(m_offset));
            std::array<unsigned char, 48> reply{};
            // The fields pack into one byte: 0 + 32 + 4 = 36.
            reply[0] = (0 << 6) | (4 << 3) | 4; // synchronised, version 4, server
            reply[1] = 2; // stratum
            // Echoing the client's own stamp lets it match the answer to its request.
            std::memcpy(reply.data() + 24, packet.data() + 40, 8); // originate = client's transmit
            PutStamp(reply.data() + 16, received);
            PutStamp(reply.data() + 32, received);
            PutStamp(reply.data() + 40, SecondsToNtpTimestamp(ServerNtpSeconds(m_offset)));
            ::sendto(
                m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), fromLen);
        }
    });
}

TSntpTestServer::~TSntpTestServer()
{
    m_closing = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_fd);
}

// ---- push service ----------------------------------------------------------------------

TPushServer::TPushServer(int status, std::string body, bool hang, std::string contentType)
    : m_status(status)
    , m_body(std::move(body))
    , m_hang(hang)
    , m_contentType(std::move(contentType))
{
    m_http.Server().Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
        {
            std::unique_lock lock(m_mutex);
            // Recorded before any hang, so Requests already shows a request that is still being
            // held.
            m_requests.push_back({req.path, req.body, req.get_header_value("Authorization"),
                req.get_header_value("Content-Type")});
            // The wait gives up the mutex while blocked, so other handlers and Requests can go on.
            // A request that arrives after stopping began finds the predicate true and does not
            // block.
            if (m_hang)
                m_release.wait(lock, [this] { return m_stopping; });
        }
        res.status = m_status;
        res.set_content(m_body, m_contentType);
    });
    m_http.Listen();
}

TPushServer::~TPushServer()
{
    Stop();
}

void TPushServer::Stop()
{
    {
        // Setting the flag under the lock keeps a handler from missing the wake-up between testing
        // the predicate and going to sleep. Held handlers have to be released before m_http.Stop,
        // which waits for them.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_release.notify_all();
    m_http.Stop();
}

QString TPushServer::Url() const
{
    return m_http.Url(QStringLiteral("/fcm/send"));
}

std::vector<TPushServer::Request> TPushServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int TPushServer::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

// ---- documents by path --------------------------------------------------------------------

TJmaTestServer::TJmaTestServer()
{
    m_http.Server().Get(
        R"(/.*)", [this](const httplib::Request &request, httplib::Response &response) {
            std::lock_guard lock(m_mutex);
            // Counted before the lookup, so requests answered with 404 are included.
            ++m_requests[request.path];
            const auto it = m_bodies.find(request.path);
            if (it == m_bodies.end()) {
                response.status = 404;
                response.set_content("not here", "text/plain");
                return;
            }
            response.set_content(it->second.toStdString(), "application/json");
        });
    m_http.Listen();
}

TJmaTestServer::~TJmaTestServer()
{
    m_http.Stop();
}

void TJmaTestServer::SetBody(const std::string &path, const QByteArray &body)
{
    std::lock_guard lock(m_mutex);
    m_bodies[path] = body;
}

int TJmaTestServer::Requests(const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    // Uses find because operator[] would insert an entry and cannot be called in a const method.
    const auto it = m_requests.find(path);
    return it == m_requests.end() ? 0 : it->second;
}

QString TJmaTestServer::QuakeBase() const
{
    return Url(QStringLiteral("/bosai/quake/data/"));
}

QString TJmaTestServer::Url(const QString &path) const
{
    return m_http.Url(path);
}

// ---- the feed's site list -------------------------------------------------------------------

TFeedListServer::TFeedListServer(std::string body, int status)
{
    // The handler owns its copy of the body and touches no member, so this class needs no
    // destructor that stops the server first.
    m_http.Server().Get("/SiteList/sitelist.json",
        [body = std::move(body), status](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            if (status == 200)
                res.set_content(body, "application/json");
        });
    m_http.Listen();
}

QString TFeedListServer::Url() const
{
    return m_http.Url(QStringLiteral("/SiteList/sitelist.json"));
}

// ---- encodings ------------------------------------------------------------------------------

namespace {

// Bitwise CRC-32 as the gzip trailer requires. The expression 0 - (crc & 1) is all ones when the
// low bit is set and zero otherwise, so the polynomial is applied without a branch. Empty data
// gives 0.
std::uint32_t Crc32(const QByteArray &data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Least significant byte first: 0x01020304 is appended as 04 03 02 01.
void AppendLe32(QByteArray &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray DeflateBody(const QByteArray &plain)
{
    return qCompress(plain).mid(4); // qCompress puts a 4-byte length before the zlib stream
}

QByteArray GzipBody(const QByteArray &plain)
{
    const QByteArray zlib = DeflateBody(plain);
    // Six bytes go: two at the front and four at the end, so a 20-byte zlib stream leaves 14 bytes
    // of raw deflate data.
    const QByteArray raw = zlib.mid(2, zlib.size() - 6); // without zlib header and Adler-32
    // The explicit length is needed because the header contains zero bytes, at which a plain
    // string constructor would stop.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += raw;
    // Checksum and length both describe the uncompressed data, not the bytes just appended.
    AppendLe32(out, Crc32(plain));
    AppendLe32(out, static_cast<std::uint32_t>(plain.size()));
    return out;
}

} // namespace tavrio::test
