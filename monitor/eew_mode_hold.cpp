/*
 * Remembers the last reports the feed carried and decides how long they stay on show after the
 * feed goes quiet. Seen stores copies of a frame's reports along with the times the deadlines
 * count from. Expired checks those deadlines, HeldReports hands out copies with their wave fronts
 * moved on, and Continues tells whether returning reports belong to a held event.
 */
#include "monitor/eew_mode_hold.h"

#include <cstdlib>

#include "common/geodesy.h"
#include "common/travel_time.h"
#include "settings/options.h"

namespace tavrio {

namespace {

bool PastBy(TDateTime from, TDateTime now, int seconds)
{
    return std::llabs(MilliSecondsBetween(from, now)) >= qint64{seconds} * 1000;
}

void GrowFronts(TEEWRec &report, TDateTime now)
{
    if (report.IsCancel || report.OriginTime <= 0.0)
        return;
    const double seconds = MilliSecondsBetween(report.OriginTime, now) / 1000.0;
    float p = 0.0f;
    float s = 0.0f;
    if (seconds <= 0.0
        || !EEWSecToDistance(
            &BuiltInTravelTimes(), static_cast<float>(seconds), report.DepthInt, p, s))
        return;
    // The radius in km and the one in map pixels change together, and only upwards, so a table
    // value below the report's own radius cannot make the front jump back.
    if (p > report.PWaveRadius) {
        report.PWaveRadius = p;
        report.PWaveRadiusInMap = static_cast<float>(KmToMapPixels(report.Epicenter, p));
    }
    if (s > report.SWaveRadius) {
        report.SWaveRadius = s;
        report.SWaveRadiusInMap = static_cast<float>(KmToMapPixels(report.Epicenter, s));
    }
}

} // namespace

TEEWHoldSettings EEWHoldSettingsFromOptions(TOptions *options)
{
    TEEWHoldSettings s;
    if (!options)
        return s;
    auto &eew = options->EEW();
    s.AfterEachReport = eew.AfterEachReport();
    s.AfterLastReport = eew.AfterLastReport();
    s.AfterSWaveReached = eew.AfterSWaveReached();
    return s;
}

void TEEWModeHold::Seen(
    const std::vector<std::unique_ptr<TEEWRec>> &reports, TDateTime sArrival, TDateTime now)
{
    if (reports.empty() || !reports.front())
        return;
    m_reports.clear();
    for (const auto &report : reports)
        if (report)
            m_reports.push_back(*report);
    m_lastSeen = now;
    const TEEWRec &top = *reports.front();
    // A different top event starts its own final-report deadline; the time noted for the previous
    // event must not end the new one early.
    if (top.ReportID != m_topID) {
        m_topID = top.ReportID;
        m_finalSeen = 0.0;
    }
    // Only the first sighting counts. Later frames repeating the same final report would otherwise
    // keep pushing the deadline back.
    if ((top.IsFinal || top.IsCancel) && m_finalSeen <= 0.0)
        m_finalSeen = now;
    m_sArrival = top.IsCancel ? 0.0 : sArrival;
}

bool TEEWModeHold::Expired(TDateTime now, const TEEWHoldSettings &settings) const
{
    if (m_lastSeen <= 0.0 || PastBy(m_lastSeen, now, settings.AfterEachReport))
        return true;
    if (m_finalSeen > 0.0 && PastBy(m_finalSeen, now, settings.AfterLastReport))
        return true;
    // The sign is kept here, unlike in PastBy: an arrival still ahead gives a negative difference
    // and must not end the mode.
    return m_sArrival > 0.0
        && MilliSecondsBetween(m_sArrival, now) >= qint64{settings.AfterSWaveReached} * 1000;
}

bool TEEWModeHold::Continues(const std::vector<std::unique_ptr<TEEWRec>> &reports) const
{
    for (const auto &report : reports)
        for (const TEEWRec &held : m_reports)
            if (report && report->ReportID == held.ReportID)
                return true;
    return false;
}

std::vector<std::unique_ptr<TEEWRec>> TEEWModeHold::HeldReports(TDateTime now) const
{
    std::vector<std::unique_ptr<TEEWRec>> copies;
    for (const TEEWRec &held : m_reports) {
        auto copy = std::make_unique<TEEWRec>(held);
        // Code that acts on new reports, as the alert rules do, must not take a held copy for a
        // fresh one.
        copy->IsNewReport = false;
        GrowFronts(*copy, now);
        copies.push_back(std::move(copy));
    }
    return copies;
}

void TEEWModeHold::Clear()
{
    *this = TEEWModeHold{};
}

} // namespace tavrio
