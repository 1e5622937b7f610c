// The GIF panel's rules: frame labels, the range, the frame times.

#include <gtest/gtest.h>

#include "common/date_time.h"
#include "volcano/volcano_gif_range.h"

namespace tavrio {
namespace {

// Labels count from 1 and indexes from 0, so "3/20" gives 2. Blanks around the number are
// tolerated; a label that is not exactly two parts with a number in front gives -1.
TEST(VolcanoGifRange, FrameLabels)
{
    const std::pair<const char *, int> cases[] = {{"3/20", 2}, {"1/20", 0}, {" 12 /20", 11},
        {"20/20", 19}, {"", -1}, {"3", -1}, {"3/20/1", -1}, {"x/20", -1}, {"/", -1}};
    for (const auto &[label, index] : cases)
        EXPECT_EQ(FrameLabelToIndex(QString::fromUtf8(label)), index) << label;
}

// Index 0 is the newest picture, so an animation runs from a higher start index down to a lower
// end index. From 2 to 0 the frames are 2, 1, 0, with the last one held for 2000 ms and the others
// shown for 300 ms.
TEST(VolcanoGifRange, StartMustBeOlderThanEnd)
{
    const std::vector<TGifFramePick> frames = GifFrames(2, 0, 20, 300, 2000);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].Index, 2);
    EXPECT_EQ(frames[1].Index, 1);
    EXPECT_EQ(frames[2].Index, 0);
    EXPECT_EQ(frames[0].DelayMs, 300);
    EXPECT_EQ(frames[1].DelayMs, 300);
    EXPECT_EQ(frames[2].DelayMs, 2000);

    struct Case {
        int start;
        int end;
        int count;
        bool valid;
    };
    const Case cases[] = {
        {19, 0, 20, true},
        {1, 0, 2, true},
        {0, 0, 20, false}, // start 1/20 is the newest: nothing after it
        {5, 5, 20, false}, // start = end
        {3, 7, 20, false}, // end older than start
        {20, 0, 20, false}, // past the list
        {5, -1, 20, false}, // no end label
        {-1, 0, 20, false}, // no start label
        {1, 0, 1, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GifRangeValid(c.start, c.end, c.count), c.valid) << c.start << ".." << c.end;
        // Both functions must agree: a range that is not valid yields no frames at all instead of
        // a shortened set.
        EXPECT_EQ(GifFrames(c.start, c.end, c.count, 300, 2000).empty(), !c.valid);
    }
}

// Each step is 100 ms and stops at its limit: 100 at the bottom, 1000 at the top for ordinary
// frames and 4000 for the last one. An ordinary frame time already above its limit, such as 1100,
// is left as it is.
TEST(VolcanoGifRange, FrameTimeSteps)
{
    struct Case {
        // A function pointer lets one table drive all four step functions.
        int (*step)(int);
        int from;
        int to;
    };
    const Case cases[] = {
        {LowerFrameTime, 300, 200},
        {LowerFrameTime, 200, 100},
        {LowerFrameTime, 100, 100},
        {LowerFrameTime, 1100, 1100},
        {RaiseFrameTime, 900, 1000},
        {RaiseFrameTime, 1000, 1000},
        {LowerLastFrameTime, 2500, 2400},
        {LowerLastFrameTime, 4000, 3900},
        {LowerLastFrameTime, 100, 100},
        {RaiseLastFrameTime, 3900, 4000},
        {RaiseLastFrameTime, 4000, 4000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.step(c.from), c.to) << c.from;
}

// The blank in the camera name stays; the time follows as date, hyphen, and time of day with
// seconds.
TEST(VolcanoGifRange, DefaultFileName)
{
    EXPECT_EQ(
        DefaultGifFileName(QStringLiteral("桜島 牛根"), EncodeDateTime(2026, 8, 21, 15, 10, 1)),
        QStringLiteral("桜島 牛根_20260821-151001.gif"));
}

} // namespace
} // namespace tavrio
