#pragma once

namespace tavrio {

class TOptions;

// The quick settings of the basic settings page, as its controls hold them.
struct TQuickSettings {
    int DataSource = 1; // KyoshinBasic.DataSource: 0 NIED, 1 Yahoo (the only one served)
    int SpotSize = 0; // KyoshinBasic.SpotSize: 0 small, 1 medium, 2 large
    bool PWaveGradient = false; // EEW.PWaveFill and PWaveFillFocusOnOuter together
    bool SWaveGradient = false; // EEW.SWaveFill and SWaveFillFocusOnOuter together
    int Interval = 180; // JmaEqInfo.Interval, seconds
    int GetCount = 1; // JmaEqInfo.GetCount: 0 three days, 1 a week, 2 a month

    friend bool operator==(const TQuickSettings &, const TQuickSettings &) = default;
};

// The settings in force. The data source always reads as Yahoo: it is the one the
// program fetches from, and its control cannot be changed.
TQuickSettings LoadQuickSettings(TOptions &options);
// The defaults; the wave rows take the defaults of the "focus on outer" settings.
TQuickSettings DefaultQuickSettings(TOptions &options);

// Stores the quick settings: the values, the KyoshinBasic, EEW and JmaEqInfo sections
// into the ini file, and the three sections noted as applied for the monitor's next
// tick. The interval is kept inside 30..600. False when the file could not be written
// (logged by the settings); the values are in force either way.
bool ApplyQuickSettings(TOptions &options, const TQuickSettings &settings);

} // namespace tavrio
