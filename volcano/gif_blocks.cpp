/*
 * Takes a GIF apart into its header, graphic control extension and image, and writes such blocks
 * back as bytes. DecodeGif drives a TGifReader through the Decode functions, which return an empty
 * string on success or the refusal text. CheckColorTable then reshapes the decoded blocks so that
 * frames with different palettes can share one file. The Encode functions append to the caller's
 * buffer and keep no state, so the caller sets the block order: the header first, then extensions
 * and images, and last the trailer byte, which none of them writes.
 */
#include "volcano/gif_blocks.h"

#include <algorithm>

namespace tavrio {

namespace {

constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kControlLabel = 0xF9;
constexpr uint8_t kCommentLabel = 0xFE;
constexpr uint8_t kPlainTextLabel = 0x01;
constexpr uint8_t kApplicationLabel = 0xFF;
// Stray bytes between blocks and extensions with an unknown label share this budget; the ninth one
// refuses the file.
constexpr int kMaxUnknownBytes = 9;

// A cursor over the input that never reads past its end. A read beyond the end fails
// the cursor (and gives zeros); callers look at Failed() where a block ends.
class TGifReader {
public:
    // Keeps a pointer into the array, not a copy, so `data` has to outlive the reader.
    explicit TGifReader(const QByteArray &data)
        : m_data(reinterpret_cast<const uint8_t *>(data.constData()))
        , m_size(data.size())
    {
    }

    bool Failed() const { return m_failed; }
    bool AtEnd() const { return m_pos >= m_size; }
    qsizetype Position() const { return m_pos; }

    // The failure sticks: after one short read each later one gives zero too, so a decoder can
    // read a run of fields and test Failed() once.
    uint8_t Byte()
    {
        if (m_failed || m_pos >= m_size) {
            m_failed = true;
            return 0;
        }
        return m_data[m_pos++];
    }

    uint16_t Word()
    {
        // Low byte first, as GIF stores words: 0x40 0x01 gives 320. Two statements fix the order
        // of the reads, which a single expression would leave open.
        const uint8_t low = Byte();
        const uint8_t high = Byte();
        return static_cast<uint16_t>(low | (high << 8));
    }

    QByteArray Bytes(qsizetype count)
    {
        // Comparing with the bytes left, rather than adding count to the position, cannot
        // overflow. A failed request leaves the position where it was.
        if (m_failed || count < 0 || count > m_size - m_pos) {
            m_failed = true;
            return {};
        }
        QByteArray bytes(reinterpret_cast<const char *>(m_data + m_pos), count);
        m_pos += count;
        return bytes;
    }

    bool Skip(qsizetype count)
    {
        if (m_failed || count < 0 || count > m_size - m_pos) {
            m_failed = true;
            return false;
        }
        m_pos += count;
        return true;
    }

