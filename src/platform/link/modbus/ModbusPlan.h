#pragma once

#include "platform/link/modbus/ModbusTagMap.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Which read requests one poll sends. Tags of one unit and table whose
// registers follow each other without a gap share a request, up to what one
// request may carry. A gap is never read across: a machine control may refuse
// a request that touches a register it does not have, and one refusal would
// then cost the values on both sides of the gap.
namespace dravon38::modbus {

// Most registers one read of holding or input registers may carry (function 3, 4).
inline constexpr std::uint16_t MaxReadRegisters = 125;
// Most bits one read of coils or discrete inputs may carry (function 1, 2).
inline constexpr std::uint16_t MaxReadBits = 2000;

struct ReadRequest {
    std::uint8_t unit = 0;
    Table table = Table::Holding;
    std::uint16_t address = 0;     // first register or bit
    std::uint16_t count = 0;       // registers or bits
    std::vector<std::size_t> tags; // indexes into the map's tags, by address
};

// The requests for the tags of map, sorted by unit, table and address. Tags
// whose index is set in alone (when alone is not empty) get a request each:
// they are tags whose register was refused and must not take their
// neighbours with them. Tags whose index is set in unread are not read at all.
std::vector<ReadRequest> planReads(const TagMap& map, const std::vector<bool>& alone = {},
                                   const std::vector<bool>& unread = {});

// By tag index: set for the tags of a station other than that of designation
// (the machines the screen does not show); a name of no station is read
// always. All clear for an empty designation: every machine is read.
std::vector<bool> otherStations(const TagMap& map, std::string_view designation);

// Requests one poll would send with a request per tag, as a plain client does.
inline std::size_t ungroupedRequests(const TagMap& map) noexcept
{
    return map.tags().size();
}

} // namespace dravon38::modbus
