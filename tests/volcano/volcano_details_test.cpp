// The open camera's pictures as the details page counts and shows them.

#include <gtest/gtest.h>

#include <QBuffer>

#include "common/date_time.h"
#include "test_support.h"
#include "volcano/volcano_details.h"

namespace tavrio {
namespace {

// Builds a picture as it looks after a download, the given number of minutes before 15:10. With an
// empty size only the time and the address are filled in, and the caller may put its own bytes
// into the stream.
TImageRec Picture(int minutesBack, QSize size)
{
    TImageRec rec;
    rec.DateTime = IncSecond(EncodeDateTime(2026, 8, 21, 15, 10), -60.0 * minutesBack);
    rec.URL = QStringLiteral("http://127.0.0.1/camera/1/%1.jpg").arg(minutesBack);
    if (size.isEmpty())
        return rec;
    rec.Bitmap = QImage(size, QImage::Format_RGB32);
    rec.Bitmap.fill(qRgb(100, 110, 120));
    QBuffer buffer(&rec.Stream);
    buffer.open(QIODevice::WriteOnly);
    rec.Bitmap.save(&buffer, "PNG");
    // A picture of one colour packs into very few bytes and could be left out as too small. Bytes
    // behind the end of a PNG do not disturb its decoding.
    rec.Stream.append(QByteArray(400, '\0')); // at least an error page's size
    return rec;
}

TEST(VolcanoDetails, LeftOutPicturesAreNotCounted)
{
    test::TScopedAppFolder folder;
    TVolCamDetailsResult result;
    result.Camera.Name = QStringLiteral("桜島 牛根");
    result.Pictures.push_back(Picture(0, QSize(640, 480)));
    TImageRec small = Picture(10, QSize());
    small.Stream = "<html>404</html>";
    result.Pictures.push_back(small);
    result.Pictures.push_back(Picture(20, QSize(360, 480))); // portrait: kept, not shown
    TImageRec broken = Picture(30, QSize());
    // Large enough to get past the size check, so it is left out only when decoding fails.
    broken.Stream = QByteArray(2048, 'x');
    result.Pictures.push_back(broken);
    result.Pictures.push_back(Picture(40, QSize())); // nothing came
    result.Pictures.push_back(Picture(50, QSize(96, 72))); // narrow: kept, not shown
    result.Pictures.push_back(Picture(60, QSize(640, 480)));
    // Numbers the pictures 0 to 6 as they come from the page. After Take the four that stay must
    // be numbered 0 to 3 without gaps.
    for (size_t i = 0; i < result.Pictures.size(); ++i)
        result.Pictures[i].Index = static_cast<int>(i);

    TVolCamDetails details;
    details.Take(result);
    ASSERT_EQ(details.Count(), 4);
    // The two are the 16 bytes of the error page and the picture for which no bytes came at all.
    EXPECT_EQ(details.DroppedSmall(), 2);
    EXPECT_EQ(details.DroppedUndecodable(), 1);
    EXPECT_EQ(details.Camera().Name, QStringLiteral("桜島 牛根"));
    for (int i = 0; i < details.Count(); ++i)
        EXPECT_EQ(details.Picture(i)->Index, i);
    // The oldest of the four is 4/4, not 7/4.
    EXPECT_EQ(details.PositionText(3), QStringLiteral("4/4"));
    EXPECT_EQ(details.PositionText(0), QStringLiteral("1/4"));
    // The picture taken 60 minutes before 15:10 has moved from place 6 to place 3 and keeps its
    // own time.
    EXPECT_EQ(details.TimeText(3), QStringLiteral("[14:10:00]"));
    EXPECT_EQ(details.LastDetailsDateTime(), EncodeDateTime(2026, 8, 21, 15, 10));
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("TVolCamForm.UpdateDetailsTab")));
    EXPECT_TRUE(test::ErrorLogText().contains(broken.URL));

    EXPECT_FALSE(details.PictureToShow(0, false, 32).isNull());
    EXPECT_TRUE(details.PictureToShow(1, false, 32).isNull()); // portrait
    EXPECT_TRUE(details.PictureToShow(2, true, 32).isNull()); // narrow
    EXPECT_TRUE(details.PictureToShow(4, false, 32).isNull()); // no such picture
    // The strip runs oldest to newest.
    EXPECT_EQ(details.BoxOfIndex(0), 3);
    // Both directions are the same mirroring, count - 1 - i: with four pictures, 0 becomes 3 and 3
    // becomes 0.
    EXPECT_EQ(details.IndexOfBox(0), 3);
}

TEST(VolcanoDetails, CorrectionIsMadeOnceAndKept)
{
    TVolCamDetailsResult result;
    TImageRec rec = Picture(0, QSize(128, 96));
    // Levels 100..180 inside the border: stretched to the full range.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            // The sum of x and y runs through all 81 remainders, giving levels 100 to 180. The
            // corner pixel has the lowest, 100, which the correction has to bring down to 0.
            const int v = 100 + (x + y) % 81;
            rec.Bitmap.setPixel(x, y, qRgb(v, v, v));
        }
    result.Pictures.push_back(rec);
    TVolCamDetails details;
    details.Take(result);
    const QImage corrected = details.PictureToShow(0, true, 32);
    ASSERT_FALSE(corrected.isNull());
    EXPECT_EQ(qRed(corrected.pixel(0, 0)), 0);
    EXPECT_EQ(details.Picture(0)->Corrected.cacheKey(), corrected.cacheKey());
    // Equal cache keys mean the very same image data: the second request returns the kept result
    // instead of computing it anew.
    EXPECT_EQ(details.PictureToShow(0, true, 32).cacheKey(), corrected.cacheKey());
    // The correction goes into a picture of its own, so the plain one can still be shown with its
    // old level of 100.
    EXPECT_EQ(qRed(details.PictureToShow(0, false, 32).pixel(0, 0)), 100);
}

} // namespace
} // namespace tavrio
