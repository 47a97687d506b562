#pragma once

#include <dravon38/Variant.h>

#include "platform/PlatformError.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dravon38 {

using Twips = float;        // positions and sizes are Single values in twips
using Farbe = std::int32_t; // RGB colour number as VB writes it (&HBBGGRR)

// A child control of the component with the standard properties the hosting
// container gives every child. A property a kind of control does not have
// fails with error 438, exactly as a late-bound call on it would; the layout
// routine relies on that to skip the step ("a line has no Font").
class Control {
public:
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    // Class name as the runtime reports it: "VWSIndex", "Label", "Fußzeile", ...
    virtual std::string_view className() const = 0;

    virtual Twips Left() const { missing("Left"); }
    virtual void Left(Twips) { missing("Left"); }
    virtual Twips Top() const { missing("Top"); }
    virtual void Top(Twips) { missing("Top"); }
    virtual Twips Width() const { missing("Width"); }
    virtual void Width(Twips) { missing("Width"); }
    virtual Twips Height() const { missing("Height"); }
    virtual void Height(Twips) { missing("Height"); }
    virtual bool Visible() const { missing("Visible"); }
    virtual void Visible(bool) { missing("Visible"); }

    // Font.Size in points; text controls only.
    virtual double FontSize() const { missing("Font"); }
    virtual void FontSize(double) { missing("Font"); }
    // Font class of the runtime's text control ("LSU10"), and its alignment 0 to 5.
    virtual std::string FontClass() const { missing("FontClass"); }
    virtual void FontClass(std::string_view) { missing("FontClass"); }
    virtual std::int16_t Alignment() const { missing("Alignment"); }
    virtual void Alignment(std::int16_t) { missing("Alignment"); }

    // Late-bound access by property name: "Height", "Left", "Top", "Width",
    // "Visible", "Font.Size", "FontClass", "Alignment".
    Variant property(std::string_view name) const;
    void property(std::string_view name, const Variant& value);

protected:
    [[noreturn]] static void missing(std::string_view property)
    {
        throw PlatformError(errorNumber::PropertyNotSupported,
                            "Object doesn't support this property or method (" + std::string(property) + ")");
    }
};

} // namespace dravon38
