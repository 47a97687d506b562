/*
 * Turns the tag map into the read requests of one poll, by sorting tag indexes and merging
 * neighbours in a single pass. otherStations() builds the mask that the poller hands to
 * planReads() as unread. Neither keeps state, so the poller plans again when its masks change.
 */
#include "platform/link/modbus/ModbusPlan.h"

#include "platform/link/ScreenUse.h"

#include <algorithm>
#include <tuple>

namespace dravon38::modbus {

std::vector<ReadRequest> planReads(const TagMap& map, const std::vector<bool>& alone, const std::vector<bool>& unread)
{
    const auto& tags = map.tags();
    std::vector<std::size_t> order;
    order.reserve(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (i >= unread.size() || !unread[i])
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tuple(tags[a].unit, tags[a].table, tags[a].address) <
               std::tuple(tags[b].unit, tags[b].table, tags[b].address);
    });
    auto isAlone = [&](std::size_t i) { return i < alone.size() && alone[i]; };

    std::vector<ReadRequest> plan;
    bool open = false; // whether plan.back() may take the next tag
    for (std::size_t i : order) {
        const Tag& t = tags[i];
        const std::uint16_t w = width(t.type);
        const std::uint16_t limit = isBitTable(t.table) ? MaxReadBits : MaxReadRegisters;
        if (open && !isAlone(i)) {
            ReadRequest& r = plan.back();
            // The sum is computed as int, so a request ending at 65535 gives 65536 and never
            // matches address 0. A second tag at the same address does not follow either and gets
            // its own request.
            const bool follows = r.unit == t.unit && r.table == t.table && r.address + r.count == t.address;
            // A tag is never split: 124 registers plus a tag of two makes 126, above 125, so a new
            // request starts.
            if (follows && r.count + w <= limit) {
                r.count = static_cast<std::uint16_t>(r.count + w);
                r.tags.push_back(i);
                continue;
            }
        }
        plan.push_back(ReadRequest{t.unit, t.table, t.address, w, {i}});
        // A request for a lone tag stays closed, so the next neighbour cannot join it.
        open = !isAlone(i);
    }
    return plan;
}

std::vector<bool> otherStations(const TagMap& map, std::string_view designation)
{
    std::vector<bool> other(map.tags().size(), false);
    if (designation.empty())
        return other;
    for (std::size_t i = 0; i < other.size(); ++i) {
        const std::string_view station = stationOf(map.tags()[i].name);
        other[i] = !station.empty() && station != designation;
    }
    return other;
}

} // namespace dravon38::modbus
