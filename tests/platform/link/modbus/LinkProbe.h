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
    void ErrMessage(double number, const std::string& text, const std::string&, const std::string&, bool) override
    {
        const std::lock_guard l(mutex_);
        reports_.push_back(text);
        numbers_.push_back(static_cast<int>(number));
    }
    void CloseMe() override {}
    std::vector<std::string> reports() const
    {
        const std::lock_guard l(mutex_);
        return reports_;
    }
    std::vector<int> numbers() const
    {
        const std::lock_guard l(mutex_);
        return numbers_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> reports_;
    std::vector<int> numbers_;
};

// A Modbus link as the panel has it, its cache and what it reported; tests
// wait on it for what the poller's thread does.
class LinkProbe {
public:
    struct Entry {
        ValueState state = ValueState::NeverReceived;
        Variant value;
    };

    // shown: the machine the screen shows, told before the link starts; empty: every machine.
    void start(Endpoint endpoint, TagMap map, PollerSettings settings = {}, const std::string& shown = {})
    {
        link_ = std::make_shared<ModbusLink>(std::move(endpoint), std::move(map), settings, &reporter_);
        if (!shown.empty())
            link_->showMachine(shown);
        link_->start();
        variables_ = std::make_unique<LinkVariables>(link_);
    }
    void showMachine(const std::string& designation) { link_->showMachine(designation); }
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
    // As the screen sees them: through the link's variable service.
    ValueState shownState(const std::string& name) const { return variables_->state(name); }
    LinkStatus status() const { return variables_->link(); }
    // The first report of that number; empty when there is none.
    std::string reportNumbered(int number) const
    {
        const auto texts = reporter_.reports();
        const auto numbers = reporter_.numbers();
        for (std::size_t i = 0; i < numbers.size() && i < texts.size(); ++i)
            if (numbers[i] == number)
                return texts[i];
        return {};
    }
    int reportsNumbered(int number) const
    {
        int n = 0;
        for (const int r : reporter_.numbers())
            n += r == number ? 1 : 0;
        return n;
    }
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
