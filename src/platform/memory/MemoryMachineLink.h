#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/VariablenDienst.h>
#include <dravon38/WriteOutcome.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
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
// while the link is down, and every write goes out on its way (startWrite),
// for its writer to wait for the answer its own way.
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
    // How long a writer waits for an answer.
    std::chrono::milliseconds timeout{2000};
    // Every write the screen sent (link up), in order; a write not sent is not listed.
    std::vector<std::pair<std::string, Variant>> sent;
    // The writes sent that the machine leaves unanswered (Answer::NoAnswer),
    // in order: settling one answers it late (the machine's store keeps its
    // value), Abandoned stands for its deadline.
    std::vector<std::shared_ptr<PendingWrite>> unanswered;

    // Sends the write and waits for the answer by blocking, as a tool does.
    void VariableSchreiben(std::string_view name, const Variant& value) override;
    // Sends the write and returns it answered as told: a value taken is in the
    // machine's store at once. A name the link does not carry is written
    // straight through, up or down.
    std::shared_ptr<PendingWrite> startWrite(std::string_view name, const Variant& value) override;
    // Throws PlatformError for a name never received, as a link with nothing in its cache does.
    Variant VariableLesen(std::string_view name) override;
    ValueState state(std::string_view name) const override;
    LinkStatus link() const override { return status; }

private:
    VariablenDienst& machine_;
    std::map<std::string, ValueState, std::less<>> states_;
};

} // namespace dravon38