    // Data sub-blocks up to and including the zero length that ends them. With `keep`
    // they are appended to it as they stand (length bytes included, the zero left out).
    // False when the input ends before the zero length.
    bool SubBlocks(QByteArray *keep)
    {
        for (;;) {
            const uint8_t length = Byte();
            // This test has to come before the one for zero: a failed read also gives 0 and would
            // pass for the end of the chain.
            if (m_failed)
                return false;
            if (length == 0)
                return true;
            if (length > m_size - m_pos) {
                m_failed = true;
                return false;
            }
            if (keep) {
                keep->append(static_cast<char>(length));
                keep->append(reinterpret_cast<const char *>(m_data + m_pos), length);
            }
            m_pos += length;
        }
    }

private:
    const uint8_t *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

// The low three bits give the exponent less one: 0x87 has 7, so 2^8 = 256 entries and 768 bytes; a
// value of 0 gives 2 entries and 6 bytes.
qsizetype ColorTableBytes(uint8_t packed)
{
    return 3 * (qsizetype(1) << ((packed & 0x07) + 1));
}

QString DecodeHeader(TGifReader &reader, TGifHeader &header)
{
    header.Signature = reader.Bytes(3);
    header.Version = reader.Bytes(3);
    header.Width = reader.Word();
    header.Height = reader.Word();
    header.Packed = reader.Byte();
    header.BackgroundIndex = reader.Byte();
    header.AspectRatio = reader.Byte();
    // One test covers the seven reads above; it comes before the signature test so that a short
    // file is reported as cut short and not as another format.
    if (reader.Failed())
        return QStringLiteral("the header is cut short");
    if (header.Signature != "GIF" || (header.Version != "87a" && header.Version != "89a"))
        return QStringLiteral("not a GIF file");
    if (header.Packed & 0x80) {
        header.GlobalColorTable = reader.Bytes(ColorTableBytes(header.Packed));
        if (reader.Failed())
            return QStringLiteral("the global colour table is cut short");
    }
    return {};
}

QString DecodeGraphicControlExtension(TGifReader &reader, TGraphicControlExt &control)
{
    control.BlockSize = reader.Byte();
    if (!reader.Failed() && control.BlockSize != 4)
        return QStringLiteral("a graphic control extension of %1 bytes").arg(control.BlockSize);
    control.Packed = reader.Byte();
    control.Delay = reader.Word();
    control.TransparentIndex = reader.Byte();
    const uint8_t terminator = reader.Byte();
    if (reader.Failed())
        return QStringLiteral("the graphic control extension is cut short");
    if (terminator != 0)
        return QStringLiteral("the graphic control extension is not terminated");
    return {};
}

QString DecodeImageBlock(TGifReader &reader, TImageBlock &image)
{
    image.Left = reader.Word();
    image.Top = reader.Word();
    image.Width = reader.Word();
    image.Height = reader.Word();
    image.Packed = reader.Byte();
    if (reader.Failed())
        return QStringLiteral("the image descriptor is cut short");
    if (image.Packed & 0x80) {
        image.LocalColorTable = reader.Bytes(ColorTableBytes(image.Packed));
        if (reader.Failed())
            return QStringLiteral("the local colour table is cut short");
    }
    image.LzwMinCodeSize = reader.Byte();
    if (reader.Failed())
        return QStringLiteral("the image data is missing");
    // LZW code sizes of GIF pictures run from 2 to 8 bits (1 is tolerated by readers
    // for two-colour pictures, anything else is not a picture they can decode).
    if (image.LzwMinCodeSize < 1 || image.LzwMinCodeSize > 8)
        return QStringLiteral("an LZW code size of %1").arg(image.LzwMinCodeSize);
    if (!reader.SubBlocks(&image.SubBlocks))
        return QStringLiteral("the image data is cut short");
    return {};
}

// Reads past an extension whose content is dropped. Every extension but the graphic
// control one is a chain of sub-blocks after its label (the fixed fields of the plain-text
// and application extensions are the first sub-block), so one rule reads past them all.
QString SkipExtension(TGifReader &reader)
{
    if (!reader.SubBlocks(nullptr))
        return QStringLiteral("an extension is cut short");
    return {};
}

} // namespace

TDecodedGif DecodeGif(const QByteArray &data)
{
    TDecodedGif result;
    TGifReader reader(data);
    result.Refusal = DecodeHeader(reader, result.Header);
    if (!result.Ok())
        return result;

    bool haveControl = false;
    bool haveImage = false;
    int unknownBytes = 0;
    // The control extension and the image may come in either order, and reading stops as soon as
    // both are there, so whatever follows them is not looked at. Each turn consumes at least the
    // introducer byte, so the loop ends with the input at the latest.
    while (!(haveControl && haveImage)) {
        if (reader.AtEnd()) {
            result.Refusal = QStringLiteral("the file ends before a complete frame");
            return result;
        }
        const uint8_t introducer = reader.Byte();
        QString refusal;
        if (introducer == kTrailer) {
            result.Refusal = QStringLiteral("the file ends before a complete frame");
            return result;
        } else if (introducer == kImageSeparator) {
            // Only the first picture counts; a later one is read past.
            TImageBlock image;
            refusal = DecodeImageBlock(reader, image);
            // A second image met while the control extension is still missing is decoded just to
            // move the cursor past it; if it is broken, the file is refused all the same.
            if (refusal.isEmpty() && !haveImage) {
                result.Frame.Image = std::move(image);
                haveImage = true;
            }
        } else if (introducer == kExtensionIntroducer) {
            const uint8_t label = reader.Byte();
            if (label == kControlLabel) {
                TGraphicControlExt control;
                refusal = DecodeGraphicControlExtension(reader, control);
                if (refusal.isEmpty() && !haveControl) {
                    result.Frame.Control = control;
                    haveControl = true;
                }
            } else {
                if (label != kCommentLabel && label != kPlainTextLabel
                    && label != kApplicationLabel)
                    ++unknownBytes;
                refusal = SkipExtension(reader);
            }
        } else {
            ++unknownBytes;
        }
        if (refusal.isEmpty() && reader.Failed())
            refusal = QStringLiteral("the file is cut short");
        if (!refusal.isEmpty()) {
            result.Refusal = refusal;
            return result;
        }
        if (unknownBytes >= kMaxUnknownBytes) {
            result.Refusal
                = QStringLiteral("too many unknown bytes at offset %1").arg(reader.Position());
            return result;
        }
    }
    return result;
}

// Changes both blocks together and has to run before the header is written, as EncodeHeader puts
// out a global table while the flag is set. An image whose header has no global table keeps its
// own table and loses just the disposal method.
void CheckColorTable(TGifHeader &header, TGifFrameBlocks &frame)
{
    // Disposal method 0: the next frame is drawn over this one as it stands.
    frame.Control.Packed &= 0xE3;
    if (!(header.Packed & 0x80))
        return;
    // The padding goes at the end, so the pixel indexes and the transparent index still point at
    // the same entries. A table of 16 entries grows from 48 to 768 bytes.
    QByteArray table = header.GlobalColorTable;
    table.resize(3 * 256, '\0');
    frame.Image.LocalColorTable = table;
    // Local table present, not interlaced, not sorted, 256 entries.
    frame.Image.Packed = 0x87;
    header.Packed &= 0x7F;
    header.GlobalColorTable.clear();
}

namespace {

void PutByte(QByteArray &out, uint8_t value)
{
    out.append(static_cast<char>(value));
}

void PutWord(QByteArray &out, uint16_t value)
{
    PutByte(out, static_cast<uint8_t>(value & 0xFF));
    PutByte(out, static_cast<uint8_t>(value >> 8));
}

} // namespace

void EncodeHeader(QByteArray &out, const TGifHeader &header)
{
    // Always 89a: the animation carries graphic control and application extensions.
    out.append("GIF89a");
    PutWord(out, header.Width);
    PutWord(out, header.Height);
    PutByte(out, header.Packed);
    PutByte(out, header.BackgroundIndex);
    PutByte(out, header.AspectRatio);
    if (header.Packed & 0x80) {
        // The table is filled with zeros or cut to the size that Packed announces; at another
        // length a reader would take table bytes for blocks or blocks for colours.
        QByteArray table = header.GlobalColorTable;
        table.resize(ColorTableBytes(header.Packed), '\0');
        out.append(table);
    }
}

void EncodeCommentExtension(QByteArray &out, const QByteArray &comment)
{
    if (comment.isEmpty())
        return;
    PutByte(out, kExtensionIntroducer);
    PutByte(out, kCommentLabel);
    // A comment of 600 bytes goes out as sub-blocks of 255, 255 and 90; the zero length after the
    // loop ends the chain.
    for (qsizetype at = 0; at < comment.size(); at += 255) {
        const qsizetype length = std::min<qsizetype>(255, comment.size() - at);
        PutByte(out, static_cast<uint8_t>(length));
        out.append(comment.constData() + at, length);
    }
    PutByte(out, 0);
}

void EncodeApplicationExtension(QByteArray &out, uint16_t loopCount)
{
    PutByte(out, kExtensionIntroducer);
    PutByte(out, kApplicationLabel);
    // Two sub-blocks: 11 bytes of name, then 3 bytes made of a 1 and the count, low byte first.
    PutByte(out, 11);
    out.append("NETSCAPE2.0");
    PutByte(out, 3);
    PutByte(out, 1);
    PutWord(out, loopCount);
    PutByte(out, 0);
}

void EncodeGraphicControlExtension(QByteArray &out, const TGraphicControlExt &control)
{
    PutByte(out, kExtensionIntroducer);
    PutByte(out, kControlLabel);
    PutByte(out, 4);
    PutByte(out, control.Packed);
    PutWord(out, control.Delay);
    PutByte(out, control.TransparentIndex);
    PutByte(out, 0);
}

void EncodeImageBlock(QByteArray &out, const TImageBlock &image)
{
    PutByte(out, kImageSeparator);
    PutWord(out, image.Left);
    PutWord(out, image.Top);
    PutWord(out, image.Width);
    PutWord(out, image.Height);
    PutByte(out, image.Packed);
    if (image.Packed & 0x80) {
        QByteArray table = image.LocalColorTable;
        table.resize(ColorTableBytes(image.Packed), '\0');
        out.append(table);
    }
    PutByte(out, image.LzwMinCodeSize);
    out.append(image.SubBlocks);
    // SubBlocks was stored without its closing zero length, so it is added back here.
    PutByte(out, 0);
}

} // namespace tavrio
