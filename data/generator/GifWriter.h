#pragma once

#include <QImage>
#include <QString>

namespace dravon38::artwork {

// Writes img as a GIF with a palette of at most 255 colours found by median cut;
// pixels less than half opaque become the one transparent index. Edge pixels that
// are partly transparent are blended onto matte first, the colour the picture will
// sit on. Returns false with a reason when the file cannot be written.
bool writeGif(const QImage& img, const QString& path, QRgb matte, QString* error);

} // namespace dravon38::artwork
