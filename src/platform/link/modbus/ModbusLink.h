#pragma once

#include "platform/link/LinkReports.h"
#include "platform/link/MachineLink.h"
#include "platform/link/modbus/ModbusPoller.h"

#include <memory>
#include <mutex>
#include <string>

namespace dravon38::modbus {

// The panel's side of a Modbus TCP link: a poller reads the variables of the
// tag map into the cache, with the states of every link: those of the machine
// the screen shows (every machine until showMachine() says which), and those
// of no station. A machine no longer shown keeps its last values as stale. An exception
// answer for a register makes that value bad (the last one kept); a timeout
// or a closed connection makes every value stale until the next poll has
// read them all again. A value the screen could not take (a uint16 above
// 32767 in a 16-bit setpoint, a float that is no number) is bad and
// reported, never wrapped. A write goes to a holding register or coil in
// the order it is sent and is confirmed by reading it back.
class ModbusLink final : public MachineLink, private ModbusSink {
public:
    // reporter may be null; it must outlive the link.
    ModbusLink(Endpoint endpoint, TagMap map, PollerSettings settings, Fehlermelder* reporter);
    ~ModbusLink() override;

    void start() override;
    void stop() noexcept override;
    const ValueCache& cache() const noexcept override { return cache_; }
    void observe(std::function<void(std::string_view name)> observer) override { cache_.observe(std::move(observer)); }
    std::shared_ptr<PendingWrite> send(std::string_view name, const Variant& value) override;
    std::chrono::milliseconds writeTimeout() const noexcept override { return settings_.writeTimeout; }
    std::string describe() const override;
    // Polls only the tags of that station (and those of no station) from the next poll on.
    void showMachine(std::string designation) override;

    // What the poller has done; zero before start().
    PollerCounts counts() const;
    const TagMap& map() const noexcept { return map_; }

private:
    void polled(std::span<const PolledValue> values) override;
    void lost(LinkProblem problem, std::string_view reason) override;
    void report(LinkEvent event, std::string_view text) override;

    const Endpoint endpoint_;
    const TagMap map_;
    const PollerSettings settings_;
    ValueCache cache_;
    LinkReports reports_;
    mutable std::mutex pollerMutex_; // guards poller_ and shown_ between start/stop, a writer and the screen
    std::unique_ptr<ModbusPoller> poller_;
    std::string shown_; // the designation the screen shows; empty: every machine
};

} // namespace dravon38::modbus
