#include "services/Layout.h"

#include <dravon38/PanelResolutions.h>
#include <dravon38/VariableNames.h>

#include "platform/Conversions.h"
#include "platform/PlatformError.h"
#include "services/Prozedur.h"

#include <array>
#include <cmath>
#include <string>

namespace dravon38 {

namespace {

constexpr std::int32_t divisionDurchNull = 11; // "Division by zero"

// The height of a resolution the component has pictures for; 0 for another width.
std::int16_t hoeheZu(std::int16_t breite)
{
    return static_cast<std::int16_t>(panelHeightFor(breite));
}

// A panel between two supported widths gets the largest one not above it, so
// that its pictures exist and both factors belong to the same resolution.
std::int16_t unterstuetzteBreite(std::int16_t breite)
{
    std::int16_t passend = breite;
    for (const PanelResolution& a : PanelResolutions)
        if (a.width <= breite)
            passend = static_cast<std::int16_t>(a.width);
    return passend;
}

template <class T> T geteilt(T zaehler, T nenner)
{
    if (nenner == 0)
        throw PlatformError(divisionDurchNull, "Division by zero");
    return zaehler / nenner;
}

// Int(wert * faktor / korr) * twipsProPixel in single precision: the scaled
// edge cut down to whole pixels of the screen.
Twips skaliert(Twips wert, float faktor, float korr, float twipsProPixel)
{
    const float produkt = wert * faktor;
    const float pixel = std::floor(geteilt(produkt, korr));
    return pixel * twipsProPixel;
}

Twips aufBildschirm(Twips design, float twipsProPixel) noexcept
{
    if (twipsProPixel == DesignTwipsPerPixel || !(twipsProPixel > 0))
        return design;
    return design / DesignTwipsPerPixel * twipsProPixel;
}

// Whole-number part as a 16-bit integer; out of range is an overflow.
std::int16_t ganzerTeil(double v)
{
    return convert::toInteger(Variant(std::floor(v)));
}

} // namespace

std::string HoleOCXNamen(ProcessContext& ctx)
{
    Prozedur p{"HoleOCXNamen", ctx.errors()};
    std::string name;
    p([&] { name = ctx.ownFileName(); });
    return name;
}

void HoleAufloesung(ProcessContext& ctx, std::int16_t BasisAufloesung, const Container& bildschirm)
{
    Prozedur p{"HoleAufloesung", ctx.errors()};
    ResolutionValues& a = ctx.resolution;
    std::int16_t BasisHoehe = 0;

    p([&] { BasisHoehe = hoeheZu(BasisAufloesung); });
    p([&] { a.Aufloesung = convert::toInteger(ctx.variables().VariableLesen(variables::Resolution)); });
    // A larger panel shows the design size; below 800 (0 included) means the design resolution too.
    if (p.test([&] { return a.Aufloesung > BasisAufloesung || a.Aufloesung < 800; }))
        p([&] { a.Aufloesung = BasisAufloesung; });
    else
        p([&] { a.Aufloesung = unterstuetzteBreite(a.Aufloesung); });
    p([&] { a.AufloesungText = std::to_string(a.Aufloesung); });
    p([&] { a.TwipsProPixelX = bildschirm.TwipsPerPixelX(); });
    p([&] { a.TwipsProPixelY = bildschirm.TwipsPerPixelY(); });
    p([&] { a.FaktorX = static_cast<float>(geteilt<double>(a.Aufloesung, BasisAufloesung)); });
    // Only a resolution the component has pictures for sets the vertical factor.
    p([&] {
        if (const std::int16_t hoehe = hoeheZu(a.Aufloesung); hoehe != 0)
            a.FaktorY = static_cast<float>(geteilt<double>(hoehe, BasisHoehe));
    });
    p([&] { a.Arabisch = convert::toBoolean(ctx.variables().VariableLesen(variables::RightToLeft)); });
}

void PosObjekt(ProcessContext& ctx, Control& Objekt, float Hoehe, float Links, float Oben, float Breite,
               bool SchriftAnpassen, std::int16_t MinSchrift, std::int16_t BasisAufloesung, std::int16_t BasisTwipsX,
               std::int16_t BasisTwipsY, bool OhneSpiegelung)
{
    Prozedur p{"PosObjekt", ctx.errors()};
    const ResolutionValues& a = ctx.resolution;
    float KorrX = 0;
    float KorrY = 0;

    // Design twips are cut to whole pixels of the design grid (BasisTwips to the
    // pixel), and each becomes one pixel of this screen. At 15 twips per pixel
    // this is the classic correction TwipsProPixel x TwipsProPixel / BasisTwips,
    // 15 exactly; at any other density that correction would grow or shrink
    // every control.
    p([&] { KorrX = static_cast<float>(BasisTwipsX); });
    p([&] { KorrY = static_cast<float>(BasisTwipsY); });

    if (SchriftAnpassen) {
        std::int16_t Schriftgroesse = 0;
        p([&] { Schriftgroesse = convert::toInteger(Variant(Objekt.FontSize())); });
        // At the design resolution the design size stays, without a minimum.
        if (p.test([&] { return a.Aufloesung != BasisAufloesung; })) {
            p([&] { Schriftgroesse = ganzerTeil(static_cast<double>(a.FaktorY) * Objekt.FontSize()); });
            if (p.test([&] { return Schriftgroesse < MinSchrift; }))
                p([&] { Schriftgroesse = MinSchrift; });
        }
        // The runtime's text control takes a font class instead of a size, and
        // mirrors its alignment for right-to-left languages.
        if (p.test([&] { return convert::upper(Objekt.className()) == "VWSINDEX"; })) {
            p([&] { Objekt.FontClass("LSU" + std::to_string(Schriftgroesse)); });
            if (p.test([&] { return !OhneSpiegelung && a.Arabisch; })) {
                if (p.test([&] {
                        const std::int16_t ausrichtung = Objekt.Alignment();
                        return ausrichtung >= 0 && ausrichtung <= 2;
                    }))
                    p([&] { Objekt.Alignment(static_cast<std::int16_t>(Objekt.Alignment() + 3)); });
            }
        } else {
            p([&] { Objekt.FontSize(Schriftgroesse); });
        }
    }

    // Each edge on its own: a given value is set as it is, 0 scales the current
    // one. At the design resolution the design rectangle stays as it is on a
    // screen of the design's density, and is carried over to any other one.
    const bool skalierenX = a.Aufloesung != BasisAufloesung || a.TwipsProPixelX != BasisTwipsX;
    const bool skalierenY = a.Aufloesung != BasisAufloesung || a.TwipsProPixelY != BasisTwipsY;
    if (Hoehe != 0)
        p([&] { Objekt.Height(Hoehe); });
    else if (skalierenY)
        p([&] { Objekt.Height(skaliert(Objekt.Height(), a.FaktorY, KorrY, a.TwipsProPixelY)); });
    if (Links != 0)
        p([&] { Objekt.Left(Links); });
    else if (skalierenX)
        p([&] { Objekt.Left(skaliert(Objekt.Left(), a.FaktorX, KorrX, a.TwipsProPixelX)); });
    if (Oben != 0)
        p([&] { Objekt.Top(Oben); });
    else if (skalierenY)
        p([&] { Objekt.Top(skaliert(Objekt.Top(), a.FaktorY, KorrY, a.TwipsProPixelY)); });
    if (Breite != 0)
        p([&] { Objekt.Width(Breite); });
    else if (skalierenX)
        p([&] { Objekt.Width(skaliert(Objekt.Width(), a.FaktorX, KorrX, a.TwipsProPixelX)); });
}

Twips screenTwipsX(const ResolutionValues& a, Twips design) noexcept
{
    return aufBildschirm(design, a.TwipsProPixelX);
}

Twips screenTwipsY(const ResolutionValues& a, Twips design) noexcept
{
    return aufBildschirm(design, a.TwipsProPixelY);
}

} // namespace dravon38
