// Synthesises the program's alert sounds: make_chimes <output folder>
//   warning.wav  a new warning: a two-tone chime, four strikes falling and rising,
//                about 1.5 s;
//   arrival.wav  the S wave has reached home: three low buzzing pulses, about 1 s;
//   tick.wav     one second of the countdown: a short high click, about 60 ms.
// 16-bit PCM, mono, 44.1 kHz. Pure arithmetic from fixed constants, so a rerun writes the
// same bytes. Peaks stay at about -3 dBFS, every sound starts and ends at silence (no
// click at either end), and none is clipped.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tool_support.h"

using namespace tavrio::tools;

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeak = 0.7; // of full scale: about -3 dBFS

using Samples = std::vector<double>;

Samples Silence(double seconds)
{
    return Samples(static_cast<size_t>(std::lround(seconds * kRate)), 0.0);
}

// A struck bell-like note at `start` seconds: a few partials (the slightly stretched
// upper ones give the metallic colour), a 4 ms attack and an exponential decay.
void AddBell(Samples &out, double start, double frequency, double decay, double length)
{
    struct Partial {
        double Ratio, Level, DecayFactor;
    };
    static constexpr Partial kPartials[]
        = {{1.0, 1.0, 1.0}, {2.0, 0.35, 1.6}, {3.01, 0.18, 2.2}, {4.2, 0.08, 3.0}};
    const auto first = static_cast<size_t>(std::lround(start * kRate));
    const auto count = static_cast<size_t>(std::lround(length * kRate));
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::min(1.0, t / 0.004);
        double value = 0;
        for (const Partial &p : kPartials)
            value += p.Level * std::exp(-t * decay * p.DecayFactor)
                * std::sin(2 * kPi * frequency * p.Ratio * t);
        out[first + i] += attack * value;
    }
}

// A buzzing pulse: odd harmonics of `frequency` (a rounded square wave) with a flat
// envelope and 10 ms edges.
void AddPulse(Samples &out, double start, double frequency, double length)
{
    const auto first = static_cast<size_t>(std::lround(start * kRate));
    const auto count = static_cast<size_t>(std::lround(length * kRate));
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double edge = std::min({1.0, t / 0.01, (length - t) / 0.01});
        double value = 0;
        for (int h = 1; h <= 9; h += 2)
            value += std::sin(2 * kPi * frequency * h * t) / h;
        out[first + i] += std::max(0.0, edge) * value;
    }
}

// Scales to kPeak and fades the last `fadeOut` seconds to zero.
void Finish(Samples &samples, double fadeOut)
{
    double peak = 0;
    for (double v : samples)
        peak = std::max(peak, std::abs(v));
    if (peak <= 0)
        throw ToolError("a silent sound");
    const auto fade = static_cast<size_t>(std::lround(fadeOut * kRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        double gain = kPeak / peak;
        const size_t fromEnd = samples.size() - 1 - i;
        if (fromEnd < fade)
            gain *= static_cast<double>(fromEnd) / static_cast<double>(fade);
        samples[i] *= gain;
    }
}

QByteArray Wav(const Samples &samples)
{
    const auto dataBytes = static_cast<quint32>(samples.size() * 2);
    QByteArray out;
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF", 4);
    u32(36 + dataBytes);
    out.append("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kRate);
    u32(kRate * 2); // bytes per second
    u16(2); // block size
    u16(16);
    out.append("data", 4);
    u32(dataBytes);
    for (double v : samples) {
        const long s = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        u16(static_cast<quint16>(static_cast<qint16>(s)));
    }
    return out;
}

// Four strikes alternating between two tones a major third apart (B5, G5), each ringing
// into the next; the last one rings out to 1.5 s.
Samples WarningChime()
{
    Samples s = Silence(1.5);
    const double high = 987.77, low = 783.99;
    for (int i = 0; i < 4; ++i)
        AddBell(s, i * 0.3, i % 2 == 0 ? high : low, 4.0, 1.5);
    Finish(s, 0.15);
    return s;
}

// Three pulses of a low buzz (A4 with its odd harmonics), 180 ms on and 140 ms off: a
// different colour and rhythm from the chime, so the two are never confused.
Samples ArrivalSound()
{
    Samples s = Silence(1.0);
    for (int i = 0; i < 3; ++i)
        AddPulse(s, 0.02 + i * 0.32, 440.0, 0.18);
    Finish(s, 0.02);
    return s;
}

// A high click: 1.8 kHz with a fast decay, 60 ms.
Samples Tick()
{
    Samples s = Silence(0.06);
    AddBell(s, 0.0, 1800.0, 60.0, 0.06);
    Finish(s, 0.01);
    return s;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_chimes <output folder>\n");
        return 2;
    }
    try {
        const QDir out(QString::fromLocal8Bit(argv[1]));
        if (!out.exists() && !QDir().mkpath(out.path()))
            throw ToolError("cannot create " + out.path().toStdString());
        WriteAll(out.filePath(QStringLiteral("warning.wav")), Wav(WarningChime()));
        WriteAll(out.filePath(QStringLiteral("arrival.wav")), Wav(ArrivalSound()));
        WriteAll(out.filePath(QStringLiteral("tick.wav")), Wav(Tick()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_chimes: %s\n", e.what());
        return 1;
    }
    return 0;
}
