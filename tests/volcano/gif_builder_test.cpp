// The animated GIF builder: its files read back by Qt's GIF reader and by giflib, the
// difference frames, the loop block, comments, and what is (not) written to disk.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "gif_test_pictures.h"
#include "test_support.h"
#include "volcano/gif_builder.h"

namespace tavrio {
namespace {

// Both sizes are even, so the half-size and double-size pictures below keep the same proportions.
constexpr int kWidth = 80;
constexpr int kHeight = 60;
// GIF pictures carry at most 256 colours; the test pictures have few enough that every
// channel comes back this close.
constexpr int kTolerance = 8;

// What Qt's reader reports about a file, with one delay for each frame it could read.
struct TQtReading {
    int ImageCount = 0;
    int LoopCount = 0;
    std::vector<int> DelaysMs;
    std::vector<QImage> Frames;
};

// Reads all frames through a memory buffer, which must be open before the reader uses it and must
// outlive it.
TQtReading ReadWithQt(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    TQtReading reading;
    reading.ImageCount = reader.imageCount();
    reading.LoopCount = reader.loopCount();
    // read() returns a null image at the end of the file or on an error, so the caller compares
    // the number of frames to notice a file that breaks off. The delay is asked for after each
    // frame has been read.
    for (;;) {
        QImage frame = reader.read();
        if (frame.isNull())
            break;
        reading.Frames.push_back(frame);
        reading.DelaysMs.push_back(reader.nextImageDelay());
    }
    return reading;
}

// The input of one animation and what both readers should find in it. The three vectors of
// expectations run parallel to the frames.
struct TGifCase {
    const char *Name;
    std::vector<TGifFrame> Frames;
    TGifOptions Options;
    std::vector<int> DelaysMs; // as read back
    std::optional<int> LoopCount; // none: no NETSCAPE2.0 block
    // Per frame: all of its own pixels transparent (only the difference to the frame
    // before, and there was none).
    std::vector<bool> FullyTransparent;
    // Per frame: the picture a viewer should show.
    std::vector<QImage> Expected;
};

std::vector<TGifCase> GifCases()
{
    const QImage a = test::GifTestPicture(kWidth, kHeight, 0);
    const QImage b = test::GifTestPicture(kWidth, kHeight, 1);
    const QImage c = test::GifTestPicture(kWidth, kHeight, 2);
    const QImage big = test::GifTestPicture(2 * kWidth, 2 * kHeight, 3);
    // The last frame of the scaling case repeats this picture. It becomes wholly transparent only
    // if the builder's own scaling gives exactly the same pixels.
    const QImage bigScaled
        = big.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::vector<TGifCase> cases;
    // GIF stores delays in hundredths of a second, so 105 ms is cut to 10 units and comes back as
    // 100 ms.
    cases.push_back({"LoopOnWithComment", {{a, 300}, {b, 105}, {c, 2000}},
        {QStringLiteral("by Tavrio"), 99, true}, {300, 100, 2000}, 99, {false, false, false},
        {a, b, c}});
    // A loop count of 0 means no loop block at all, which is why the expected count is nullopt and
    // not 0.
    cases.push_back({"LoopOffLeavesTheBlockOut", {{a, 300}, {b, 300}, {c, 2000}},
        {QString(), 0, true}, {300, 300, 2000}, std::nullopt, {false, false, false}, {a, b, c}});
    // The second and third frames do not differ from the one before, so nothing of them remains
    // but transparent pixels; viewers still show the first picture.
    cases.push_back({"IdenticalFramesBecomeTransparent", {{a, 300}, {a, 300}, {a, 2000}},
        {QStringLiteral("by Tavrio"), 99, true}, {300, 300, 2000}, 99, {false, true, true},
        {a, a, a}});
    // With the last option off, the repeated frame is stored with all its pixels.
    cases.push_back({"WithoutOptimisationEveryFrameIsWhole", {{a, 300}, {a, 300}, {b, 300}},
        {QString(), 99, false}, {300, 300, 300}, 99, {false, false, false}, {a, a, b}});
    // The first frame fixes the screen size. The double-size second frame is scaled down to it,
    // and the difference for the third is taken against the scaled picture.
    cases.push_back({"LargerFrameIsScaledToTheFirst", {{a, 500}, {big, 500}, {bigScaled, 500}},
        {QString(), 99, true}, {500, 500, 500}, 99, {false, false, true},
        {a, bigScaled, bigScaled}});
    cases.push_back(
        {"SingleFrame", {{c, 2000}}, {QString(), 0, true}, {2000}, std::nullopt, {false}, {c}});
    return cases;
}

TEST(AnimatedGif, ReadBackByQtAndGiflib)
{
    for (const TGifCase &c : GifCases()) {
        SCOPED_TRACE(c.Name);
        const QByteArray bytes = BuildAnimatedGif(c.Frames, c.Options);
        // bytes.back() below must not be called on an empty array.
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(bytes.startsWith("GIF89a"));
        EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0x3B);
        const size_t frames = c.Expected.size();

        const TQtReading qt = ReadWithQt(bytes);
        EXPECT_EQ(qt.ImageCount, static_cast<int>(frames));
        // Stops here if frames are missing, because the loop at the end indexes both lists up to
        // the expected count.
        ASSERT_EQ(qt.Frames.size(), frames);
        // Qt reads a missing loop block as "play once" (0) and a count as given.
        EXPECT_EQ(qt.LoopCount, c.LoopCount.value_or(0));
        EXPECT_EQ(qt.DelaysMs, c.DelaysMs);

        // A second, independent reader also gives what Qt does not offer: whether a loop block
        // exists at all, and which frames are stored fully transparent.
        const test::TGiflibReading gl = test::ReadWithGiflib(bytes);
        ASSERT_TRUE(gl.Error.isEmpty()) << gl.Error.toStdString();
        EXPECT_EQ(gl.Width, kWidth);
        EXPECT_EQ(gl.Height, kHeight);
        ASSERT_EQ(gl.Composed.size(), frames);
        EXPECT_EQ(gl.LoopCount, c.LoopCount);
        EXPECT_EQ(gl.DelaysMs, c.DelaysMs);
        EXPECT_EQ(gl.FullyTransparent, c.FullyTransparent);
        EXPECT_EQ(gl.Comment, c.Options.Comment.toUtf8());

        // Both readers' composed pictures are compared, so a difference frame must be laid
        // correctly over the frame before it.
        for (size_t i = 0; i < frames; ++i) {
            SCOPED_TRACE(i);
            EXPECT_LE(test::MaxChannelDifference(qt.Frames[i], c.Expected[i]), kTolerance);
            EXPECT_LE(test::MaxChannelDifference(gl.Composed[i], c.Expected[i]), kTolerance);
        }
    }
}

TEST(AnimatedGif, LongCommentIsSplitIntoSubBlocks)
{
    // 3 bytes a character in UTF-8: 600 bytes, three sub-blocks (255, 255, 90).
    const QString comment = QString(200, QChar(0x706B));
    // Frames are added one by one, and EncodeNow then returns the whole file as bytes.
    TAnimatedGif gif(comment, 99, true);
    ASSERT_TRUE(gif.AddImage(test::GifTestPicture(kWidth, kHeight, 0), 300));
    const QByteArray bytes = gif.EncodeNow();

    const test::TGiflibReading gl = test::ReadWithGiflib(bytes);
    ASSERT_TRUE(gl.Error.isEmpty()) << gl.Error.toStdString();
    EXPECT_EQ(QString::fromUtf8(gl.Comment), comment);
    EXPECT_EQ(gl.LoopCount, 99);
    // The comment extension starts right after the 13-byte screen descriptor.
    ASSERT_GT(bytes.size(), 13 + 2 + 256);
    EXPECT_EQ(static_cast<uint8_t>(bytes[13]), 0x21);
    EXPECT_EQ(static_cast<uint8_t>(bytes[14]), 0xFE);
    // Each sub-block is one length byte plus its data. The full first two take 256 bytes each, so
    // the lengths stand at 15, 271 and 527, and the closing zero follows the last 90 bytes at 618.
    EXPECT_EQ(static_cast<uint8_t>(bytes[15]), 255);
    EXPECT_EQ(static_cast<uint8_t>(bytes[15 + 256]), 255);
    EXPECT_EQ(static_cast<uint8_t>(bytes[15 + 512]), 90);
    EXPECT_EQ(static_cast<uint8_t>(bytes[15 + 512 + 91]), 0);
}

TEST(AnimatedGif, LoopCountBytes)
{
    // The NETSCAPE2.0 block holds the count little-endian after the sub-block id 1.
    struct TCase {
        int Loop;
        QByteArray Block; // empty: no block
    };
    // 300 is 0x012C and so is stored as 2C 01. 100000 does not fit into 16 bits and is held at
    // 65535, while zero and negative counts leave the block out. The length of 16 is explicit
    // because the data contains zero bytes.
    const TCase cases[] = {
        {99, QByteArray("NETSCAPE2.0\x03\x01\x63\x00\x00", 16)},
        {300, QByteArray("NETSCAPE2.0\x03\x01\x2C\x01\x00", 16)},
        {100000, QByteArray("NETSCAPE2.0\x03\x01\xFF\xFF\x00", 16)},
        {0, QByteArray()},
        {-1, QByteArray()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Loop);
        TAnimatedGif gif(QString(), c.Loop, true);
        ASSERT_TRUE(gif.AddImage(test::GifTestPicture(16, 16, 0), 300));
        const QByteArray bytes = gif.EncodeNow();
        if (c.Block.isEmpty())
            EXPECT_FALSE(bytes.contains("NETSCAPE"));
        else
            EXPECT_TRUE(bytes.contains(c.Block));
    }
}

TEST(AnimatedGif, BadFrameIsSkippedAndTheOthersStay)
{
    TAnimatedGif gif(QString(), 99, true);
    EXPECT_TRUE(gif.AddImage(test::GifTestPicture(kWidth, kHeight, 0), 300));
    // A null picture is refused with false and leaves no trace: the count stays at one, and the
    // next picture is added as usual.
    EXPECT_FALSE(gif.AddImage(QImage(), 300));
    EXPECT_TRUE(gif.AddImage(test::GifTestPicture(kWidth, kHeight, 1), 300));
    EXPECT_EQ(gif.FrameCount(), 2);
    EXPECT_EQ(test::ReadWithGiflib(gif.EncodeNow()).Composed.size(), 2u);
}

TEST(AnimatedGif, SmallerFrameKeepsTheScreenAndShowsTheFrameBefore)
{
    const QImage first = test::GifTestPicture(kWidth, kHeight, 0);
    const QImage small = test::GifTestPicture(kWidth / 2, kHeight / 2, 5);
    const QByteArray bytes = BuildAnimatedGif({{first, 300}, {small, 300}}, {});
    const test::TGiflibReading gl = test::ReadWithGiflib(bytes);
    ASSERT_EQ(gl.Composed.size(), 2u);
    EXPECT_EQ(gl.Width, kWidth);
    // A smaller frame is not scaled up. It covers the top left 40 x 30 pixels, and the first frame
    // stays visible around it.
    QImage expected = first.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            expected.setPixel(x, y, small.pixel(x, y));
    EXPECT_LE(test::MaxChannelDifference(gl.Composed[1], expected), kTolerance);
}

TEST(AnimatedGif, WritesTheFileWhole)
{
    QTemporaryDir dir;
    // The name contains Japanese characters, so the path must survive the way to the file system
    // unchanged.
    const QString path = dir.filePath(QStringLiteral("浅間山_20240301-120000.gif"));
    const std::vector<TGifFrame> frames{{test::GifTestPicture(kWidth, kHeight, 0), 300},
        {test::GifTestPicture(kWidth, kHeight, 1), 2000}};
    const TGifOptions options{QStringLiteral("by Tavrio"), 99, true};
    // An empty string means success; otherwise the text describes the error.
    EXPECT_EQ(WriteAnimatedGif(path, frames, options), QString());
    // The file must hold the very bytes built in memory, which also requires that encoding the
    // same frames twice gives the same result.
    EXPECT_EQ(test::ReadFile(path), BuildAnimatedGif(frames, options));
    // Only the file itself: the temporary one was renamed into place.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(AnimatedGif, WritesNothingWithoutANameOrFrames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.gif"));
    const std::vector<TGifFrame> one{{test::GifTestPicture(kWidth, kHeight, 0), 300}};

    // Three ways to have nothing to write: no name, no frames, and a single frame that is refused
    // because its picture is null.
    EXPECT_FALSE(WriteAnimatedGif(QString(), one, {}).isEmpty());
    EXPECT_FALSE(WriteAnimatedGif(path, {}, {}).isEmpty());
    EXPECT_FALSE(WriteAnimatedGif(path, {{QImage(), 300}}, {}).isEmpty());
    TAnimatedGif empty(QStringLiteral("by Tavrio"), 99, true);
    // A comment and a loop count alone do not make a file; without frames the result is empty, and
    // saving it reports an error.
    EXPECT_TRUE(empty.EncodeNow().isEmpty());
    EXPECT_FALSE(empty.SaveToFile(path).isEmpty());
    // Hidden entries are counted too, so a leftover temporary file would show up.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(AnimatedGif, UnwritableFolderGivesAClearErrorAndNoFile)
{
    QTemporaryDir dir;
    // A "folder" that is a file, and one that does not exist: both refuse the write
    // whoever runs the test.
    test::WriteFile(dir.filePath(QStringLiteral("plain")), "not a folder");
    const std::vector<TGifFrame> frames{{test::GifTestPicture(kWidth, kHeight, 0), 300}};
    for (const QString &path : {dir.filePath(QStringLiteral("plain/a.gif")),
             dir.filePath(QStringLiteral("missing/a.gif"))}) {
        SCOPED_TRACE(path.toStdString());
        const QString error = WriteAnimatedGif(path, frames, {});
        // The message must name the full path in the platform's own notation, so that the user can
        // see which file failed.
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write \""))) << error.toStdString();
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path)));
        EXPECT_FALSE(QFile::exists(path));
    }
    // Only the file made by the test may remain: no temporary file, and the missing folder must
    // not have been created.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("plain")});
}

} // namespace
} // namespace tavrio
