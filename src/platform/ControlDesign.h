#pragma once

#include "platform/Control.h"

#include <cstdint>
#include <string>

namespace dravon38 {

// How one child control is laid out in the screen design, before scaling:
// what the container needs to create it. Rectangles are design twips on the
// 19200 x 15360 grid; images inside a picture box are relative to it.
struct ControlDesign {
    enum class Kind {
        Header,
        Fusszeile,
        Eingabemaske,
        IniEingabe,
        Feld,
        VarIn,
        Index,
        LangSelect,
        Label,
        Image,
        PictureBox,
        Line,
        Timer
    };

    Kind kind = Kind::Label;
    std::string name;        // "Sollwert", "Feld", "Überschrift"
    std::int16_t index = -1; // control-array index, -1 for a single control
    Twips left = 0, top = 0, width = 0, height = 0;
    bool visible = false;       // visibility at creation
    double fontSize = 0;        // design font size in points (Lucida Sans Unicode, bold); 0: no font
    std::string textKey;        // VWSIndex text key ("@Dravon38.11")
    std::int16_t alignment = 0; // VWSIndex alignment: 0 left, 1 right, 2 centred (3 to 5 mirrored)
    std::string caption;        // Label design text ("0")
    // The widest value a value control (a setpoint field, an actual value)
    // shows: its digits are drawn as large as this text fits ("-999.9").
    // Empty: the design font, shrunk where the text is too wide.
    std::string widestValue;
    // A caption that names the picture on its left (a status lamp): right to
    // left it stays beside that picture instead of moving to the far side.
    bool besidePicture = false;
    std::string binding;    // VWSVarIn design-time variable binding ("Ch-1.intern_v<.i1_01>")
    std::string parentName; // container control ("BobinenPic") for images inside a picture box
    std::int16_t parentIndex = -1;
    // Feld design edges.
    bool links = false, rechts = false, oben = false, unten = false;
    // Line coordinates.
    Twips x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t interval = 0; // timer interval in ms
    // Picture box BackColor (&HBBGGRR): what a cover shows; -1: the panel colour.
    std::int32_t backColor = -1;
    // Where a cover is drawn while shown, in design twips, when it hides more
    // than its own rectangle (a whole band the machine does not have, frames
    // and edges included); empty: its own rectangle. Its layout stays its own.
    Twips coverLeft = 0, coverTop = 0, coverWidth = 0, coverHeight = 0;

    // A panel drawn behind the control and shown and hidden with it, in twips
    // of the design grid: the band of a row behind its caption, the lamp panel
    // behind the first lamp. What the configuration hides thus leaves no
    // empty band or frame on the background.
    struct Backdrop {
        enum class Look {
            None,
            SetpointRow, // a light band from the caption across the bobbin columns
            ActualRow,   // a tinted band, for a row of actual values
            Column,      // the tint of a bobbin column below the picture band
            Panel        // a framed panel
        };
        Look look = Look::None;
        Twips left = 0, top = 0, width = 0, height = 0;
    };
    Backdrop backdrop;
};

} // namespace dravon38
