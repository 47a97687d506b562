/*
 * Connects the poller's thread to the value cache that the screen side reads. start() creates a
 * ModbusPoller with this object as its sink, and the poller then calls polled(), lost() and
 * report() from its own thread. Writes go the other way: send() queues a value in the poller,
 * whose answer reaches the caller's PendingWrite through a PendingTicket. pollerMutex_ covers the
 * poller's lifetime and the shown designation; the sink callbacks do not take it.
 */
#include "platform/link/modbus/ModbusLink.h"

#include "platform/link/LinkErrors.h"
#include "platform/link/ValueRules.h"

namespace dravon38::modbus {

namespace {

// Settles the link's pending write from the poller's answer.
struct PendingTicket final : WriteTicket {
    explicit PendingTicket(std::shared_ptr<PendingWrite> w) : write(std::move(w)) {}
    std::shared_ptr<PendingWrite> write;

    // A writer that has given up has settled the write Abandoned: nothing is sent then.
    bool take() noexcept override { return !write->settled(); }
    // Timeout and LinkDown both end as Lost; only Refused keeps its own outcome. An exception
    // leaving this noexcept method would end the program, hence the catch-all.
    void settle(std::optional<WriteFailed::Reason> failure, std::string reason) noexcept override
    {
        try {
            if (!failure)
                write->settle(PendingWrite::Outcome::Accepted);
            else if (*failure == WriteFailed::Reason::Refused)
                write->settle(PendingWrite::Outcome::Refused, std::move(reason));
            else
                write->settle(PendingWrite::Outcome::Lost, std::move(reason));
        } catch (...) {
            // Only the reason's copy can fail; the writer's own timeout settles the write then.
        }
    }
};

std::int32_t numberOf(LinkEvent e)
{
    switch (e) {
    case LinkEvent::ValueBad:
        return linkError::BadMessage;
    case LinkEvent::LinkBack:
        return linkError::LinkRestored;
    case LinkEvent::LinkLost:
    case LinkEvent::Failure:
        return linkError::LinkLost;
    case LinkEvent::WrongTransactionId:
        return linkError::WrongTransactionId;
    case LinkEvent::WrongProtocolId:
        return linkError::WrongProtocolId;
    case LinkEvent::WrongUnitId:
        return linkError::WrongUnitId;
    case LinkEvent::WrongLength:
        return linkError::WrongLength;
    case LinkEvent::CutAnswer:
        return linkError::CutAnswer;
    case LinkEvent::WrongFunction:
        return linkError::WrongFunction;
    case LinkEvent::WrongByteCount:
        return linkError::WrongByteCount;
    case LinkEvent::WrongEcho:
        return linkError::WrongEcho;
    }
    return linkError::LinkLost;
}

} // namespace

// map_ is declared before cache_, so the size is read from the finished member and not from the
// moved-from parameter: 3 tags give 16, 40 tags give 40.
ModbusLink::ModbusLink(Endpoint endpoint, TagMap map, PollerSettings settings, Fehlermelder* reporter)
    : endpoint_(std::move(endpoint)), map_(std::move(map)), settings_(settings),
      cache_(std::max<std::size_t>(16, map_.tags().size())), reports_(reporter)
{
    cache_.linkDown(LinkProblem::None, "not connected yet to " + endpoint_.text());
}

ModbusLink::~ModbusLink()
{
    // Ends the poller's thread while the object is still whole, as that thread calls back into it.
    stop();
}

void ModbusLink::start()
{
    // Does nothing while a poller exists. A new one gets shown_, so a designation set before
    // start() or kept across stop() counts from its first poll.
    const std::lock_guard l(pollerMutex_);
    if (!poller_)
        poller_ = std::make_unique<ModbusPoller>(endpoint_, map_, static_cast<ModbusSink&>(*this), settings_, shown_);
}

void ModbusLink::showMachine(std::string designation)
{
    const std::lock_guard l(pollerMutex_);
    shown_ = designation;
    if (poller_)
        poller_->show(std::move(designation));
}

void ModbusLink::stop() noexcept
{
    std::unique_ptr<ModbusPoller> gone;
    {
        // Only the pointer is taken under the lock. The join comes after it, so send() or counts()
        // finds no poller instead of waiting for the thread to end.
        const std::lock_guard l(pollerMutex_);
        gone = std::move(poller_);
    }
    if (!gone)
        return;
    gone.reset(); // joins the poller's thread; a write waiting fails LinkDown
    // Set after the join, when the old poller can no longer overwrite this status.
    cache_.linkDown(LinkProblem::Stopped, "the link to " + endpoint_.text() + " has stopped");
}

std::shared_ptr<PendingWrite> ModbusLink::send(std::string_view name, const Variant& value)
{
    auto write = std::make_shared<PendingWrite>(name, writeTimeout());
    const std::lock_guard l(pollerMutex_);
    if (!poller_)
        throw WriteFailed(WriteFailed::Reason::LinkDown, "Not sent: the link to " + endpoint_.text() + " is stopped");
    // The lock keeps stop() from destroying the poller during the call, and is held briefly
    // because submit() only queues. If submit() throws, the caller gets WriteFailed and no
    // PendingWrite.
    poller_->submit(name, value, std::make_shared<PendingTicket>(write));
    return write;
}

std::string ModbusLink::describe() const
{
    return endpoint_.text() + ", " + std::to_string(map_.tags().size()) + " variables in the tag map";
}

PollerCounts ModbusLink::counts() const
{
    const std::lock_guard l(pollerMutex_);
    return poller_ ? poller_->counts() : PollerCounts{};
}

// Gets every tag after a full poll, but a single value after a write's read-back.
void ModbusLink::polled(std::span<const PolledValue> values)
{
    // The first poll after the link came (back) has read everything again.
    if (!cache_.up())
        cache_.linkUp();
    Variant held;
    for (const PolledValue& v : values) {
        if (v.state == ValueState::Stale) {
            // Not read, as its machine is not shown: the last value stays, no longer live.
            const ValueState now = cache_.state(v.name);
            if (now == ValueState::Stale || now == ValueState::NeverReceived)
                continue;
            // The old arrival time is passed on, so the value does not look newly received. An
            // entry without a value keeps its state.
            if (const auto last = cache_.entry(v.name); last && last->hasValue)
                cache_.take(v.name, last->value, ValueState::Stale, last->arrival);
            continue;
        }
        if (v.state != ValueState::Good) {
            if (cache_.state(v.name) != ValueState::Bad)
                cache_.refuse(v.name);
            continue;
        }
        if (auto problem = valueProblem(v.name, v.value)) {
            // Must be the same text as the key given to clear() below.
            const std::string key = "value " + std::string(v.name);
            reports_.reportOnce(key, linkError::BadMessage,
                                "Modbus " + endpoint_.text() + ": '" + std::string(v.name) + "': " + *problem);
            if (cache_.state(v.name) != ValueState::Bad)
                cache_.refuse(v.name);
            continue;
        }
        // A poll reads what has not changed as well: only a change is news for the cache's observers.
        if (cache_.state(v.name) == ValueState::Good && cache_.read(v.name, held) && held == v.value)
            continue;
        // Reached by a changed value or a return to Good: 50, then Bad, then 50 again is taken,
        // because the state was not Good.
        reports_.clear("value " + std::string(v.name));
        cache_.take(v.name, v.value, ValueState::Good);
    }
}

void ModbusLink::lost(LinkProblem problem, std::string_view reason)
{
    cache_.linkDown(problem, std::string(reason));
}

void ModbusLink::report(LinkEvent event, std::string_view text)
{
    // Not reportOnce(), since the poller itself remembers which bad values and wrong answers it
    // has told.
    reports_.report(numberOf(event), std::string(text));
}

} // namespace dravon38::modbus
