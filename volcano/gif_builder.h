#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "volcano/gif_blocks.h"

// The animated GIF builder of the camera browser. Each frame is encoded on its own as a
// one-picture GIF (giflib, colours reduced by GifQuantizeBuffer); the builder reads that
// small file back block by block, keeps its logical screen, graphic control extension and
// image, moves the colour table into the image, sets the delay, and at the end writes all
// frames into one file with the NETSCAPE2.0 loop block and an optional comment.
//
// With optimisation on, every frame after the first is reduced to the pixels that changed
// since the frame before; the unchanged ones are written transparent, so a viewer keeps
// showing the earlier picture there.
//
// Nothing here touches the screen: the builder may run on any thread, one instance per
// thread. Failures are logged with their location text and the frame is skipped.
namespace tavrio {

class TAnimatedGif final {
public:
    // `Loop` is the repeat count written into the NETSCAPE2.0 block. 0 or less writes no
    // block at all, so the animation plays once: in that block a count of 0 would mean
    // "repeat for ever". Counts above 65535 are written as 65535.
    TAnimatedGif(const QString &Comment, int Loop, bool Optimize);

    // Adds one frame shown for `FrameDisplayTime` ms (stored in hundredths, truncated:
    // 105 ms gives 10). A picture larger than the first frame in either direction is
    // scaled to the first frame's size; a smaller one is placed at the top left. False,
    // with a log line, when the frame could not be added (null picture, encoder failure);
    // the frames added before stay.
    bool AddImage(const QImage &Bitmap, int FrameDisplayTime);

    int FrameCount() const { return static_cast<int>(m_frames.size()); }

    // The whole file; empty when no frame was added.
    QByteArray EncodeNow() const;

    // Writes the file through a temporary file in the same folder that is renamed over
    // `Filename` only when everything was written. Returns an error text, empty on
    // success. An empty name or no frames writes nothing and says so; a folder that cannot
    // be written gives its reason and leaves no file behind.
    QString SaveToFile(const QString &Filename) const;

private:
    QString m_comment;
    int m_loop = 0;
    bool m_optimize = false;
    // The logical screen of the file, fixed by the first frame.
    std::optional<TGifHeader> m_header;
    std::vector<TGifFrameBlocks> m_frames;
    // The previous frame as encoded before the difference step (ARGB32), for the next one.
    QImage m_lastBitmap;
};

// One frame of the value form below.
struct TGifFrame {
    QImage Image;
    int DelayMs = 0;
};

struct TGifOptions {
    QString Comment;
    // As TAnimatedGif's Loop: the camera browser passes 99 when looping is on, 0 when off.
    int Loop = 0;
    bool Optimize = true;
};

// The file of all frames that could be added, in order; empty when none could.
QByteArray BuildAnimatedGif(const std::vector<TGifFrame> &frames, const TGifOptions &options);
// As TAnimatedGif::SaveToFile: an error text, empty on success. Nothing is written for
// an empty path, no frames, or when no frame could be added.
QString WriteAnimatedGif(
    const QString &path, const std::vector<TGifFrame> &frames, const TGifOptions &options);

} // namespace tavrio
