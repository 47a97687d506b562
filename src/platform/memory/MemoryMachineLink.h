#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/VariablenDienst.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravon38 {

// A machine link held in memory, for tests and for trying the screen's cues
// without a broker: the values of a machine's store, a state per name and
// the link's status, all set by the caller, and writes that the machine side
// answers as told (taken, refused, never answered). It behaves as a real link
// towards the screen: a name never received cannot be read, nothing is sent
// while the link is down, and every write waits for its answer through the
// waiter it was given.
class MemoryMachineLink : public VariablenDienst, public ValueStates {
public:
    // How the machine answers a write of one name.
    struct Answer {
        enum class Kind { Take, Refuse, NoAnswer };
        Kind kind = Kind::Take;
        std::string reason; // the machine's words for a refusal

        static Answer refuse(std::string why) { return {Kind::Refuse, std::move(why)}; }
        static Answer noAnswer() { return {Kind::NoAnswer, {}}; }
    };

    // machine: the machine's own store, which must outlive the link.
    explicit MemoryMachineLink(VariablenDienst& machine) noexcept : machine_(machine) {}

    // The names the link carries; every other name is the panel's own: always
    // Good, read and written straight through, up or down. Null: every name.
    std::function<bool(std::string_view name)> carries;
    // State of the carried names not set with setState; Good at the start.
    ValueState defaultState = ValueState::Good;
    void setState(std::string_view name, ValueState s);
    LinkStatus status;
    // Answers by variable name; a name not listed gets defaultAnswer.
    std::map<std::string, Answer, std::less<>> answers;
    Answer defaultAnswer;
    // Called each time the waiter asks whether the answer has come; true ends
    // the wait (the answer arrived or, for NoAnswer, the deadline passed).
    // Null: the answer is there at once.
    std::function<bool()> whileWaiting;
    // How writes wait for their answer; the waiter must outlive the writes.
    WriteWaiter* waiter = &blockingWriteWaiter();
    std::chrono::milliseconds timeout{2000};
    // Every write the screen sent (link up), in order; a write not sent is not listed.
    std::vector<std::pair<std::string, Variant>> sent;

    void VariableSchreiben(std::string_view name, const Variant& value) override;
    // Throws PlatformError for a name never received, as a link with nothing in its cache does.
    Variant VariableLesen(std::string_view name) override;
    ValueState state(std::string_view name) const override;
    LinkStatus link() const override { return status; }

private:
    VariablenDienst& machine_;
    std::map<std::string, ValueState, std::less<>> states_;
};

} // namespace dravon38
