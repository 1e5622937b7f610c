#pragma once

#include <atomic>

#include <QString>

// Program-wide state shared by every subsystem. Flags that threads read are atomics;
// the folder texts are set once at start-up (before any thread starts) and only read
// afterwards.
//
// Every global of the program, where it is declared, who writes it and on which thread.
// Anything else a part needs is handed to it (the monitor gets its home, base map and
// queues from the window).
//
// Declared here:
// - AppFolder, PicturesFolder, AppVersion: main window at start-up, before any thread.
// - AppClosing: main window (UI) when closing; every loop reads it.
// - FormVisible, WindowShown: main window (UI) on window state changes; fetch threads read.
// - IsDebugMode, PageLocked, FormScale: main window (UI) from the settings.
// - JmaListInSubPanel: main window (UI); the monitor reads it.
// - MonitorRunning: monitor Start and the drawer switch (UI); the scheduler reads it.
// - TimeOffset, NTPSynced, NTPLastSyncTime: the clock thread (TNTPClient); any thread reads.
//
// Declared beside their owners:
// - Options (settings/options.h): created by the main window; values readable anywhere.
// - LastAppliedOptions and the noted sections (settings/last_applied_options.h): set by
//   the settings pages (NoteAppliedSection for several at once),
//   cleared by the monitor tick (UI).
// - CurrentLocation (common/records.h): main window (UI) from the settings; the JMA list
//   reads it.
// - CachedAccessDelay (monitor/request_thread.h): monitor (UI); the scheduler reads it.
// - NewSiteConfigFound, NewSiteConfigHandled (monitor/realtime_decoder.h): fetch threads
//   set the first, the monitor tick (UI) the second.
// - ActiveSiteTables (monitor/realtime_decoder.h): the monitor publishes its tables before
//   its fetch threads start and withdraws them after they are joined.
// - EEWMode, MapPosIndex, MapRect (monitor/map_positions.h): monitor tick and the position
//   menu (UI).
// - JapanMapBitmap, ShindoMapBitmap, WorldMapBitmap (maps/map_layer.h): the window's map
//   layer (UI).
// - TrainingQueue (training/training_queue.h): the queue of a training console made
//   without one (tests and tools).
// - SojihyoList (training/training_data.h): loaded by the training console (UI).
namespace tavrio {

inline QString AppFolder; // the program folder, no trailing separator
inline QString PicturesFolder; // AppFolder + "/Pictures"
inline QString AppVersion; // "1.0.0.1"

inline std::atomic<bool> AppClosing{false};
inline std::atomic<bool> FormVisible{true};
inline std::atomic<bool> WindowShown{false};
inline std::atomic<bool> IsDebugMode{false};
inline std::atomic<bool> PageLocked{false};
inline std::atomic<bool> JmaListInSubPanel{true};
inline std::atomic<bool> MonitorRunning{true};
inline std::atomic<double> FormScale{1.0};

// Clock correction measured by SNTP, in days; written by the clock thread only.
inline std::atomic<double> TimeOffset{0.0};
inline std::atomic<bool> NTPSynced{false};
// Corrected time (JST) of the last successful SNTP exchange; 0 before the first one.
inline std::atomic<double> NTPLastSyncTime{0.0};

} // namespace tavrio
