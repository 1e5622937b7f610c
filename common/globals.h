#pragma once

#include <atomic>

#include <QString>

// Program-wide state shared by every subsystem. Flags that threads read are atomics;
// the folder texts are set once at start-up (before any thread starts) and only read
// afterwards.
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
