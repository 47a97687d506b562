#pragma once

#include <dravon38/ValueState.h>

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace dravon38::qt {

// Everything that decides how the text of a field or label is drawn. The look
// is decided in one place, textLook(), so that each cue (the colour the
// component gives, the state of the value, and any further one) composes
// with the others instead of one overriding another.
struct TextLookInputs {
    QColor colour = Qt::black; // the text colour the component set
    ValueState state = ValueState::Good;
};

struct TextLook {
    QColor text;          // colour of the text
    bool showText = true; // false: there is no value at all, only the marker
    bool notLive = false; // the marker of a value that is not live is drawn before the text
    QColor markerFill;    // the marker's disc
    QColor markerSign;    // the question mark on it
    QColor fill;          // the box behind the text (boxed only)
    QColor frame;         // the box's edge (boxed only)
    bool dashedFrame = false;
};

// A value that is not Good is drawn so that nobody takes it for live: greyed
// text behind a "?" marker, and for an entry field a dashed edge on a grey
// box. The cue does not depend on colour alone, and it differs from a locked
// field, whose text is grey on a white box with a solid edge.
TextLook textLook(const TextLookInputs& in);

// The fonts of a dialog on a screen of the given size in pixels, shared by
// every dialog of the screen so that they read alike from a metre away: its
// heading, the value being typed (taller than a field's digits), the lines
// beside it (limits, reasons: 14 px at the least at 800 x 600) and its keys.
struct DialogFonts {
    QFont title;
    QFont value;
    QFont small;
    QFont key;
};
DialogFonts dialogFonts(QSize screen);

// Calls paint for area cut into bands of at most `rows` rows, top to bottom. Qt
// draws what covers more rows on its pool of threads: a screen that paints
// its large panels and pictures band by band starts no threads for them.
void forEachBand(const QRect& area, const std::function<void(const QRect& band)>& paint, int rows = 48);

// base, made smaller until text fits room: its advance in the width, its
// pixel size in the height; never below minimumPx.
QFont fittedFont(QFont base, const QString& text, QSizeF room, int minimumPx = 8);

} // namespace dravon38::qt
