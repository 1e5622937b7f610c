/*
 * Works out the pictures and delays of an animation from list indexes that count from the newest
 * picture, and holds the limits of the time buttons and the default file name.
 */
#include "volcano/volcano_gif_range.h"

#include "common/helpers.h"

namespace tavrio {

int FrameLabelToIndex(const QString &label)
{
    const QStringList parts = label.split(u'/');
    if (parts.size() != 2)
        return -1;
    bool ok = false;
    const int n = parts[0].trimmed().toInt(&ok);
    if (!ok)
        return -1;
    // "3/20" gives 2. The total after the slash is not compared, so the range check must catch a
    // number that is too large.
    return n - 1;
}

bool GifRangeValid(int startIndex, int endIndex, int count)
{
    // Needs at least two pictures: with `count` 1 the start range 1..0 is empty.
    return IsInRange(startIndex, 1, count - 1) && IsInRange(endIndex, 0, count - 2)
        && endIndex < startIndex;
}

std::vector<TGifFramePick> GifFrames(
    int startIndex, int endIndex, int count, int frameMs, int lastMs)
{
    std::vector<TGifFramePick> frames;
    if (!GifRangeValid(startIndex, endIndex, count))
        return frames;
    // Start 3 and end 1 with 300 and 2000 ms give 3 (300), 2 (300), 1 (2000).
    for (int i = startIndex; i >= endIndex; --i)
        frames.push_back({i, i == endIndex ? lastMs : frameMs});
    return frames;
}

int LowerFrameTime(int ms)
{
    return IsInRange(ms, 200, 1000) ? ms - 100 : ms;
}

int RaiseFrameTime(int ms)
{
    return IsInRange(ms, 100, 900) ? ms + 100 : ms;
}

int LowerLastFrameTime(int ms)
{
    return IsInRange(ms, 200, 4000) ? ms - 100 : ms;
}

int RaiseLastFrameTime(int ms)
{
    return IsInRange(ms, 100, 3900) ? ms + 100 : ms;
}

QString DefaultGifFileName(const QString &cameraName, TDateTime newest)
{
    return cameraName + u'_' + FormatDateTime(u"yyyymmdd-hhnnss", newest) + QStringLiteral(".gif");
}

} // namespace tavrio
