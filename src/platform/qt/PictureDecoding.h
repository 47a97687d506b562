#pragma once

#include "platform/qt/RowRuns.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Pictures decoded once into the form the screen draws without converting
// them again, ARGB32 premultiplied as the screen's own surface. Neither the
// decoding nor the conversion hands work to Qt's thread pool, so a screen
// that starts does not start a pool of threads for its pictures.
namespace dravon38::qt {

// An uncompressed bitmap of 24 or 32 bits per pixel read straight into
// RGB32, rows top-down; a null image for any other bitmap (which Qt's reader
// then decodes) and for bytes that do not hold the rows the header declares.
QImage decodeTrueColourBitmap(const QByteArray& bytes);

// The same from a file read a row at a time: header holds its first bytes
// (138 at the most are looked at), size is the file's size, and readRow puts
// n bytes from offset at into its buffer (false: they cannot be read). A
// large background is thus never held twice, as a file and as pixels.
using RowReader = std::function<bool(std::uint64_t at, std::uint8_t* into, std::size_t n)>;
QImage decodeTrueColourBitmap(const QByteArray& header, std::uint64_t size, const RowReader& readRow);

// A true-colour bitmap as the screen keeps it: as runs of one colour along
// its rows when they take a small part of what its pixels would (a drawn
// background), else as pixels in the screen's form; neither for a bitmap
// decodeTrueColourBitmap leaves to Qt.
struct ScreenBitmap {
    QImage pixels;
    std::shared_ptr<const RowRuns> runs;
    bool isNull() const noexcept { return pixels.isNull() && !runs; }
};
ScreenBitmap decodeScreenBitmap(const QByteArray& header, std::uint64_t size, const RowReader& readRow);

// image in the screen's form (ARGB32 premultiplied), converted in strips
// small enough that Qt converts them on the calling thread.
QImage toScreenForm(const QImage& image);

} // namespace dravon38::qt
