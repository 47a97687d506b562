#pragma once

#include "platform/trend/TrendSample.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dravon38::trend {

// The last eight hours of every recorded machine, in memory, oldest first.
// Samples of a machine are kept in time order: one that is not newer than the
// machine's newest is dropped. Safe to use from several threads (the screen's
// thread adds and reads, the file's thread adds what it loaded at start).
class TrendHistory {
public:
    TrendHistory() = default;
    TrendHistory(const TrendHistory&) = delete;
    TrendHistory& operator=(const TrendHistory&) = delete;

    // Adds the newest sample of machine (its designation); samples older than
    // eight hours before it go. False when it was not newer and was dropped.
    bool add(std::string_view machine, const TrendSample& sample);
    // Puts samples loaded from the file in front of what is there (older ones
    // only; each list oldest first); what reaches back beyond eight hours goes.
    void prepend(std::string_view machine, const std::vector<TrendSample>& older);

    // The samples of machine with fromMs <= time <= toMs, oldest first; empty for an unknown machine.
    std::vector<TrendSample> between(std::string_view machine, std::int64_t fromMs, std::int64_t toMs) const;
    // The designations of the machines held, in order.
    std::vector<std::string> machines() const;
    // How many samples of machine are held.
    std::size_t size(std::string_view machine) const;

private:
    void trim(std::deque<TrendSample>& samples);

    mutable std::mutex mutex_;
    std::map<std::string, std::deque<TrendSample>, std::less<>> machines_;
};

} // namespace dravon38::trend
