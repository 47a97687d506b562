#pragma once

#include "platform/trend/TimeToEmpty.h"
#include "platform/trend/TrendSample.h"

#include <array>
#include <cstdint>
#include <vector>

namespace dravon38::trend {

// How far back the estimate looks: enough for the fit and a standstill before it.
inline constexpr std::int64_t EstimateLookBackMs = 15 * 60'000;
// A history whose newest sample is older than this says nothing about now.
inline constexpr std::int64_t EstimateFreshMs = 30'000;

// The time to empty of bobbins 1 to 4 at nowMs from a machine's samples
// (oldest first; the last EstimateLookBackMs are enough): the estimate as of
// the newest sample, less the time since then. Unknown for every bobbin when
// the newest sample is older than EstimateFreshMs or lies ahead of now.
std::array<EmptyEstimate, 4> estimatesOf(const std::vector<TrendSample>& samples, std::int64_t nowMs);

} // namespace dravon38::trend
