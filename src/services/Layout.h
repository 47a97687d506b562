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

// Places Objekt for the resolution: an edge given as 0 is scaled from its
// current value and cut to whole pixels; a font is adapted when SchriftAnpassen.
void PosObjekt(ProcessContext& ctx, Control& Objekt, float Hoehe, float Links, float Oben, float Breite,
               bool SchriftAnpassen, std::int16_t MinSchrift, std::int16_t BasisAufloesung = 1280,
               std::int16_t BasisTwipsX = 15, std::int16_t BasisTwipsY = 15, bool OhneSpiegelung = false);

} // namespace dravon38
