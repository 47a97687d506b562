#pragma once

#include <QByteArray>
#include <QImage>

// Pictures decoded once into the form the screen draws without converting
// them again, ARGB32 premultiplied as the screen's own surface. Neither the
// decoding nor the conversion hands work to Qt's thread pool, so a screen
// that starts does not start a pool of threads for its pictures.
namespace dravon38::qt {

// An uncompressed bitmap of 24 or 32 bits per pixel read straight into
// RGB32, rows top-down; a null image for any other bitmap (which Qt's reader
// then decodes) and for bytes that do not hold the rows the header declares.
QImage decodeTrueColourBitmap(const QByteArray& bytes);

// image in the screen's form (ARGB32 premultiplied), converted in strips
// small enough that Qt converts them on the calling thread.
QImage toScreenForm(const QImage& image);

} // namespace dravon38::qt
