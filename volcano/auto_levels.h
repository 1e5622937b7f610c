#pragma once

#include <array>
#include <cstdint>

#include <QImage>

namespace tavrio {

// Automatic level correction of a camera picture: the luma histogram of the picture
// without an 8-pixel border, the lowest and highest level used by more than 4 % of the
// fullest level, and those two stretched to 0 and 255. A range narrower than minRange is
// not stretched. Any thread.

// The table that maps each level; identity when the range is too narrow.
std::array<uint8_t, 256> AutoLevelTable(int low, int high, int minRange);
// The corrected copy, ARGB32 with the alpha as it was. A picture too small to leave
// anything inside the border (under 16 pixels either way), or a null one, comes back
// unchanged; so does one whose correction fails (logged as "VolCamUnit.DoAutoLevels").
QImage DoAutoLevels(const QImage &picture, int minRange);

} // namespace tavrio
