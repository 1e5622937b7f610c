#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The one-picture GIF encoder under the animation builder, on giflib: colours are reduced
// to a palette by GifQuantizeBuffer and the picture is written as a complete GIF89a file
// with a graphic control extension.
namespace tavrio {

struct TGifStream {
    QByteArray Bytes;
    QString Error; // empty on success

    bool Ok() const { return Error.isEmpty(); }
};

// Pixels with alpha below 128 are written with a transparent colour index (and the
// control extension says so); the others share a palette of up to 255 colours then, of
// up to 256 otherwise. The palette sits in the global colour table, sized to the next
// power of two of what is used.
TGifStream GetGifStream(const QImage &bitmap);

// The difference picture: `bitmap` as ARGB32 with every pixel whose 32-bit colour equals
// `previous`'s at the same place set to 0x00000000 (fully transparent). Pictures of
// different sizes give `bitmap` whole.
QImage DoOptimize(const QImage &bitmap, const QImage &previous);

} // namespace tavrio
