/*
 * Replays a machine's recent samples through four fresh TimeToEmpty estimators, one per bobbin, so
 * nothing is carried over between calls. The samples must be in time order, as the start is found
 * by binary search.
 */
#include "platform/trend/Estimates.h"

#include <algorithm>

namespace dravon38::trend {

std::array<EmptyEstimate, 4> estimatesOf(const std::vector<TrendSample>& samples, std::int64_t nowMs)
{
    std::array<EmptyEstimate, 4> out{};
    if (samples.empty())
        return out;
    const std::int64_t newest = samples.back().timeMs;
    if (nowMs - newest > EstimateFreshMs || newest - nowMs > EstimateFreshMs)
        return out;
    const auto first = std::lower_bound(samples.begin(), samples.end(), newest - EstimateLookBackMs,
                                        [](const TrendSample& s, std::int64_t t) { return s.timeMs < t; });
    std::array<TimeToEmpty, 4> estimators;
    for (auto s = first; s != samples.end(); ++s)
        for (std::size_t n = 0; n < 4; ++n)
            estimators[n].add(s->timeMs, s->bobbin[n], s->splices);
    // Ages a running estimate to now: 5.0 minutes from a sample 12 seconds old become 4.8, and
    // never less than zero.
    const double since = static_cast<double>(std::max<std::int64_t>(0, nowMs - newest)) / 60'000.0;
    for (std::size_t n = 0; n < 4; ++n) {
        out[n] = estimators[n].estimate();
        if (out[n].running())
            out[n].minutes = std::max(0.0, out[n].minutes - since);
    }
    return out;
}

} // namespace dravon38::trend
