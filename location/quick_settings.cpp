/*
 * Moves the quick settings between the plain struct and three option sections. Load and Default
 * fill the struct, and Apply writes it back, saves the ini file and notes the sections as applied.
 */
#include "location/quick_settings.h"

#include <algorithm>

#include "settings/last_applied_options.h"
#include "settings/options.h"

namespace tavrio {

TQuickSettings LoadQuickSettings(TOptions &options)
{
    TQuickSettings s;
    s.DataSource = 1;
    s.SpotSize = options.KyoshinBasic().SpotSize();
    // True only when both settings are on; a fill without the focus on the outer edge reads as
    // false.
    s.PWaveGradient = options.EEW().PWaveFill() && options.EEW().PWaveFillFocusOnOuter();
    s.SWaveGradient = options.EEW().SWaveFill() && options.EEW().SWaveFillFocusOnOuter();
    s.Interval = options.JmaEqInfo().Interval();
    s.GetCount = options.JmaEqInfo().GetCount();
    return s;
}

TQuickSettings DefaultQuickSettings(TOptions &options)
{
    TQuickSettings s;
    s.DataSource = options.KyoshinBasic().DefaultDataSource();
    s.SpotSize = options.KyoshinBasic().DefaultSpotSize();
    s.PWaveGradient = options.EEW().DefaultPWaveFillFocusOnOuter();
    s.SWaveGradient = options.EEW().DefaultSWaveFillFocusOnOuter();
    s.Interval = options.JmaEqInfo().DefaultInterval();
    s.GetCount = options.JmaEqInfo().DefaultGetCount();
    return s;
}

bool ApplyQuickSettings(TOptions &options, const TQuickSettings &s)
{
    TOptionsKyoshinBasic &kyoshin = options.KyoshinBasic();
    TOptionsEEW &eew = options.EEW();
    TOptionsJmaEqInfo &jma = options.JmaEqInfo();
    kyoshin.SetDataSource(s.DataSource);
    kyoshin.SetSpotSize(s.SpotSize);
    // One flag drives both settings, so after this the pair is either both on or both off.
    eew.SetPWaveFill(s.PWaveGradient);
    eew.SetPWaveFillFocusOnOuter(s.PWaveGradient);
    eew.SetSWaveFill(s.SWaveGradient);
    eew.SetSWaveFillFocusOnOuter(s.SWaveGradient);
    // An interval of 10 is stored as 30, and 900 as 600.
    jma.SetInterval(std::clamp(s.Interval, 30, 600));
    jma.SetGetCount(s.GetCount);
    // The casts give the list one element type; three different pointer types would not deduce.
    // All sections are written before the single SaveIni.
    for (TOptionsItemList *section : {static_cast<TOptionsItemList *>(&kyoshin),
             static_cast<TOptionsItemList *>(&eew), static_cast<TOptionsItemList *>(&jma)})
        section->WriteIni();
    const bool saved = options.SaveIni(QStringLiteral("TBasicOptionsForm.Apply"));
    // Runs whether or not the save succeeded, since the new values are already set.
    for (TOptionsItemList *section : {static_cast<TOptionsItemList *>(&kyoshin),
             static_cast<TOptionsItemList *>(&eew), static_cast<TOptionsItemList *>(&jma)})
        NoteAppliedSection(section->SectionName());
    return saved;
}

} // namespace tavrio
