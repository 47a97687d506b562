#pragma once

#include "platform/sqlite/SqliteFile.h"
#include "platform/trend/TrendSample.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dravon38::trend {

// Error numbers of the trend file, beside the preset engine's and the audit trail's.
namespace trendError {
inline constexpr std::int32_t CannotOpen = 3201;  // missing (when reading), unreadable, its folder not writable
inline constexpr std::int32_t NotATrend = 3202;   // an SQLite file of something else, no SQLite file, a newer format
inline constexpr std::int32_t WriteFailed = 3203; // an append or prune did not commit (full disk, read-only, ...)
inline constexpr std::int32_t ReadFailed = 3204;  // a query failed
} // namespace trendError

// One recorded sample and the machine it belongs to.
using MachineSample = std::pair<std::string, TrendSample>;

// The recorded history in its SQLite file ("Dravon38\Trend.db" in the state
// folder): one STRICT row per machine and refresh, the values as the machine
// gave them and their states. The file stays bounded: what is older than
// eight hours before a machine's newest sample goes, and while the rows take
// more than the limit the oldest go first. WAL, so a reader (the tool) never
// waits for the panel and the panel never waits for it. Failures throw
// PlatformError with a trendError number and a description that names the file.
//
// Stored form of a row: machine (designation), machine_nr (its number on
// the line, 0 when not known), t (ms since 1970 UTC), per
// bobbin b in 1..4 d<b> (actual diameter, tenths of a millimetre), a<b>
// (tension arm), n<b> (minimum-diameter setpoint, mm), x<b> (maximum, mm),
// then lamps and splices; states packs each value's ValueState in 3 bits, in
// the order of the columns (d1 in bits 0 to 2 ... splices in bits 51 to 53).
class TrendFile {
public:
    enum class Mode : std::uint8_t {
        Record, // read-write, made with its folder when missing
        Read,   // an existing file, never written; the panel's log beside it is read too
    };
    struct Options {
        Mode mode = Mode::Record;
        std::uint64_t limitBytes = 64ull << 20; // what the rows may take in the file
        std::int64_t spanMs = HistorySpanMs;    // how far back a machine's history reaches
    };

    TrendFile(const std::string& path, Options options);
    TrendFile(const TrendFile&) = delete;
    TrendFile& operator=(const TrendFile&) = delete;
    ~TrendFile();

    const std::string& path() const noexcept { return db_.path(); }

    // Appends the samples in one transaction, then keeps the file within its
    // span and limit. Record mode only.
    void append(const std::vector<MachineSample>& samples);
    // The samples of machine with fromMs <= t <= toMs, oldest first.
    std::vector<TrendSample> samples(const std::string& machine, std::int64_t fromMs, std::int64_t toMs);
    // The designations of the machines in the file, in order.
    std::vector<std::string> machines();
    // The designations recorded for machine number machineNr, in order.
    std::vector<std::string> machinesNumbered(std::int16_t machineNr);
    // The bytes the rows take now (the pages in use).
    std::uint64_t usedBytes();

private:
    void makeSchema();
    void prune(const std::vector<MachineSample>& samples);

    Options options_;
    sqlite::Connection db_;
};

// The 18 states of a sample packed as stored, and back; a stored state that
// is no ValueState reads as Bad.
std::int64_t packStates(const TrendSample& s);
void unpackStates(std::int64_t packed, TrendSample& s);

} // namespace dravon38::trend
