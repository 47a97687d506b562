#pragma once

#include "platform/Container.h"
#include "platform/Control.h"
#include "services/ProcessContext.h"

#include <cstdint>
#include <string>

// Screen layout: the component's own name, the panel resolution with the
// scale factors, and the placing of one child control for the resolution.
namespace dravon38 {

// File name of the component library without folder and extension; empty when unknown.
std::string HoleOCXNamen(ProcessContext& ctx);

// Fills ctx.resolution from "parameter<.aufloesung>", the screen's twips per
// pixel and "Ch-1.param_client<.arabisch>".
void HoleAufloesung(ProcessContext& ctx, std::int16_t BasisAufloesung, const Container& bildschirm);

// Twips per pixel of the design grid: the component's design rectangles are
// whole pixels at this density.
inline constexpr float DesignTwipsPerPixel = 15;

// Places Objekt for the resolution: an edge given as 0 is scaled from its
// current design value and cut to whole pixels of the design grid, which
// become as many pixels of this screen, so that a child covers the same
// pixels at any twips per pixel (at 15 the result is the classic one, single
// precision and truncation included). An edge given explicitly is set as it
// is, in twips of this screen (see screenTwipsX). A font is adapted when
// SchriftAnpassen.
void PosObjekt(ProcessContext& ctx, Control& Objekt, float Hoehe, float Links, float Oben, float Breite,
               bool SchriftAnpassen, std::int16_t MinSchrift, std::int16_t BasisAufloesung = 1280,
               std::int16_t BasisTwipsX = 15, std::int16_t BasisTwipsY = 15, bool OhneSpiegelung = false);

// A length in design twips (the design grid's 15 to the pixel, already scaled
// by FaktorX or FaktorY) as twips of this screen: the same pixels at any twips
// per pixel. At 15 twips per pixel, or when the screen's density is unknown
// (0), the value comes back unchanged.
Twips screenTwipsX(const ResolutionValues& a, Twips design) noexcept;
Twips screenTwipsY(const ResolutionValues& a, Twips design) noexcept;

} // namespace dravon38
