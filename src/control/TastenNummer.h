#pragma once

#include <dravon38/Variant.h>

#include "platform/Conversions.h"

#include <cstdint>

namespace dravon38 {

// Text number of footer key `taste` in normal operation: MaschinenNr x 100 +
// 1000 + key. The panel computes it in 16-bit arithmetic, step by step; a
// machine number that leaves the range fails with error 6 instead of wrapping,
// so the key keeps the number it had.
inline std::int16_t tastenNummer(std::int16_t maschinenNr, int taste)
{
    const std::int16_t hunderter = convert::toInteger(Variant(std::int32_t{maschinenNr} * 100));
    return convert::toInteger(Variant(std::int32_t{hunderter} + 1000 + taste));
}

} // namespace dravon38
