/*
 * Keeps one time-ordered queue of samples per machine behind a single mutex. New samples join at
 * the back and loaded ones at the front, and both ways end in the same trimming. Times in a queue
 * strictly increase, which the binary search of the range query relies on.
 */
#include "platform/trend/TrendHistory.h"

#include <algorithm>

namespace dravon38::trend {

// Call with the mutex held. The span is measured from the newest sample, so that one always stays,
// and one exactly eight hours older stays too.
void TrendHistory::trim(std::deque<TrendSample>& samples)
{
    if (samples.empty())
        return;
    const std::int64_t oldest = samples.back().timeMs - HistorySpanMs;
    while (!samples.empty() && samples.front().timeMs < oldest)
        samples.pop_front();
}

bool TrendHistory::add(std::string_view machine, const TrendSample& sample)
{
    std::lock_guard lock(mutex_);
    auto it = machines_.find(machine);
    if (it == machines_.end())
        it = machines_.emplace(std::string(machine), std::deque<TrendSample>{}).first;
    std::deque<TrendSample>& samples = it->second;
    // An equal time is refused as well, so no two samples of a machine share a time.
    if (!samples.empty() && sample.timeMs <= samples.back().timeMs)
        return false;
    samples.push_back(sample);
    trim(samples);
    return true;
}

void TrendHistory::prepend(std::string_view machine, const std::vector<TrendSample>& older)
{
    std::lock_guard lock(mutex_);
    auto it = machines_.find(machine);
    if (it == machines_.end())
        it = machines_.emplace(std::string(machine), std::deque<TrendSample>{}).first;
    std::deque<TrendSample>& samples = it->second;
    const std::int64_t limit = samples.empty() ? INT64_MAX : samples.front().timeMs;
    // Walk backwards so that each sample put in front is older than the one behind it.
    for (auto s = older.rbegin(); s != older.rend(); ++s) {
        // The front moves with each sample put in. With 100 held and 80, 90, 100, 110 loaded, 110
        // and 100 are skipped, then 90 and 80 go in front.
        const std::int64_t front = samples.empty() ? limit : samples.front().timeMs;
        if (s->timeMs < front)
            samples.push_front(*s);
    }
    trim(samples);
}

std::vector<TrendSample> TrendHistory::between(std::string_view machine, std::int64_t fromMs, std::int64_t toMs) const
{
    std::lock_guard lock(mutex_);
    const auto it = machines_.find(machine);
    if (it == machines_.end() || fromMs > toMs)
        return {};
    const std::deque<TrendSample>& samples = it->second;
    const auto byTime = [](const TrendSample& s, std::int64_t t) { return s.timeMs < t; };
    const auto first = std::lower_bound(samples.begin(), samples.end(), fromMs, byTime);
    auto last = std::lower_bound(first, samples.end(), toMs, byTime);
    // The search stops at toMs itself, and times are unique, so one step is enough to include it.
    // The result is a copy, valid after the lock is gone.
    if (last != samples.end() && last->timeMs == toMs)
        ++last;
    return {first, last};
}

std::vector<std::string> TrendHistory::machines() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, samples] : machines_)
        names.push_back(name);
    return names;
}

std::size_t TrendHistory::size(std::string_view machine) const
{
    std::lock_guard lock(mutex_);
    const auto it = machines_.find(machine);
    return it == machines_.end() ? 0 : it->second.size();
}

} // namespace dravon38::trend
