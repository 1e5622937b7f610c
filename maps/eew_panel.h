#pragma once

#include <array>

#include <QString>
#include <QStringList>

#include "common/date_time.h"
#include "common/records.h"

namespace tavrio {

// The InfoPanel colours the EEW panel uses (ARGB).
struct TEEWPanelColors {
    quint32 BackColorNormal = 0xFFE0E0E0;
    quint32 BackColorEEW = 0xFFFFA500;
    quint32 BackColorAlert = 0xFFFF0000;
    std::array<quint32, 8> Magnitude = {0xFFC3C3C3, 0xFF525252, 0xFF0000FF, 0xFF008B3C, 0xFFFFA500,
        0xFFF3670A, 0xFFFF0000, 0xFFBA00FF};
    quint32 YuyoLongerThan120 = 0xFF000000;
    quint32 YuyoLongerThan10 = 0xFF006400;
    quint32 YuyoShorterThan9 = 0xFFFF0000;
    quint32 YuyoReached = 0xFF0000FF;
};

inline constexpr quint32 kEEWPanelGrey = 0xFF808080;
inline constexpr quint32 kEEWPanelBlack = 0xFF000000;
inline constexpr quint32 kEEWPanelWhite = 0xFFFFFFFF;

// Everything the EEW panel shows, computed from the user's site and the top report. The
// form copies it into its controls. Boxes: 1 magnitude, 2 maximum intensity, 3 seconds
// left, 4 the user's realtime intensity (always enabled), 5 estimated intensity.
struct TEEWPanelState {
    quint32 TitleColor = 0xFFE0E0E0;
    QString TitleText; // Label8
    quint32 TitleTextColor = kEEWPanelBlack; // Label8
    bool ReportLineChanged = false; // Label9 text is replaced (a report is present)
    QString ReportLine; // Label9
    quint32 ReportLineColor = kEEWPanelBlack;
    bool CaptionsEnabled = false; // the black caption boxes

    bool MagnitudeEnabled = false;
    QString MagnitudeText;
    quint32 MagnitudeColor = kEEWPanelBlack;

    bool MaxShindoEnabled = false;
    int MaxShindoIcon = 0;

    bool CountdownEnabled = false;
    QString CountdownText;
    quint32 CountdownColor = kEEWPanelBlack;

    int SiteIcon = 0;
    QString SiteHint;

    bool EstShindoEnabled = false;
    int EstShindoIcon = 0;
    // Box 5 is enabled only by a report with an estimate; without one it keeps its
    // earlier enabled state and only its icon goes to 0.
    bool EstShindoEnabledChanged = false;
};

// The colour of a magnitude: Magnitude0..7 by the rounded value, limited to 0..7.
quint32 MagnitudeColor(const TEEWPanelColors &colors, float magnitude);

// The panel for site `site` (may be null) and report `report` (may be null) at `now`.
TEEWPanelState EEWPanelStateFor(
    const TEEWPanelColors &colors, const TSiteRec *site, const TEEWRec *report, TDateTime now);

// The four columns of a report's list row: "報", "発報時", "震源", "規模".
QStringList EEWReportRow(const TEEWRec &report);
QStringList EEWReportHeaders();
// Samples that size the columns.
QStringList EEWReportColumnSamples();

} // namespace tavrio
