#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

namespace dravon38::artwork {

// One panel resolution and the factors the screen scales its design by.
struct Resolution {
    int width; // 800, 1024, 1280
    float fx;  // FaktorX
    float fy;  // FaktorY
    QString text() const { return QString::number(width); }

    // Design twips to pixels exactly as the screen places its children:
    // Int(twips x factor / 15) in single precision.
    int x(float twips) const;
    int y(float twips) const;
    QRect rect(float left, float top, float width, float height) const;
};

const Resolution& resolution(int width);

// Colours the pictures share, so that transparent edges blend into what lies below.
namespace farbe {
inline constexpr QRgb Grund = 0xFFD6DCE2;  // screen base, header and footer areas
inline constexpr QRgb Tafel = 0xFFEEF1F4;  // panels
inline constexpr QRgb Spalte = 0xFFE2E8EE; // bobbin columns
inline constexpr QRgb Sockel = 0xFFC5CDD5; // sockets of the changer indicators
inline constexpr QRgb Taste = 0xFFC0C0C0;  // neutral footer key
} // namespace farbe

QImage background(const Resolution& r);
// Changer indicator: Do images stand upright (design 255 x 270), Le images lie (270 x 255).
QImage changerIndicator(const Resolution& r, bool lying, bool red);
// The same indicator in grey, drawn while the chain's state is unknown.
QImage neutralChangerIndicator(const Resolution& r, bool lying);
QImage lamp(const Resolution& r, bool green);
// A grey lamp, drawn while the lamps' state is unknown.
QImage unknownLamp(const Resolution& r);
QImage bobbinSymbol(const Resolution& r, int number);
QImage materialSymbol(const Resolution& r, int number);

// Footer key pictures of one resolution.
int keyPictureSize(const Resolution& r);
QImage emptyKey(const Resolution& r);
QImage exitKey(const Resolution& r);
QImage engineKey(const Resolution& r);
QImage machineKey(const Resolution& r, const QString& designation);
QImage accessLevelKey(const Resolution& r, int level);
// Pictures of the configured keys, one size for every resolution.
inline constexpr int ConfiguredKeySize = 48;
QImage configuredKey(const QString& what);

// The confirm and cancel keys as metafiles.
QByteArray okMetafile();
QByteArray escMetafile();

} // namespace dravon38::artwork
