/*
 * Helpers that let the network tests run against servers on the loopback address, together with
 * body encoders and a temporary program folder. Each server binds to a port the system picks and
 * works on a thread of its own. Its closing flag is raised before the thread is joined, and waits
 * are cut into short steps that look at the flag, so shutting down takes milliseconds even in the
 * middle of a wait.
 */
#include "net_test_support.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "common/date_time.h"
#include "common/globals.h"
#include "common/sntp_client.h"

namespace tavrio::test {

// The condition is tested before the clock, so one that already holds succeeds at once, whatever
// the limit. Events are processed between tests because queued calls to this thread would
// otherwise not be delivered while it waits.
bool PumpUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

TLocalHttpServer::TLocalHttpServer()
{
    // Binding is separate from listening, so the port is known and Url works while handlers are
    // still being registered.
    m_port = m_server.bind_to_any_port("127.0.0.1");
}

void TLocalHttpServer::Listen()
{
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // Returns only when the server is running, so a request or a Stop that follows at once does
    // not come too early.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TLocalHttpServer::~TLocalHttpServer()
{
    Stop();
}

void TLocalHttpServer::Stop()
{
    // Raised before the join: a handler inside Sleep then returns within about 10 ms, where the
    // join would otherwise last as long as its whole delay. A second call, as from the destructor
    // after an explicit Stop, finds nothing to join.
    m_closing = true;
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString TLocalHttpServer::Url(const QString &path) const
{
    // The path goes in last, so a percent sign and digit inside it cannot be taken for a marker.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void TLocalHttpServer::Sleep(int ms) const
{
    for (int waited = 0; waited < ms && !m_closing.load(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

namespace {

int BindLoopback(int type, int &port)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname below reads back which it was. If the
    // bind fails, port keeps its old value and -1 is returned.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

bool WaitReadable(int fd, const std::atomic<bool> &closing)
{
    while (!closing.load()) {
        pollfd pfd{fd, POLLIN, 0};
        // Waits 20 ms at most before looking at the flag again. A connection closed by the peer
        // also counts as readable; the recv that follows then returns 0.
        if (::poll(&pfd, 1, 20) > 0)
            return true;
    }
    return false;
}

} // namespace

TRawTcpServer::TRawTcpServer(QByteArray reply)
    : m_reply(std::move(reply))
{
    m_fd = BindLoopback(SOCK_STREAM, m_port);
    ::listen(m_fd, 8);
    m_thread = std::thread([this] {
        while (WaitReadable(m_fd, m_closing)) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                continue;
            // Read the request head before answering so the client sees a reply to it.
            std::array<char, 4096> buffer{};
            QByteArray head;
            // The head can arrive in pieces, so reading goes on until the blank line that ends it.
            // If the client closes early or the server is closing, the loop ends and the reply is
            // sent all the same.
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
    // Flag, join, close: the descriptor must stay open until the thread has stopped polling it.
    m_closing = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_fd);
}

namespace {

void PutStamp(unsigned char *at, std::uint64_t value)
{
    // Network byte order, highest byte first: 0x0102 ends with at[6] = 1 and at[7] = 2.
    for (int i = 7; i >= 0; --i) {
        at[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

// 70 years with 17 leap days are 25567 days, times 86400 seconds.
constexpr double kNtpToUnixSeconds = 2208988800.0; // 1900 to 1970

// While a test runs the manual clock, that clock is the world's time: the server follows
// it, and the offset measured is exactly the server's own. Otherwise the server reads
// the system clock by itself, apart from the program's code.
double ServerNtpSeconds(double offsetSeconds)
{
    // The difference of two TDateTime values is in days, hence the factor.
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
    m_fd = BindLoopback(SOCK_DGRAM, m_port);
    m_thread = std::thread([this] {
        while (WaitReadable(m_fd, m_closing)) {
            std::array<unsigned char, 512> packet{};
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t got = ::recvfrom(m_fd, packet.data(), packet.size(), 0,
                reinterpret_cast<sockaddr *>(&from), &fromLen);
            // An SNTP message has at least 48 bytes; anything shorter is ignored and not counted.
            // A silent server still counts what it receives.
            if (got < 48)
                continue;
            ++m_requests;
            if (m_silent)
                continue;
            const std::uint64_t received = SecondsToNtpTimestamp(ServerNtpSeconds(m_offset));
            std::array<unsigned char, 48> reply{};
            // Gives 36, or 0x24. The originate field below must return the client's own transmit
            // time unchanged, as that is how a client matches a reply to its request.
            reply[0] = (0 << 6) | (4 << 3) | 4; // synchronised, version 4, server
            reply[1] = 2; // stratum
            std::memcpy(reply.data() + 24, packet.data() + 40, 8); // originate = client's transmit
            PutStamp(reply.data() + 16, received);
            PutStamp(reply.data() + 32, received);
            // The clock is read again for the transmit time. It carries the same offset as the
            // receive time, so the client's averaged result is m_offset.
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

namespace {

std::uint32_t Crc32(const QByteArray &data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        // Without the cast a byte above 0x7F would be sign-extended where char is signed and would
        // upset the upper 24 bits.
        crc ^= static_cast<unsigned char>(c);
        // One step for each bit, lowest first. 0 - (crc & 1) is all ones if the bit is set and
        // zero if not, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lowest byte first, as the gzip trailer requires: 0x01020304 is written as 04 03 02 01.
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
    // The header takes 2 bytes and the checksum 4, so a stream of 100 bytes leaves 94.
    const QByteArray raw = zlib.mid(2, zlib.size() - 6); // without zlib header and Adler-32
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += raw;
    // Checksum and length both describe the uncompressed data, in this order.
    AppendLe32(out, Crc32(plain));
    AppendLe32(out, static_cast<std::uint32_t>(plain.size()));
    return out;
}

TScopedAppFolder::TScopedAppFolder()
    : m_saved(AppFolder)
{
    // The old folder was saved in the initialiser list, before this line overwrites the global.
    AppFolder = m_dir.path();
}

TScopedAppFolder::~TScopedAppFolder()
{
    AppFolder = m_saved;
}

QString TScopedAppFolder::LogText(const QString &fileName) const
{
    QFile file(m_dir.path() + u'/' + fileName);
    // A log that was never written reads as empty text, so a test for "nothing logged" holds with
    // or without the file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace tavrio::test
