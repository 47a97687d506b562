/*
 * Maps property names to the virtual getters and setters, so a caller that has only a name reaches
 * the override of the concrete control. An unlisted name and a listed property the control lacks
 * both end in missing.
 */
#include "platform/Control.h"

#include "platform/Conversions.h"

namespace dravon38 {

Variant Control::property(std::string_view name) const
{
    if (name == "Height")
        return static_cast<double>(Height());
    if (name == "Left")
        return static_cast<double>(Left());
    if (name == "Top")
        return static_cast<double>(Top());
    if (name == "Width")
        return static_cast<double>(Width());
    if (name == "Visible")
        return Visible();
    // Without a font the error text names "Font", not "Font.Size", as the default getter reports
    // it.
    if (name == "Font.Size")
        return FontSize();
    if (name == "FontClass")
        return FontClass();
    if (name == "Alignment")
        return Alignment();
    // missing never returns, so no value is needed here.
    missing(name);
}

void Control::property(std::string_view name, const Variant& value)
{
    // The value is converted before the setter runs, so a failed conversion leaves the control
    // unchanged.
    if (name == "Height")
        Height(static_cast<Twips>(convert::toDouble(value)));
    else if (name == "Left")
        Left(static_cast<Twips>(convert::toDouble(value)));
    else if (name == "Top")
        Top(static_cast<Twips>(convert::toDouble(value)));
    else if (name == "Width")
        Width(static_cast<Twips>(convert::toDouble(value)));
    else if (name == "Visible")
        Visible(convert::toBoolean(value));
    else if (name == "Font.Size")
        FontSize(convert::toDouble(value));
    else if (name == "FontClass")
        FontClass(convert::toText(value));
    else if (name == "Alignment")
        Alignment(convert::toInteger(value));
    else
        missing(name);
}

} // namespace dravon38
