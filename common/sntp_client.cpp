/*
 * Asks a time server for the time with one UDP request and works out how far the system clock is
 * off. SntpExchange resolves the host, stamps the request with the local clock and polls until a
 * reply echoing that stamp arrives, the deadline passes or the caller cancels. Stamps travel as
 * 64-bit fixed-point numbers and become double seconds for the arithmetic. The failures it detects
 * come back as text in the result, with Ok left false.
 */
#include "common/sntp_client.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include "common/date_time.h"

namespace tavrio {

namespace {

constexpr int kPacketSize = 48;
// TDateTime day number of 1900-01-01, the NTP epoch.
constexpr double kNtpEpochDays = 2.0;
// Longest single wait in poll, which bounds how long a cancellation can go unnoticed.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);

// Closes the descriptor on every way out of SntpExchange. Copying is barred because two owners
// would close the same descriptor twice.
class TSocket {
public:
    explicit TSocket(int fd)
        : m_fd(fd)
    {
    }
    ~TSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TSocket(const TSocket &) = delete;
    TSocket &operator=(const TSocket &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Writes big-endian, as the protocol requires, by filling from the last byte backwards: 0x0102
// puts 2 in at[7] and 1 in at[6].
void PutTimestamp(unsigned char *at, std::uint64_t value)
{
    for (int i = 7; i >= 0; --i) {
        at[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

std::uint64_t GetTimestamp(const unsigned char *at)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | at[i];
    return value;
}

TSntpResult Failure(const QString &text)
{
    TSntpResult result;
    result.Error = text;
    return result;
}

} // namespace

// The upper 32 bits are whole seconds, the lower 32 a fraction in units of 1/2^32:
// 0x0000000180000000 gives 1.5. For present-day values a double resolves about half a microsecond.
double NtpTimestampToSeconds(std::uint64_t timestamp)
{
    const auto seconds = static_cast<double>(timestamp >> 32);
    const auto fraction = static_cast<double>(timestamp & 0xFFFFFFFFu) / 4294967296.0;
    return seconds + fraction;
}

// Zero and negative times become 0, which SntpExchange reads in a reply as "no time".
std::uint64_t SecondsToNtpTimestamp(double seconds)
{
    if (seconds <= 0)
        return 0;
    const double whole = std::floor(seconds);
    const auto fraction = static_cast<std::uint64_t>((seconds - whole) * 4294967296.0);
    return (static_cast<std::uint64_t>(whole) << 32) | (fraction & 0xFFFFFFFFu);
}

// Averages both directions, so the network delay cancels if it is equal each way. With 10.0, 15.1,
// 15.2 and 10.3 the result is (5.1 + 4.9) / 2 = 5 seconds: the local clock is behind.
double SntpClockOffset(double t1, double t2, double t3, double t4)
{
    return ((t2 - t1) + (t3 - t4)) / 2.0;
}

double SntpRoundTrip(double t1, double t2, double t3, double t4)
{
    return (t4 - t1) - (t3 - t2);
}

double LocalClockNtpSeconds()
{
    return (SystemUtcNow() - kNtpEpochDays) * kSecondsPerDay;
}

TSntpResult SntpExchange(
    const QString &host, int port, int timeoutMs, const std::function<bool()> &cancelled)
{
    if (host.trimmed().isEmpty())
        return Failure(QStringLiteral("no time server host"));
    if (port <= 0 || port > 65535)
        return Failure(QStringLiteral("invalid port %1").arg(port));

    addrinfo hints{};
    // Accepts IPv4 or IPv6; the first address found is the one used.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    const QByteArray hostName = host.trimmed().toUtf8();
    const QByteArray service = QByteArray::number(port);
    const int rc = ::getaddrinfo(hostName.constData(), service.constData(), &hints, &found);
    if (rc != 0 || !found)
        return Failure(QStringLiteral("cannot resolve %1: %2")
                           .arg(host, QString::fromUtf8(::gai_strerror(rc))));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

    TSocket sock(::socket(found->ai_family, found->ai_socktype, found->ai_protocol));
    if (sock.fd() < 0)
        return Failure(QString::fromUtf8(std::strerror(errno)));
    // A connected UDP socket only delivers datagrams from the server's address.
    if (::connect(sock.fd(), found->ai_addr, found->ai_addrlen) != 0)
        return Failure(QString::fromUtf8(std::strerror(errno)));

    std::array<unsigned char, kPacketSize> request{};
    request[0] = (0 << 6) | (4 << 3) | 3; // no warning, version 4, client
    const double t1 = LocalClockNtpSeconds();
    const std::uint64_t transmit = SecondsToNtpTimestamp(t1);
    // The server copies this transmit stamp into bytes 24 to 31 of its reply, where it is compared
    // bit for bit.
    PutTimestamp(request.data() + 40, transmit);
    if (::send(sock.fd(), request.data(), request.size(), 0) != kPacketSize)
        return Failure(QString::fromUtf8(std::strerror(errno)));

    // Starts after sending, so name lookup does not count towards timeoutMs. The steady clock
    // keeps the wait unaffected by system clock changes.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (cancelled && cancelled())
            return Failure(QStringLiteral("cancelled"));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Failure(QStringLiteral("no answer within %1 ms").arg(timeoutMs));
        pollfd pfd{sock.fd(), POLLIN, 0};
        const int wait
            = static_cast<int>(std::min(left, std::chrono::milliseconds(kCancelPoll)).count());
        const int ready = ::poll(&pfd, 1, wait);
        if (ready < 0 && errno != EINTR)
            return Failure(QString::fromUtf8(std::strerror(errno)));
        if (ready <= 0)
            continue;

        std::array<unsigned char, 512> reply{};
        const ssize_t got = ::recv(sock.fd(), reply.data(), reply.size(), 0);
        // Read straight after recv, so the checks below do not add to the round trip.
        const double t4 = LocalClockNtpSeconds();
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            // An ICMP port-unreachable shows up here as ECONNREFUSED.
            return Failure(QString::fromUtf8(std::strerror(errno)));
        }
        if (got < kPacketSize)
            continue; // not an NTP reply; keep waiting for one
        // The first byte packs leap in the top two bits and mode in the low three: 0x24 gives leap
        // 0 and mode 4.
        const int leap = reply[0] >> 6;
        const int mode = reply[0] & 7;
        const int stratum = reply[1];
        if (mode != 4 && mode != 5)
            continue;
        if (GetTimestamp(reply.data() + 24) != transmit)
            continue; // an answer to some other request
        // From here on the reply is known to answer this request, so a bad value ends the exchange
        // instead of waiting for another datagram.
        if (stratum == 0)
            return Failure(QStringLiteral("server refused the request (kiss-o'-death)"));
        if (leap == 3)
            return Failure(QStringLiteral("server clock is not synchronised"));
        const std::uint64_t received = GetTimestamp(reply.data() + 32);
        const std::uint64_t sent = GetTimestamp(reply.data() + 40);
        if (received == 0 || sent == 0)
            return Failure(QStringLiteral("server sent no time"));
        const double t2 = NtpTimestampToSeconds(received);
        const double t3 = NtpTimestampToSeconds(sent);
        TSntpResult result;
        result.Ok = true;
        result.OffsetSeconds = SntpClockOffset(t1, t2, t3, t4);
        result.RoundTripSeconds = SntpRoundTrip(t1, t2, t3, t4);
        return result;
    }
}

} // namespace tavrio
