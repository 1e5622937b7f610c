#pragma once

#include <vector>

#include <QString>

#include "common/date_time.h"

// The rules of the GIF panel: which pictures go into the animation and for how long.
// Pure functions.
namespace tavrio {

// "n/N" as the position label shows it gives the list index n - 1; any text without
// exactly two parts around one "/" gives -1.
int FrameLabelToIndex(const QString &label);

// The start frame must be older than the end frame: start within 1..count-1, end within
// 0..count-2 and end < start.
bool GifRangeValid(int startIndex, int endIndex, int count);

struct TGifFramePick {
    int Index = 0; // list index of the picture
    int DelayMs = 0;
};
// From the start index down to the end index (oldest to newest), each with the frame
// time and the last with the last-frame time. Empty for an invalid range.
std::vector<TGifFramePick> GifFrames(
    int startIndex, int endIndex, int count, int frameMs, int lastMs);

// The frame time buttons: minus lowers by 100 from 200..1000, plus raises by 100 from
// 100..900; outside those ranges the value stays.
int LowerFrameTime(int ms);
int RaiseFrameTime(int ms);
// The last-frame time buttons: minus from 200..4000, plus from 100..3900.
int LowerLastFrameTime(int ms);
int RaiseLastFrameTime(int ms);

// "<camera name>_yyyymmdd-hhnnss.gif" for the time of the newest picture.
QString DefaultGifFileName(const QString &cameraName, TDateTime newest);

} // namespace tavrio
