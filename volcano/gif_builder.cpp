/*
 * Collects frames as ready GIF blocks and joins them into one animation. AddImage sends a picture
 * through DoOptimize, GetGifStream, DecodeGif and CheckColorTable and stores what comes out;
 * EncodeNow writes the stored blocks in file order and SaveToFile puts those bytes on disk. The
 * first frame added fixes the header, and with optimisation on each later frame is reduced against
 * the one before, so frames have to be added in display order. BuildAnimatedGif and
 * WriteAnimatedGif wrap this for a whole list of frames.
 */
#include "volcano/gif_builder.h"

#include <algorithm>

#include <QDir>
#include <QSaveFile>
#include <QStringEncoder>

#include "common/log.h"
#include "volcano/gif_frame_encoder.h"

namespace tavrio {

TAnimatedGif::TAnimatedGif(const QString &Comment, int Loop, bool Optimize)
    : m_comment(Comment)
    , m_loop(Loop)
    , m_optimize(Optimize)
{
}

bool TAnimatedGif::AddImage(const QImage &Bitmap, int FrameDisplayTime)
{
    try {
        if (Bitmap.isNull()) {
            AddErrorLog(QStringLiteral("TAnimatedGif.AddImage"), QStringLiteral("no picture"));
            return false;
        }
        // The first frame fixes the logical screen; a larger picture would reach past it.
        QImage frame = Bitmap;
        if (m_header && (frame.width() > m_header->Width || frame.height() > m_header->Height))
            frame = frame.scaled(
                m_header->Width, m_header->Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        frame = frame.convertToFormat(QImage::Format_ARGB32);

        // The difference is taken after scaling, on pictures in the same format. A frame whose
        // size differs from the last one comes back from DoOptimize whole.
        const QImage source
            = m_optimize && !m_frames.empty() ? DoOptimize(frame, m_lastBitmap) : frame;
        const TGifStream stream = GetGifStream(source);
        if (!stream.Ok()) {
            AddErrorLog(QStringLiteral("(TAnimatedGif)GetGifStream"), stream.Error);
            return false;
        }
        TDecodedGif decoded = DecodeGif(stream.Bytes);
        if (!decoded.Ok()) {
            AddErrorLog(QStringLiteral("TAnimatedGif.AddImage"), decoded.Refusal);
            return false;
        }
        CheckColorTable(decoded.Header, decoded.Frame);
        // The encoder writes a delay of 0, so the real one is set here: 105 ms gives 10 and a
        // negative time gives 0.
        decoded.Frame.Control.Delay
            = static_cast<uint16_t>(std::clamp(FrameDisplayTime / 10, 0, 65535));

        // Members change from here on, after the last check that can refuse the frame, so a
        // refused frame leaves the builder as it was. CheckColorTable has already taken the global
        // table out of this header.
        if (!m_header)
            m_header = decoded.Header;
        m_frames.push_back(std::move(decoded.Frame));
        // Keeps the full picture, not the reduced one: the cleared pixels in `source` would
        // otherwise differ from the next frame and be stored again.
        if (m_optimize)
            m_lastBitmap = frame;
        return true;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TAnimatedGif.AddImage"), QString::fromUtf8(e.what()));
        return false;
    }
}

QByteArray TAnimatedGif::EncodeNow() const
{
    try {
        if (!m_header || m_frames.empty())
            return {};
        QByteArray out;
        EncodeHeader(out, *m_header);
        // The comment in the system's own 8-bit encoding (UTF-8 on Linux and macOS, the
        // ANSI code page on Windows), as other programs of the platform would store it.
        QStringEncoder encoder(QStringConverter::System);
        EncodeCommentExtension(out, encoder.encode(m_comment));
        if (m_loop > 0)
            EncodeApplicationExtension(out, static_cast<uint16_t>(std::min(m_loop, 65535)));
        for (const TGifFrameBlocks &frame : m_frames) {
            EncodeGraphicControlExtension(out, frame.Control);
            EncodeImageBlock(out, frame.Image);
        }
        out.append('\x3B');
        return out;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TAnimatedGif.EncodeNow"), QString::fromUtf8(e.what()));
        return {};
    }
}

QString TAnimatedGif::SaveToFile(const QString &Filename) const
{
    if (Filename.isEmpty())
        return QStringLiteral("No file name given; nothing was written.");
    if (m_frames.empty())
        return QStringLiteral("No frames to write; \"%1\" was not written.")
            .arg(QDir::toNativeSeparators(Filename));
    // Built in memory before the target is opened, so a failure here does not touch the disk.
    const QByteArray bytes = EncodeNow();
    if (bytes.isEmpty())
        return QStringLiteral("The animation could not be built; \"%1\" was not written.")
            .arg(QDir::toNativeSeparators(Filename));

    // QSaveFile writes beside the target and renames only on commit, so a failed write
    // leaves neither half a file nor a changed old one.
    QSaveFile file(Filename);
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(bytes) != bytes.size())
        error = file.errorString();
    else if (!file.commit())
        error = file.errorString();
    if (error.isEmpty())
        return {};
    file.cancelWriting();
    const QString message
        = QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(Filename), error);
    AddErrorLog(QStringLiteral("TAnimatedGif.WriteData"), message);
    return message;
}

namespace {

TAnimatedGif BuildFrames(const std::vector<TGifFrame> &frames, const TGifOptions &options)
{
    TAnimatedGif gif(options.Comment, options.Loop, options.Optimize);
    // The result of AddImage is not looked at: a frame that fails is logged there and left out
    // together with its delay, and the first one that succeeds sets the screen size.
    for (const TGifFrame &frame : frames)
        gif.AddImage(frame.Image, frame.DelayMs);
    return gif;
}

} // namespace

QByteArray BuildAnimatedGif(const std::vector<TGifFrame> &frames, const TGifOptions &options)
{
    return BuildFrames(frames, options).EncodeNow();
}

QString WriteAnimatedGif(
    const QString &path, const std::vector<TGifFrame> &frames, const TGifOptions &options)
{
    if (path.isEmpty())
        return QStringLiteral("No file name given; nothing was written.");
    if (frames.empty())
        return QStringLiteral("No frames to write; \"%1\" was not written.")
            .arg(QDir::toNativeSeparators(path));
    const TAnimatedGif gif = BuildFrames(frames, options);
    // Frames were given but none could be added; testing here gives that case its own text, apart
    // from the empty list above.
    if (gif.FrameCount() == 0)
        return QStringLiteral("No frame could be encoded; \"%1\" was not written.")
            .arg(QDir::toNativeSeparators(path));
    return gif.SaveToFile(path);
}

} // namespace tavrio
