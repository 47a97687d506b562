#pragma once

#include "platform/link/ScreenUse.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tag map: which Modbus register holds which process variable. It is the
// file Parameter\Modbus.csv below the file base, UTF-8 comma-separated values
// with a header row naming the columns name, unit, table, address, type,
// order and scale (in any order and letter case), then one row per variable.
//
// `address` is the protocol address as it goes on the wire, counted from 0.
// Tools and PLC manuals that count registers from 1 (or write 40001 for the
// first holding register) differ from it by one; the map never does.
namespace dravon38::modbus {

// The four data tables of a Modbus server.
enum class Table : std::uint8_t {
    Holding,  // read and written, 16-bit registers (functions 3, 6, 16)
    Input,    // read only, 16-bit registers (function 4)
    Coil,     // read and written, bits (functions 1, 5, 15)
    Discrete, // read only, bits (function 2)
};

enum class ValueType : std::uint8_t { Int16, UInt16, Int32, UInt32, Float32, Bool };

// Which register of a 32-bit value comes first: Big puts the high word at the
// lower address, Little the low word. Within a register the protocol is always
// high byte first.
enum class WordOrder : std::uint8_t { Big, Little };

// One variable of the map.
struct Tag {
    std::string name;      // the variable name as the screen spells it
    std::uint8_t unit = 1; // unit id the requests carry
    Table table = Table::Holding;
    std::uint16_t address = 0; // first register or bit, 0-based on the wire
    ValueType type = ValueType::Int16;
    WordOrder order = WordOrder::Big;
    double scale = 1;                // engineering value = raw value x scale
    int line = 0;                    // line of the map the tag was read from
    ScreenUse use = ScreenUse::None; // what the screen does with the name
};

// Registers (or bits) a tag occupies: 2 for the 32-bit types, else 1.
constexpr std::uint16_t width(ValueType t) noexcept
{
    return t == ValueType::Int32 || t == ValueType::UInt32 || t == ValueType::Float32 ? 2 : 1;
}

constexpr bool isBitTable(Table t) noexcept
{
    return t == Table::Coil || t == Table::Discrete;
}

constexpr bool isWritable(Table t) noexcept
{
    return t == Table::Holding || t == Table::Coil;
}

// The names as the map spells them ("holding", "float32", "big").
std::string_view tableName(Table t) noexcept;
std::string_view typeName(ValueType t) noexcept;

// Where a tag lies, for messages: "unit 1 holding 20..21".
std::string placeText(const Tag& tag);

// Every tag of a map that passed the checks, in the order of the file.
class TagMap {
public:
    TagMap() = default;
    explicit TagMap(std::vector<Tag> tags);

    const std::vector<Tag>& tags() const noexcept { return tags_; }
    bool empty() const noexcept { return tags_.empty(); }
    // The tag of a name; nullptr when the map does not carry it.
    const Tag* find(std::string_view name) const noexcept;

private:
    std::vector<Tag> tags_;
    std::vector<std::size_t> byName_; // indexes into tags_, sorted by name
};

// The outcome of reading a map: the tags, or the reasons it was refused.
struct TagMapRead {
    std::optional<TagMap> map;         // set only when there is no problem at all
    std::vector<std::string> problems; // "line 7: unknown table 'holdings'", file order
};

// Reads and checks a map from its bytes. It is refused, with every problem
// named by its line, for: a malformed CSV text or header; a row with a wrong
// number of fields; an empty name or a name mapped twice; a unit outside 0 to
// 247 and 255; an unknown table, type or word order; an address that is not a
// whole number or that (with the second register of a 32-bit type) lies
// beyond 65535; a type a bit table cannot hold; a scale that is not a finite
// non-zero number (or is not 1 on a bool); registers that overlap those of
// another row; a variable the screen writes mapped to a read-only table.
TagMapRead parseTagMap(std::string_view bytes);

// Reads the file at path with parseTagMap; a missing or unreadable file is a
// problem of its own.
TagMapRead loadTagMap(const std::filesystem::path& path);

} // namespace dravon38::modbus
