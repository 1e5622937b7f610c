#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "common/date_time.h"
#include "common/records.h"

// How long EEW mode outlasts the feed's reports. UI thread (the monitor's tick).
namespace tavrio {

class TOptions;

// The EEW section's mode-end times, in seconds.
struct TEEWHoldSettings {
    int AfterEachReport = 60;
    int AfterLastReport = 30;
    int AfterSWaveReached = 30;
};

TEEWHoldSettings EEWHoldSettingsFromOptions(TOptions *options);

// Once the feed stops carrying the warnings, EEW mode keeps showing the last reports
// (their fronts growing with time) until the earliest deadline that applies:
// - the last frame that carried reports + AfterEachReport;
// - when the top event's final report or its cancellation was first seen +
//   AfterLastReport;
// - the S wave's arrival at home for the top report + AfterSWaveReached.
// The first two count either way, so a clock set back does not hold the mode for hours.
class TEEWModeHold final {
public:
    // A frame carried `reports` (display order, the top report first). `sArrival`: when the
    // top report's S wave reaches home, 0 when unknown.
    void Seen(
        const std::vector<std::unique_ptr<TEEWRec>> &reports, TDateTime sArrival, TDateTime now);
    // Whether EEW mode ends at `now`, the feed carrying no report.
    bool Expired(TDateTime now, const TEEWHoldSettings &settings) const;
    // Whether one of `reports` belongs to an event being held: the warning goes on rather
    // than a new one starting.
    bool Continues(const std::vector<std::unique_ptr<TEEWRec>> &reports) const;
    // Copies of the last reports, none of them new, the fronts grown to `now` along the
    // travel-time table (never shrunk).
    std::vector<std::unique_ptr<TEEWRec>> HeldReports(TDateTime now) const;
    TDateTime LastSeen() const { return m_lastSeen; }
    void Clear();

private:
    std::vector<TEEWRec> m_reports;
    TDateTime m_lastSeen = 0.0;
    QString m_topID;
    TDateTime m_finalSeen = 0.0;
    TDateTime m_sArrival = 0.0;
};

} // namespace tavrio
