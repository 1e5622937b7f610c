#include "common/travel_time.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include <QFile>
#include <QString>
#include <QtEndian>

#include "common/log.h"

namespace tavrio {

namespace {

constexpr int kSojihyoRowBytes = 33 * 4;
constexpr int kDepthColumns = 16;
constexpr int kDeepestColumnKm = 10 * (kDepthColumns - 1);

// The start row of the interpolation in one column: the first row whose time is at or
// after `seconds`, kept where three rows follow it.
int StartRow(const TSojihyoList &list, bool sWave, int column, float seconds)
{
    int found = -1;
    for (int row = 0; row < static_cast<int>(list.size()); ++row) {
        const float t = sWave ? list[row].S[column] : list[row].P[column];
        if (t >= seconds) {
            found = row;
            break;
        }
    }
    return std::clamp(found, 0, static_cast<int>(list.size()) - 3);
}

// Quadratic Lagrange interpolation of distance over time through rows b .. b + 2,
// rounded to single precision after every factor and every term as the table's users
// have always computed it (the result of an extrapolation depends on it).
float Interpolate(const TSojihyoList &list, bool sWave, int column, int b, float seconds)
{
    auto time = [&](int i) { return sWave ? list[b + i].S[column] : list[b + i].P[column]; };
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float term = static_cast<float>(list[b + i].Distance);
        for (int j = 0; j < 3; ++j) {
            if (j == i)
                continue;
            const double span = static_cast<double>(time(i)) - time(j);
            if (span == 0.0)
                throw std::runtime_error("two rows with the same travel time");
            term = static_cast<float>(term * ((static_cast<double>(seconds) - time(j)) / span));
        }
        sum = static_cast<float>(static_cast<double>(sum) + term);
    }
    return sum;
}

// Runs every second for the countdown, so it neither allocates nor logs.
std::optional<double> TravelSeconds(
    const TSojihyoList &list, bool sWave, double distanceKm, int depthKm)
{
    if (list.size() < 2 || !std::isfinite(distanceKm) || distanceKm < 0.0)
        return std::nullopt;
    const int column = std::clamp(depthKm, 0, kDeepestColumnKm) / 10;
    // The segment that holds the distance: the last row at or below it, kept where a
    // row follows, so distances past the table extend its last segment.
    const auto above = std::upper_bound(list.begin(), list.end(), distanceKm,
        [](double d, const TSojihyoRow &row) { return d < row.Distance; });
    const auto first = std::clamp<std::ptrdiff_t>(
        above - list.begin() - 1, 0, static_cast<std::ptrdiff_t>(list.size()) - 2);
    const TSojihyoRow &a = list[static_cast<size_t>(first)];
    const TSojihyoRow &b = list[static_cast<size_t>(first) + 1];
    const double span = static_cast<double>(b.Distance) - a.Distance;
    if (span <= 0.0)
        return std::nullopt;
    const double ta = sWave ? a.S[column] : a.P[column];
    const double tb = sWave ? b.S[column] : b.P[column];
    return ta + (distanceKm - a.Distance) * (tb - ta) / span;
}

} // namespace

TSojihyoList ReadSojihyo(const QByteArray &bytes)
{
    TSojihyoList rows;
    try {
        rows.reserve(static_cast<size_t>(bytes.size() / kSojihyoRowBytes));
        for (qsizetype at = 0; at < bytes.size(); at += kSojihyoRowBytes) {
            if (bytes.size() - at < kSojihyoRowBytes)
                throw std::runtime_error("the table ends inside a row");
            const char *row = bytes.constData() + at;
            auto value = [row](int k) { return qFromLittleEndian<qint32>(row + 4 * k); };
            TSojihyoRow r;
            for (int k = 0; k < kDepthColumns; ++k) {
                r.P[k] = static_cast<float>(value(k) / 1000.0);
                r.S[k] = static_cast<float>(value(kDepthColumns + k) / 1000.0);
            }
            r.Distance = value(2 * kDepthColumns);
            rows.push_back(r);
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TTrainingForm.LoadSojihyo"), QString::fromUtf8(e.what()));
    }
    return rows;
}

const TSojihyoList &BuiltInTravelTimes()
{
    static const TSojihyoList table = [] {
        QFile file(QStringLiteral(":/SOJIHYODATA"));
        if (!file.open(QIODevice::ReadOnly)) {
            AddErrorLog(
                QStringLiteral("BuiltInTravelTimes"), QStringLiteral("SOJIHYODATA is missing"));
            return TSojihyoList{};
        }
        return ReadSojihyo(file.readAll());
    }();
    return table;
}

bool EEWSecToDistance(
    const TSojihyoList *list, float seconds, int depth, float &PDistance, float &SDistance)
{
    PDistance = 0.0f;
    SDistance = 0.0f;
    try {
        if (!list || list->size() < 3 || depth < 0 || depth > 150)
            return false;
        const int column = depth / 10;
        PDistance
            = Interpolate(*list, false, column, StartRow(*list, false, column, seconds), seconds);
        SDistance
            = Interpolate(*list, true, column, StartRow(*list, true, column, seconds), seconds);
        return PDistance > 0.0f && SDistance > 0.0f;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("EEWSecToDistance"), QString::fromUtf8(e.what()));
        return false;
    }
}

std::optional<double> SWaveTravelSeconds(const TSojihyoList &list, double distanceKm, int depthKm)
{
    return TravelSeconds(list, true, distanceKm, depthKm);
}

std::optional<double> PWaveTravelSeconds(const TSojihyoList &list, double distanceKm, int depthKm)
{
    return TravelSeconds(list, false, distanceKm, depthKm);
}

} // namespace tavrio
