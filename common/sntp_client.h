#pragma once

#include <cstdint>
#include <functional>

#include <QString>

namespace tavrio {

// One SNTP exchange (RFC 4330) over UDP.
struct TSntpResult {
    bool Ok = false;
    double OffsetSeconds = 0.0; // server clock minus the system clock, both UTC
    double RoundTripSeconds = 0.0;
    QString Error; // why the exchange failed, when it did
};

// NTP time stamps are seconds since 1900-01-01 00:00 UTC; the system clock is read as
// UTC seconds since the same epoch.
double NtpTimestampToSeconds(std::uint64_t timestamp);
std::uint64_t SecondsToNtpTimestamp(double seconds);

// The clock offset of RFC 4330 from T1 (request sent, local), T2 (request received,
// server), T3 (reply sent, server) and T4 (reply received, local).
double SntpClockOffset(double t1, double t2, double t3, double t4);
double SntpRoundTrip(double t1, double t2, double t3, double t4);

// The system clock (SystemUtcNow) as NTP seconds; the client's side of the exchange.
double LocalClockNtpSeconds();

// Sends one client request to host:port and waits up to timeoutMs for a valid reply.
// `cancelled`, when given, is polled while waiting and ends the wait early.
// Blocking; any thread.
TSntpResult SntpExchange(
    const QString &host, int port, int timeoutMs, const std::function<bool()> &cancelled = {});

} // namespace tavrio
