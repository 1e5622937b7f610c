// The one-picture GIF encoder and the block reader under the animation builder: what the
// encoder writes, what the reader keeps, and broken files refused as values.

#include <gtest/gtest.h>

#include "gif_test_pictures.h"
#include "volcano/gif_blocks.h"
#include "volcano/gif_frame_encoder.h"

namespace tavrio {
namespace {

// Takes ints so that values above 127 can be listed without a cast at each use.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

// A 2 x 1 GIF by hand: screen with a two-entry global table, a control extension with
// transparent index 1, one image of LZW code size 2.
QByteArray TinyGif()
{
    // Later tests address bytes by offset: the screen descriptor ends at 13, the two-entry colour
    // table at 19 and the control extension at 27. The ten-byte image descriptor follows, then the
    // LZW code size at 37, the sub-block length at 38, two data bytes, the closing zero and the
    // trailer.
    return QByteArray("GIF89a") + Bytes({2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255})
        + Bytes({0x21, 0xF9, 4, 0x09, 10, 0, 1, 0})
        + Bytes({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, 0x3B});
}

TEST(GifBlocks, EncoderOutputHoldsTheThreeBlocks)
{
    const TGifStream stream = GetGifStream(test::GifTestPicture(40, 30, 0));
    ASSERT_TRUE(stream.Ok()) << stream.Error.toStdString();
    const TDecodedGif gif = DecodeGif(stream.Bytes);
    ASSERT_TRUE(gif.Ok()) << gif.Refusal.toStdString();
    EXPECT_EQ(gif.Header.Version, "89a");
    EXPECT_EQ(gif.Header.Width, 40);
    EXPECT_EQ(gif.Header.Height, 30);
    // The top bit of the packed byte says that a global colour table follows the screen
    // descriptor.
    EXPECT_TRUE(gif.Header.Packed & 0x80);
    // No transparent pixel in an opaque picture.
    EXPECT_EQ(gif.Frame.Control.Packed & 0x01, 0);
    EXPECT_EQ(gif.Frame.Image.Width, 40);
    EXPECT_FALSE(gif.Frame.Image.SubBlocks.isEmpty());
}

TEST(GifBlocks, TransparentPixelsGetTheirOwnIndex)
{
    // The conversion gives the picture an alpha channel, without which the pixel below could not
    // become transparent.
    QImage image = test::GifTestPicture(16, 16, 0).convertToFormat(QImage::Format_ARGB32);
    image.setPixel(3, 4, 0x00000000);
    const TDecodedGif gif = DecodeGif(GetGifStream(image).Bytes);
    ASSERT_TRUE(gif.Ok()) << gif.Refusal.toStdString();
    EXPECT_EQ(gif.Frame.Control.Packed & 0x01, 1);

    // A picture with nothing but transparent pixels still makes a valid GIF.
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(0);
    const TDecodedGif empty = DecodeGif(GetGifStream(clear).Bytes);
    ASSERT_TRUE(empty.Ok()) << empty.Refusal.toStdString();
    EXPECT_EQ(empty.Frame.Control.Packed & 0x01, 1);
}

TEST(GifBlocks, DifferencePicture)
{
    const QImage before = test::GifTestPicture(16, 16, 0);
    QImage after = before.copy();
    after.setPixel(5, 6, qRgb(1, 2, 3));
    // The newer picture comes first. Pixels equal to the older one become fully transparent, and
    // only the changed pixel keeps its colour.
    const QImage diff = DoOptimize(after, before);
    EXPECT_EQ(diff.pixel(5, 6), qRgb(1, 2, 3));
    EXPECT_EQ(diff.pixel(0, 0), 0x00000000u);
    // Pictures of another size are taken whole.
    EXPECT_EQ(DoOptimize(after, QImage(8, 8, QImage::Format_RGB32)).pixel(0, 0), after.pixel(0, 0));
}

TEST(GifBlocks, ReaderKeepsTheFieldsOfAHandMadeFile)
{
    const TDecodedGif gif = DecodeGif(TinyGif());
    ASSERT_TRUE(gif.Ok()) << gif.Refusal.toStdString();
    EXPECT_EQ(gif.Header.GlobalColorTable, Bytes({0, 0, 0, 255, 255, 255}));
    // 0x09 is the transparency flag in bit 0 plus disposal method 2 in bits 2 to 4.
    EXPECT_EQ(gif.Frame.Control.Packed, 0x09);
    EXPECT_EQ(gif.Frame.Control.Delay, 10);
    EXPECT_EQ(gif.Frame.Control.TransparentIndex, 1);
    EXPECT_EQ(gif.Frame.Image.LzwMinCodeSize, 2);
    // The sub-blocks are kept raw, with the length byte in front of the data but without the
    // closing zero.
    EXPECT_EQ(gif.Frame.Image.SubBlocks, Bytes({2, 0x44, 0x0A}));
}

TEST(GifBlocks, ColourTableMovesIntoTheImage)
{
    TDecodedGif gif = DecodeGif(TinyGif());
    ASSERT_TRUE(gif.Ok());
    // Changes both arguments: the header loses its global table and the image gets it as a local
    // one, so that frames from different files can each bring their own colours.
    CheckColorTable(gif.Header, gif.Frame);
    EXPECT_EQ(gif.Header.Packed & 0x80, 0);
    // The top bit marks a local table, and the low three bits, 7, give its size as 2^(7+1) = 256
    // entries. At 3 bytes each that makes 768, so the two original entries are filled up.
    EXPECT_EQ(gif.Frame.Image.Packed, 0x87);
    ASSERT_EQ(gif.Frame.Image.LocalColorTable.size(), 768);
    EXPECT_EQ(gif.Frame.Image.LocalColorTable.left(6), Bytes({0, 0, 0, 255, 255, 255}));
    // Disposal bits cleared, transparency flag kept.
    EXPECT_EQ(gif.Frame.Control.Packed, 0x01);

    QByteArray out;
    // The blocks have to be written in this order, and the trailer is added by hand. Reading the
    // result back also shows that the closing zero, which SubBlocks lacks, was written again.
    EncodeHeader(out, gif.Header);
    EncodeGraphicControlExtension(out, gif.Frame.Control);
    EncodeImageBlock(out, gif.Frame.Image);
    out.append('\x3B');
    const TDecodedGif again = DecodeGif(out);
    ASSERT_TRUE(again.Ok()) << again.Refusal.toStdString();
    EXPECT_EQ(again.Frame.Image.LocalColorTable, gif.Frame.Image.LocalColorTable);
    EXPECT_EQ(again.Frame.Image.SubBlocks, gif.Frame.Image.SubBlocks);
}

TEST(GifBlocks, ExtensionsBeforeTheFrameAreReadPast)
{
    QByteArray gif = TinyGif();
    // The application block contains zero bytes, so its length of 19 is given explicitly;
    // otherwise the text would end at the first zero.
    const QByteArray extras = Bytes({0x21, 0xFE, 3, 'a', 'b', 'c', 0}) // comment
        + Bytes({0x21, 0x01, 12, 0, 0, 0, 0, 2, 0, 1, 0, 1, 1, 0, 1, 2, 'h', 'i', 0}) // text
        + QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // application
    // Offset 19 lies between the colour table and the frame's control extension, whose delay of 10
    // must still be the one read.
    gif.insert(13 + 6, extras);
    const TDecodedGif decoded = DecodeGif(gif);
    ASSERT_TRUE(decoded.Ok()) << decoded.Refusal.toStdString();
    EXPECT_EQ(decoded.Frame.Control.Delay, 10);
}

TEST(GifBlocks, BrokenFilesAreRefused)
{
    const QByteArray good = TinyGif();
    struct TCase {
        const char *Name;
        QByteArray Data;
    };
    QByteArray noTerminator = good;
    noTerminator.chop(2); // the image's zero length and the trailer
    QByteArray longSubBlock = good;
    // Byte 38 now announces 200 data bytes where only four bytes are left in the file.
    longSubBlock[13 + 6 + 8 + 11] = static_cast<char>(200);
    QByteArray wrongControlSize = good;
    wrongControlSize[13 + 6 + 2] = 5;
    QByteArray badCodeSize = good;
    badCodeSize[13 + 6 + 8 + 10] = 12;
    QByteArray hugeTable = good.left(13 + 6);
    hugeTable[10] = static_cast<char>(0x87); // 256 entries announced, 2 present
    // The cases damage one place each. Sums such as 13 + 6 + 8 add up the lengths of the screen
    // descriptor, the colour table and the control extension. The case with nine stray bytes is
    // one past the limit of eight checked at the end.
    const TCase cases[] = {
        {"Empty", QByteArray()},
        {"NotAGif", QByteArray("PNG89a") + good.mid(6)},
        {"HeaderOnly", good.left(13 + 6)},
        {"CutInTheScreenDescriptor", good.left(9)},
        {"CutInTheColourTable", good.left(15)},
        {"TableLongerThanTheFile", hugeTable},
        {"CutInTheControlExtension", good.left(13 + 6 + 5)},
        {"ControlExtensionOfAnotherSize", wrongControlSize},
        {"CutInTheImageDescriptor", good.left(13 + 6 + 8 + 4)},
        {"ImageDataWithoutItsEnd", noTerminator},
        {"SubBlockLongerThanTheFile", longSubBlock},
        {"LzwCodeSizeOutOfRange", badCodeSize},
        {"TrailerBeforeAnyImage", good.left(13 + 6 + 8) + Bytes({0x3B})},
        {"NineStrayBytes", good.left(13 + 6) + QByteArray(9, '\x07') + good.mid(13 + 6)},
        {"CommentWithoutItsEnd", good.left(13 + 6) + Bytes({0x21, 0xFE, 5, 'a'})},
    };
    for (const TCase &c : cases) {
        const TDecodedGif decoded = DecodeGif(c.Data);
        EXPECT_FALSE(decoded.Ok()) << c.Name;
    }
    // Eight stray bytes are tolerated.
    EXPECT_TRUE(DecodeGif(good.left(13 + 6) + QByteArray(8, '\x07') + good.mid(13 + 6)).Ok());
}

} // namespace
} // namespace tavrio
