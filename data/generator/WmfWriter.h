#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <vector>

namespace dravon38::artwork {

// A placeable Windows metafile built record by record, for the few vector key
// pictures of the footer. Coordinates are logical units of the window set with
// window(); objects get the lowest free slot of the object table, as a player
// expects.
class WmfWriter {
public:
    // bounds: the picture's logical rectangle; unitsPerInch gives its natural size.
    WmfWriter(QRect bounds, std::uint16_t unitsPerInch);

    void window(QRect r);                                  // SetWindowOrg + SetWindowExt
    int pen(QRgb colour, int width, int style = 0);        // CreatePenIndirect; style 5 is no pen
    int brush(QRgb colour, bool hollow = false);           // CreateBrushIndirect
    int font(int height, int weight, const QString& face); // CreateFontIndirect
    void select(int object);
    void remove(int object); // DeleteObject, frees the slot
    void rectangle(QRect r);
    void roundRect(QRect r, int cornerWidth, int cornerHeight);
    void ellipse(QRect r);
    void polygon(const std::vector<QPoint>& points);
    void polyline(const std::vector<QPoint>& points);
    void textColour(QRgb colour);
    void transparentText();              // SetBkMode TRANSPARENT
    void textAlign(std::uint16_t flags); // TA_CENTER = 6, TA_BASELINE = 24
    void textOut(QPoint at, const QByteArray& latin1);
    void extTextOut(QPoint at, const QByteArray& latin1);

    // The complete file, ending with the EOF record.
    QByteArray finish();

private:
    void record(std::uint16_t function, const std::vector<std::int16_t>& params);
    int allocate();

    QRect bounds_;
    std::uint16_t unitsPerInch_;
    std::vector<std::vector<std::uint16_t>> records_;
    std::vector<bool> slots_;
};

} // namespace dravon38::artwork
