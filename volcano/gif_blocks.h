#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

// The GIF89a blocks the animation builder keeps, the reader that takes them out of a
// one-picture GIF and the writer that puts them into the animation. Pure functions on
// bytes: the reader never reads outside its input and answers a broken file with a
// refusal text, never with an exception.
namespace tavrio {

enum class TBlockType {
    btHeader,
    btAppExt,
    btCtrlExt,
    btImgBlock,
    btCommentExt,
    btTextExt,
    btTrailer,
    btUnknown
};

// Signature, version and logical screen descriptor, with the global colour table.
struct TGifHeader {
    QByteArray Signature; // "GIF"
    QByteArray Version; // "87a" or "89a"
    uint16_t Width = 0;
    uint16_t Height = 0;
    // Bit 7 global colour table flag, bits 0-2 table size s (2^(s+1) entries).
    uint8_t Packed = 0;
    uint8_t BackgroundIndex = 0;
    uint8_t AspectRatio = 0;
    QByteArray GlobalColorTable; // 3 bytes an entry; empty without the flag
};

struct TGraphicControlExt {
    uint8_t BlockSize = 4;
    // Bits 2-4 disposal method, bit 1 user input, bit 0 transparency flag.
    uint8_t Packed = 0;
    uint16_t Delay = 0; // hundredths of a second
    uint8_t TransparentIndex = 0;
};

struct TImageBlock {
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    // Bit 7 local colour table flag, bit 6 interlace, bits 0-2 table size.
    uint8_t Packed = 0;
    QByteArray LocalColorTable;
    uint8_t LzwMinCodeSize = 0;
    // The image data as it stands in the file: each sub-block as its length byte (1-255)
    // and that many bytes, without the closing zero length.
    QByteArray SubBlocks;
};

// What the builder keeps of one frame.
struct TGifFrameBlocks {
    TGraphicControlExt Control;
    TImageBlock Image;
};

// The first header, graphic control extension and image of a GIF; Refusal names what
// was wrong when one of them is missing or broken (the blocks are then not to be used).
struct TDecodedGif {
    TGifHeader Header;
    TGifFrameBlocks Frame;
    QString Refusal;

    bool Ok() const { return Refusal.isEmpty(); }
};

// Reads a GIF up to its first complete frame. Comment, plain-text, application and
// unknown extensions are read past; after nine stray bytes between blocks the file is
// refused. Every length is checked against the bytes left.
TDecodedGif DecodeGif(const QByteArray &data);

// Clears the disposal method and moves a global colour table into the image as its
// local table, padded with black to 256 entries (the header loses its table flag).
void CheckColorTable(TGifHeader &header, TGifFrameBlocks &frame);

// The writers of the animation's blocks, each appending to `out`. The header is always
// written as "GIF89a", the version of the extensions the animation carries.
void EncodeHeader(QByteArray &out, const TGifHeader &header);
// Splits the comment into sub-blocks of at most 255 bytes; nothing for an empty one.
void EncodeCommentExtension(QByteArray &out, const QByteArray &comment);
// The NETSCAPE2.0 block with the repeat count (0 means for ever to a viewer).
void EncodeApplicationExtension(QByteArray &out, uint16_t loopCount);
void EncodeGraphicControlExtension(QByteArray &out, const TGraphicControlExt &control);
void EncodeImageBlock(QByteArray &out, const TImageBlock &image);

} // namespace tavrio
