// libFuzzer target for the GIF block reader under the animation builder: any bytes must
// give the first frame's blocks or a refusal, without a crash, a leak or undefined
// behaviour; and whatever it accepts must survive being written out and read again, as
// the builder does with every frame. Built by fuzz/build_gif.sh.

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "volcano/gif_blocks.h"

using namespace tavrio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TDecodedGif gif = DecodeGif(bytes);
    if (!gif.Ok())
        return 0;

    CheckColorTable(gif.Header, gif.Frame);
    QByteArray out;
    EncodeHeader(out, gif.Header);
    EncodeCommentExtension(out, QByteArray(300, 'c'));
    EncodeApplicationExtension(out, 99);
    EncodeGraphicControlExtension(out, gif.Frame.Control);
    EncodeImageBlock(out, gif.Frame.Image);
    out.append('\x3B');

    const TDecodedGif again = DecodeGif(out);
    if (!again.Ok())
        __builtin_trap();
    const TImageBlock &a = gif.Frame.Image;
    const TImageBlock &b = again.Frame.Image;
    if (a.Width != b.Width || a.Height != b.Height || a.Left != b.Left || a.Top != b.Top
        || a.LzwMinCodeSize != b.LzwMinCodeSize || a.SubBlocks != b.SubBlocks
        || (a.Packed & 0x80) != (b.Packed & 0x80)
        || ((a.Packed & 0x80)
            && a.LocalColorTable.left(b.LocalColorTable.size()) != b.LocalColorTable)
        || gif.Frame.Control.Delay != again.Frame.Control.Delay
        || gif.Frame.Control.Packed != again.Frame.Control.Packed
        || gif.Header.Width != again.Header.Width || gif.Header.Height != again.Header.Height
        || (again.Header.Packed & 0x80))
        __builtin_trap();
    return 0;
}
