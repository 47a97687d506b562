// The Modbus tag map on any bytes: a map that is taken keeps every rule the
// link relies on (units it can address, registers inside the table, one
// variable per register, a bit table holding bools, a scale it can divide
// out, the screen's writes in writable tables), the read plan of a taken map
// asks for every variable once within the protocol's limits, and what the
// registers of any variable decode to is a value the screen can take.
#include "FuzzContract.h"

#include "platform/Conversions.h"
#include "platform/link/modbus/ModbusCodec.h"
#include "platform/link/modbus/ModbusPlan.h"

#include <cmath>
#include <set>
#include <tuple>

using namespace dravon38;
using namespace dravon38::modbus;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const TagMapRead read = parseTagMap(input);
    fuzz::expect(read.map.has_value() == read.problems.empty(), "a map is taken exactly when nothing is wrong");
    for (const std::string& p : read.problems)
        fuzz::expect(p.starts_with("line ") || p.starts_with("the map"), "a problem names its line");
    if (!read.map)
        return 0;

    std::set<std::string> names;
    std::set<std::tuple<int, int, int>> registers;
    for (const Tag& t : read.map->tags()) {
        fuzz::expect(t.unit <= 247 || t.unit == 255, "a unit the link can address");
        fuzz::expect(t.address + width(t.type) <= 65536, "registers inside the table");
        fuzz::expect(!isBitTable(t.table) || t.type == ValueType::Bool, "a bit table holds bools");
        fuzz::expect(std::isfinite(t.scale) && t.scale != 0, "a scale that divides out");
        fuzz::expect(!screenWrites(t.use) || isWritable(t.table), "the screen's writes go to writable tables");
        fuzz::expect(names.insert(t.name).second, "one row per name");
        fuzz::expect(read.map->find(t.name) == &t, "a name finds its row");
        for (int r = 0; r < width(t.type); ++r)
            fuzz::expect(registers.emplace(t.unit, static_cast<int>(t.table), t.address + r).second,
                         "one variable per register");
    }

    std::vector<int> asked(read.map->tags().size(), 0);
    for (const ReadRequest& r : planReads(*read.map)) {
        fuzz::expect(r.count >= 1 && r.count <= (isBitTable(r.table) ? MaxReadBits : MaxReadRegisters),
                     "a request within the protocol's limits");
        for (std::size_t i : r.tags) {
            const Tag& t = read.map->tags()[i];
            fuzz::expect(t.unit == r.unit && t.table == r.table && t.address >= r.address &&
                             t.address + width(t.type) <= r.address + r.count,
                         "a variable lies inside its request");
            ++asked[i];
        }
    }
    for (int n : asked)
        fuzz::expect(n == 1, "every variable asked for once");

    // The input's own bytes as register contents, for every variable.
    const std::uint16_t words[2] = {static_cast<std::uint16_t>(size > 1 ? data[0] << 8 | data[1] : 0),
                                    static_cast<std::uint16_t>(size > 3 ? data[2] << 8 | data[3] : 0)};
    for (const Tag& t : read.map->tags()) {
        const Decoded d = decodeRegisters(t, words);
        if (!d.value) {
            fuzz::expect(!d.problem.empty(), "a value refused says why");
            continue;
        }
        if (const double* v = d.value->get<double>())
            fuzz::expect(std::isfinite(*v), "a number the screen can show");
        if (screenNeeds16Bit(t.use) && !d.value->get<bool>()) {
            const auto* i = d.value->get<std::int16_t>();
            const auto* x = d.value->get<double>();
            const double r = x ? convert::roundHalfEven(*x) : 0;
            fuzz::expect(i || (x && r >= -32768 && r <= 32767), "a station value fits 16 bits, never wrapped");
        }
    }
    return 0;
}
