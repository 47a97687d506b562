#pragma once

#include <dravon38/Variant.h>
#include <dravon38/WriteOutcome.h>

#include "platform/link/modbus/ModbusEndpoint.h"
#include "platform/link/modbus/ModbusSink.h"
#include "platform/link/modbus/ModbusTagMap.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace dravon38::modbus {

struct PollerSettings {
    std::chrono::milliseconds period{500};           // from the start of one poll to the start of the next
    std::chrono::milliseconds responseTimeout{1000}; // one request; longer is a timeout: every value Stale
    std::chrono::milliseconds connectTimeout{1000};  // making the connection; longer counts as unreachable
    std::chrono::milliseconds writeTimeout{2000};    // a write and its read-back, as the caller waits
    std::chrono::milliseconds firstRetry{500};       // reconnect backoff: first wait, doubled each time ...
    std::chrono::milliseconds lastRetry{10000};      // ... up to this
    // Tags read alone since their group was refused try the group again after this.
    std::chrono::milliseconds regroupAfter{60000};
};

// One write the poller carries out on a writer's behalf, who waits for it
// on a thread of its own.
class WriteTicket {
public:
    WriteTicket() = default;
    WriteTicket(const WriteTicket&) = delete;
    WriteTicket& operator=(const WriteTicket&) = delete;
    virtual ~WriteTicket() = default;

    // Called once on the poller's thread right before the write is sent:
    // false when the writer no longer waits for it, and nothing is sent.
    virtual bool take() noexcept = 0;
    // Called once on the poller's thread after take(): nullopt when the value
    // was written (and read back as written), else the failure and its reason.
    virtual void settle(std::optional<WriteFailed::Reason> failure, std::string reason) noexcept = 0;
};

// What the poller has done so far; for the benchmark, the tests and the log.
struct PollerCounts {
    std::uint64_t polls = 0;    // polls answered in full
    std::uint64_t requests = 0; // read requests sent, in polls and read-backs
    std::uint64_t connects = 0; // connections made
    std::uint64_t lastPoll = 0; // read requests of the last poll answered in full (with read-backs in between)
};

// Reads the tags of a map from one Modbus TCP server on a thread of its own,
// every period, into a sink, and writes single values on a caller's behalf.
// A server that is gone, slow or refuses the connection never blocks the
// caller: reads only ever come from the sink, and a write is queued and
// settled through its ticket, for the caller to wait for as it likes.
//
// A poll reads the tags of the machine the screen shows (show()) and those of
// no station; the others are handed to the sink as Stale. A refused register
// (an exception answer) makes its value Bad alone: the request it shared is
// read again tag by tag, and those tags stay single for a while. A timeout, a
// broken connection or an answer that is not the one asked for (another
// transaction's or unit's, a lying length; reported once per kind) makes
// every value Stale and the poller reconnects, waiting 0.5 s, then twice as
// long each time up to 10 s.
class ModbusPoller {
public:
    // Starts the thread; map and sink must be valid, the sink must outlive the
    // poller. shown: the designation of the machine to read, empty for all.
    ModbusPoller(Endpoint endpoint, TagMap map, ModbusSink& sink, PollerSettings settings = {}, std::string shown = {});
    ModbusPoller(const ModbusPoller&) = delete;
    ModbusPoller& operator=(const ModbusPoller&) = delete;
    // Stops the thread: a request under way is cut off, a write waiting fails LinkDown.
    ~ModbusPoller();

    // Queues a write of value to the mapped variable name and returns; the
    // poller sends it in the order queued and confirms it by reading the
    // register back (the change signal, which the machine clears as it takes
    // the setpoints over, is confirmed by the write's answer alone), then
    // settles the ticket: Refused for an exception answer or a read-back that
    // differs, Timeout or LinkDown when the link fails on the way. Throws
    // WriteFailed: LinkDown when the link is down (nothing is kept for
    // later), Refused for a name the map does not carry, a read-only table,
    // or a value the register cannot hold (nothing is sent).
    void submit(std::string_view name, const Variant& value, std::shared_ptr<WriteTicket> ticket);

    // From any thread: from the next poll on, read only the tags of the station
    // of designation and those of no station; empty: every tag.
    void show(std::string designation);

    // Whether the last poll was answered (the connection is up).
    bool up() const noexcept { return up_.load(std::memory_order_acquire); }
    PollerCounts counts() const;
    const TagMap& map() const noexcept { return map_; }
    const Endpoint& endpoint() const noexcept { return endpoint_; }

private:
    struct WriteJob;
    struct Worker;

    Endpoint endpoint_;
    TagMap map_;
    ModbusSink& sink_;
    PollerSettings settings_;

    std::atomic<bool> up_{false};
    mutable std::mutex mutex_; // guards queue_, stopping_, shown_ and the counts
    std::condition_variable wake_;
    std::deque<std::shared_ptr<WriteJob>> queue_;
    bool stopping_ = false;
    std::string shown_;
    bool shownChanged_ = true; // the worker has not planned for shown_ yet
    PollerCounts counts_;

    std::unique_ptr<Worker> worker_;
    std::thread thread_;
};

} // namespace dravon38::modbus
