#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/Variant.h>

#include "platform/Services.h"
#include "platform/link/LinkVariables.h"
#include "platform/link/modbus/ModbusLink.h"
#include "support/Processes.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dravon38::modbus::test {

// Every report, for a test to count.
class RecordingReporter final : public Fehlermelder {
public:
    void ErrMessage(double, const std::string& text, const std::string&, const std::string&, bool) override
    {
        const std::lock_guard l(mutex_);
        reports_.push_back(text);
    }
    void CloseMe() override {}
    std::vector<std::string> reports() const
    {
        const std::lock_guard l(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> reports_;
};

// A Modbus link as the panel has it, its cache and what it reported; tests
// wait on it for what the poller's thread does.
class LinkProbe {
public:
    struct Entry {
        ValueState state = ValueState::NeverReceived;
        Variant value;
    };

    void start(Endpoint endpoint, TagMap map, PollerSettings settings = {})
    {
        link_ = std::make_shared<ModbusLink>(std::move(endpoint), std::move(map), settings, &reporter_);
        link_->start();
        variables_ = std::make_unique<LinkVariables>(link_);
    }
    void stop()
    {
        if (link_)
            link_->stop();
    }

    // As the screen writes: waits for the answer and throws WriteFailed or PlatformError.
    void write(const std::string& name, const Variant& value) { variables_->VariableSchreiben(name, value); }

    Entry entry(const std::string& name) const
    {
        const auto e = link_->cache().entry(name);
        return e ? Entry{e->state, e->value} : Entry{};
    }
    bool up() const { return link_->cache().up(); }
    PollerCounts counts() const { return link_->counts(); }
    std::vector<std::string> reports() const { return reporter_.reports(); }
    int reportsWith(const std::string& text) const
    {
        int n = 0;
        for (const std::string& r : reporter_.reports())
            n += r.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds within)
    {
        return dravon38::test::waitFor(done, within);
    }
    // Waits for n more answered polls after now.
    bool waitForPolls(int n, std::chrono::milliseconds within)
    {
        const std::uint64_t target = counts().polls + static_cast<std::uint64_t>(n);
        return waitFor([&] { return counts().polls >= target; }, within);
    }

private:
    RecordingReporter reporter_;
    std::shared_ptr<ModbusLink> link_;
    std::unique_ptr<LinkVariables> variables_;
};

} // namespace dravon38::modbus::test
