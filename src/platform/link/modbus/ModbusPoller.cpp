#include "platform/link/modbus/ModbusPoller.h"

#include "platform/PlatformError.h"
#include "platform/link/modbus/ModbusClient.h"
#include "platform/link/modbus/ModbusCodec.h"
#include "platform/link/modbus/ModbusPlan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace dravon38::modbus {

namespace {

using Clock = std::chrono::steady_clock;

std::string inQuotes(std::string_view name)
{
    std::string q = "'";
    return q.append(name).append("'");
}

LinkEvent eventOf(FrameFault f)
{
    switch (f) {
    case FrameFault::TransactionId:
        return LinkEvent::WrongTransactionId;
    case FrameFault::ProtocolId:
        return LinkEvent::WrongProtocolId;
    case FrameFault::UnitId:
        return LinkEvent::WrongUnitId;
    case FrameFault::Length:
        return LinkEvent::WrongLength;
    case FrameFault::Cut:
        return LinkEvent::CutAnswer;
    case FrameFault::Function:
        return LinkEvent::WrongFunction;
    case FrameFault::ByteCount:
        return LinkEvent::WrongByteCount;
    case FrameFault::Echo:
        return LinkEvent::WrongEcho;
    }
    return LinkEvent::WrongLength;
}

} // namespace

// A queued write: what goes on the wire, and whom to tell.
struct ModbusPoller::WriteJob {
    // Index into the map's tags, and so into the worker's values, alone and bad as well.
    std::size_t tag = 0;
    Encoded encoded;
    std::shared_ptr<WriteTicket> ticket;

    // finish() may follow only when this returned true; a job whose writer has given up is dropped
    // without being settled.
    bool take() { return ticket->take(); }
    void finish(std::optional<WriteFailed::Reason> why = std::nullopt, std::string what = {})
    {
        ticket->settle(why, std::move(what));
    }
};

// What only the poller's thread touches.
struct ModbusPoller::Worker {
    explicit Worker(ModbusPoller& p)
        : owner(p), client(p.endpoint_, p.settings_.responseTimeout, p.settings_.connectTimeout),
          values(p.map_.tags().size()), alone(p.map_.tags().size(), false), bad(p.map_.tags().size(), false)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i].name = p.map_.tags()[i].name;
        replan();
    }

    ModbusPoller& owner;
    ModbusClient client;
    std::vector<ReadRequest> plan;
    std::vector<PolledValue> values; // one per tag, by index; handed to the sink after each poll
    std::vector<bool> alone;         // tags read on their own since their group was refused
    std::vector<bool> bad;           // tags whose Bad state has been reported
    std::vector<bool> unread;        // tags of machines the screen does not show
    Clock::time_point regroupAt{};
    bool downReported = false;
    std::optional<LinkProblem> told;            // the problem the sink was told of in this outage
    std::array<bool, FrameFaultCount> faults{}; // the kinds of wrong answers reported in this outage
    // Keeps the first answered poll from being reported as a link that came back.
    bool everUp = false;
    // Zero after an answered poll. With the default settings the waits after that are 500, 1000,
    // 2000, 4000, 8000 and then 10000 ms.
    std::chrono::milliseconds retry{0};
    // Both buffers are filled from index 0 by each read, so an answer must be taken out before the
    // next request is sent.
    std::array<std::uint16_t, MaxReadRegisters> registers{};
    std::array<std::uint8_t, MaxReadBits> bits{};

    const std::vector<Tag>& tags() const { return owner.map_.tags(); }

    void run();
    void replan() { plan = planReads(owner.map_, alone, unread); }
    void followShown();
    bool pollOnce();
    Outcome read(const ReadRequest& r);
    void take(std::size_t tag, const ReadRequest& r);
    void markBad(std::size_t tag, const std::string& why);
    void markGood(std::size_t tag, Variant v);
    bool serveWrites();
    bool serve(WriteJob& job);
    bool failedUnder(WriteJob& job, const Outcome& how, const std::string& what);
    void linkDown(const Outcome& how);
    void failQueued(WriteFailed::Reason why, const std::string& text);
    // Waits until deadline, serving writes as they come; false when stopping.
    bool idle(Clock::time_point deadline, bool connected);
    void count(std::uint64_t PollerCounts::*what)
    {
        std::lock_guard lock(owner.mutex_);
        ++(owner.counts_.*what);
    }
};

void ModbusPoller::Worker::run()
{
    for (;;) {
        {
            std::lock_guard lock(owner.mutex_);
            if (owner.stopping_)
                return;
        }
        if (!client.connected()) {
            const Outcome o = client.connect();
            if (!o.done()) {
                linkDown(o);
                retry = std::clamp(retry * 2, owner.settings_.firstRetry, owner.settings_.lastRetry);
                if (!idle(Clock::now() + retry, false))
                    return;
                continue;
            }
            count(&PollerCounts::connects);
            // A new connection may be to a server that has changed: every group is tried again.
            std::fill(alone.begin(), alone.end(), false);
            replan();
            regroupAt = Clock::now() + owner.settings_.regroupAfter;
        }
        const auto started = Clock::now();
        if (!pollOnce()) {
            // A server that takes the connection and then fails is backed off
            // like one that refuses it: only an answered poll starts over.
            retry = std::clamp(retry * 2, owner.settings_.firstRetry, owner.settings_.lastRetry);
            if (!idle(Clock::now() + retry, false))
                return;
            continue;
        }
        retry = std::chrono::milliseconds{0};
        if (!idle(started + owner.settings_.period, true))
            return;
    }
}

Outcome ModbusPoller::Worker::read(const ReadRequest& r)
{
    count(&PollerCounts::requests);
    Outcome o = isBitTable(r.table) ? client.readBits(r.unit, r.table, r.address, r.count, bits)
                                    : client.readRegisters(r.unit, r.table, r.address, r.count, registers);
    // A wrong answer is told with the request it came for: the place to look on the gateway.
    if (o.kind == Outcome::Kind::BadAnswer)
        o.text = "reading unit " + std::to_string(r.unit) + " " + std::string(tableName(r.table)) + " " +
                 std::to_string(r.address) +
                 (r.count > 1 ? ".." + std::to_string(r.address + r.count - 1) : std::string()) + ", " + o.text;
    return o;
}

// The value of tag out of the answer to r.
void ModbusPoller::Worker::take(std::size_t tag, const ReadRequest& r)
{
    const Tag& t = tags()[tag];
    // Offset into the answer: a tag at 12 in a request that starts at 10 is found at index 2.
    const std::size_t at = t.address - r.address;
    const Decoded d = isBitTable(t.table)
                          ? decodeBit(t, bits[at] != 0)
                          : decodeRegisters(t, std::span<const std::uint16_t>(registers).subspan(at, width(t.type)));
    if (d.value)
        markGood(tag, *d.value);
    else
        markBad(tag, d.problem);
}

void ModbusPoller::Worker::markBad(std::size_t tag, const std::string& why)
{
    values[tag].state = ValueState::Bad;
    values[tag].value = Variant();
    // Reported on the change to Bad only; a register that stays refused would otherwise be
    // reported on every poll. markGood() clears the flag, so a later failure is reported anew.
    if (bad[tag])
        return;
    bad[tag] = true;
    const Tag& t = tags()[tag];
    owner.sink_.report(LinkEvent::ValueBad, "Modbus " + owner.endpoint_.text() + ": " + inQuotes(t.name) + " (" +
                                                placeText(t) + ", line " + std::to_string(t.line) +
                                                " of the map): " + why);
}

void ModbusPoller::Worker::markGood(std::size_t tag, Variant v)
{
    values[tag].state = ValueState::Good;
    values[tag].value = std::move(v);
    bad[tag] = false;
}

// The machine the screen shows changed: its tags are read from this poll
// on, the others are handed on as stale, keeping their last values.
void ModbusPoller::Worker::followShown()
{
    std::string shown;
    {
        std::lock_guard lock(owner.mutex_);
        if (!owner.shownChanged_)
            return;
        owner.shownChanged_ = false;
        shown = owner.shown_;
    }
    unread = otherStations(owner.map_, shown);
    for (std::size_t i = 0; i < unread.size(); ++i) {
        if (unread[i]) {
            values[i].state = ValueState::Stale;
            values[i].value = Variant();
        }
    }
    replan();
}

bool ModbusPoller::Worker::pollOnce()
{
    followShown();
    if (Clock::now() >= regroupAt && std::find(alone.begin(), alone.end(), true) != alone.end()) {
        std::fill(alone.begin(), alone.end(), false);
        replan();
        regroupAt = Clock::now() + owner.settings_.regroupAfter;
    }
    bool regroup = false;
    const std::uint64_t first = owner.counts().requests;
    for (const ReadRequest& r : plan) {
        if (!serveWrites())
            return false;
        const Outcome o = read(r);
        if (o.done()) {
            for (std::size_t tag : r.tags)
                take(tag, r);
            continue;
        }
        if (o.kind != Outcome::Kind::Exception) {
            linkDown(o);
            return false;
        }
        if (r.tags.size() == 1) {
            markBad(r.tags.front(), o.text);
            continue;
        }
        // One refused register must not cost its neighbours: each tag alone.
        regroup = true;
        for (std::size_t tag : r.tags) {
            alone[tag] = true;
            const Tag& t = tags()[tag];
            const ReadRequest single{t.unit, t.table, t.address, width(t.type), {tag}};
            const Outcome one = read(single);
            if (one.done()) {
                take(tag, single);
            } else if (one.kind == Outcome::Kind::Exception) {
                markBad(tag, one.text);
            } else {
                linkDown(one);
                return false;
            }
        }
    }
    if (regroup)
        replan();
    if (!serveWrites())
        return false;

    if (!owner.up_.exchange(true, std::memory_order_acq_rel) && everUp)
        owner.sink_.report(LinkEvent::LinkBack, "Modbus " + owner.endpoint_.text() + ": the link is back");
    everUp = true;
    downReported = false;
    told.reset();
    faults.fill(false);
    owner.sink_.polled(values);
    {
        std::lock_guard lock(owner.mutex_);
        ++owner.counts_.polls;
        owner.counts_.lastPoll = owner.counts_.requests - first;
    }
    return true;
}

void ModbusPoller::Worker::linkDown(const Outcome& how)
{
    const std::string& reason = how.text;
    // A control on Modbus TCP is reached directly, not through a broker.
    const LinkProblem problem = how.kind == Outcome::Kind::Timeout     ? LinkProblem::ControlNoAnswer
                                : how.kind == Outcome::Kind::BadAnswer ? LinkProblem::BadAnswers
                                : everUp                               ? LinkProblem::Lost
                                                                       : LinkProblem::ControlUnreachable;
    owner.up_.store(false, std::memory_order_release);
    failQueued(WriteFailed::Reason::LinkDown,
               "not sent: the Modbus link to " + owner.endpoint_.text() + " is down (" + reason + ")");
    if (how.kind == Outcome::Kind::BadAnswer) {
        // A server that keeps answering wrongly is told of once per kind of
        // wrong answer, not on every reconnection.
        bool& reported = faults[static_cast<std::size_t>(how.fault)];
        if (!reported)
            owner.sink_.report(eventOf(how.fault), "Modbus " + owner.endpoint_.text() + ": " + reason +
                                                       "; the answer is not taken and the connection is made again");
        reported = true;
    }
    // The status follows what goes wrong now: a link that connects and then
    // gets wrong answers is no longer unreachable.
    if (told != problem) {
        told = problem;
        owner.sink_.lost(problem, reason);
    }
    if (downReported || how.kind == Outcome::Kind::BadAnswer)
        return;
    downReported = true;
    owner.sink_.report(LinkEvent::LinkLost, "Modbus " + owner.endpoint_.text() + ": the link is down (" + reason + ")");
}

void ModbusPoller::Worker::failQueued(WriteFailed::Reason why, const std::string& text)
{
    std::deque<std::shared_ptr<WriteJob>> jobs;
    {
        std::lock_guard lock(owner.mutex_);
        // The jobs are moved out under the lock and settled after it is released, so a ticket may
        // take its time or call back into the poller.
        jobs.swap(owner.queue_);
    }
    for (auto& job : jobs) {
        if (job->take())
            job->finish(why, text);
    }
}

// Carries out queued writes one after another until none is left. True means the queue is empty;
// false means the poller is stopping or the link failed. Only the poller's thread removes jobs,
// which keeps them in the order submitted.
bool ModbusPoller::Worker::serveWrites()
{
    for (;;) {
        std::shared_ptr<WriteJob> job;
        {
            std::lock_guard lock(owner.mutex_);
            if (owner.stopping_)
                return false;
            if (owner.queue_.empty())
                return true;
            job = std::move(owner.queue_.front());
            owner.queue_.pop_front();
        }
        // A write its writer no longer waits for is skipped, and the loop goes on with the next.
        if (job->take() && !serve(*job))
            return false;
    }
}

// The link failed under a write: the write fails with how, every value turns stale.
bool ModbusPoller::Worker::failedUnder(WriteJob& job, const Outcome& how, const std::string& what)
{
    // A wrong answer is told with the write it came for, in the log and the
    // link's status before the writer hears of it, so that whoever the writer
    // tells finds the reason already there.
    Outcome told = how;
    if (how.kind == Outcome::Kind::BadAnswer)
        told.text = what + how.text;
    linkDown(told);
    job.finish(how.kind == Outcome::Kind::Timeout ? WriteFailed::Reason::Timeout : WriteFailed::Reason::LinkDown,
               what + how.text);
    return false;
}

// One write and its read-back; false when the link failed on the way.
bool ModbusPoller::Worker::serve(WriteJob& job)
{
    const Tag& t = tags()[job.tag];
    const std::string where = inQuotes(t.name) + " (" + placeText(t) + ")";
    const Encoded& e = job.encoded;
    // submit() has already turned away read-only tables, so what is not a coil here is a holding
    // register.
    const Outcome w =
        t.table == Table::Coil
            ? client.writeBit(t.unit, t.address, e.words[0] != 0)
            : client.writeRegisters(t.unit, t.address, std::span<const std::uint16_t>(e.words.data(), e.count));
    if (w.kind == Outcome::Kind::Exception) {
        job.finish(WriteFailed::Reason::Refused, where + " refused: " + w.text);
        // The server answered, so the link stands and the writes still queued go ahead.
        return true;
    }
    if (!w.done())
        return failedUnder(job, w, where + ": ");
    // The change signal is a command the machine clears as it acts on it: its
    // read-back would race the machine, so the write's answer confirms it.
    if (t.use == ScreenUse::Writes) {
        job.finish();
        return true;
    }
    const ReadRequest back{t.unit, t.table, t.address, e.count, {job.tag}};
    const Outcome r = read(back);
    if (r.kind == Outcome::Kind::Exception) {
        job.finish(WriteFailed::Reason::Refused, where + " written, but reading it back was refused: " + r.text);
        return true;
    }
    if (!r.done())
        return failedUnder(job, r, where + " written, but not read back: ");
    // The comparison is made on raw words, before scaling, so rounding in the decoded value cannot
    // pass for a difference. Bits are brought to 0 or 1 first.
    Encoded held;
    held.count = e.count;
    for (std::uint16_t i = 0; i < e.count; ++i)
        held.words[i] = isBitTable(t.table) ? std::uint16_t{bits[i] != 0} : registers[i];
    // What the machine holds now is the value, whether or not it is what was written.
    take(job.tag, back);
    // Handed over before the ticket is settled, so a writer that wakes up finds the sink already
    // told what the machine holds.
    owner.sink_.polled(std::span<const PolledValue>(&values[job.tag], 1));
    if (!(held == e)) {
        job.finish(WriteFailed::Reason::Refused, where + ": the machine holds " + rawText(t, held.words) + " after " +
                                                     rawText(t, e.words) + " was written");
        return true;
    }
    job.finish();
    return true;
}

// The deadline stays fixed while writes are served, so they do not push the next poll back by a
// full period.
bool ModbusPoller::Worker::idle(Clock::time_point deadline, bool connected)
{
    for (;;) {
        {
            std::unique_lock lock(owner.mutex_);
            // The predicate is tested before sleeping, so a write queued or a stop requested
            // earlier is not missed, and a spurious wake-up goes back to waiting.
            owner.wake_.wait_until(lock, deadline, [&] { return owner.stopping_ || !owner.queue_.empty(); });
            if (owner.stopping_)
                return false;
            // Neither stopping nor a job waiting means that the deadline was reached.
            if (owner.queue_.empty())
                return true;
        }
        if (!connected) {
            failQueued(WriteFailed::Reason::LinkDown,
                       "not sent: the Modbus link to " + owner.endpoint_.text() + " is down");
            continue;
        }
        if (!serveWrites())
            return !client.connected() ? true : false;
    }
}

ModbusPoller::ModbusPoller(Endpoint endpoint, TagMap map, ModbusSink& sink, PollerSettings settings, std::string shown)
    : endpoint_(std::move(endpoint)), map_(std::move(map)), sink_(sink), settings_(settings), shown_(std::move(shown))
{
    worker_ = std::make_unique<Worker>(*this);
    thread_ = std::thread([this] {
        // Nothing may leave the thread: what fails here is reported, the link
        // counts as down, and the poller starts over.
        for (;;) {
            try {
                worker_->run();
                break;
            } catch (const std::exception& e) {
                worker_->client.close();
                up_.store(false, std::memory_order_release);
                try {
                    sink_.report(LinkEvent::Failure,
                                 "Modbus " + endpoint_.text() + ": the link failed and starts over: " + e.what());
                } catch (...) {
                    // The sink itself is failing; the next round tries it again.
                }
                if (!worker_->idle(std::chrono::steady_clock::now() + settings_.firstRetry, false))
                    break;
            }
        }
        worker_->failQueued(WriteFailed::Reason::LinkDown, "not sent: the Modbus link has stopped");
    });
}

ModbusPoller::~ModbusPoller()
{
    {
        // Setting the flag under the lock keeps the stop from falling between the predicate test
        // in idle() and its sleep, where the wake-up would be lost.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The thread may be blocked in a request, where wake_ does not reach it. This is the one use
    // of the client from outside the poller's thread.
    worker_->client.interrupt();
    thread_.join();
}

void ModbusPoller::show(std::string designation)
{
    std::lock_guard lock(mutex_);
    if (designation == shown_)
        return;
    shown_ = std::move(designation);
    shownChanged_ = true;
}

PollerCounts ModbusPoller::counts() const
{
    std::lock_guard lock(mutex_);
    return counts_;
}

// Runs on the caller's thread. When it throws, the job was not queued and the ticket is never
// taken or settled, so the exception is the only answer.
void ModbusPoller::submit(std::string_view name, const Variant& value, std::shared_ptr<WriteTicket> ticket)
{
    // A write the map cannot carry is refused here, as a machine would refuse
    // it: the screen keeps its field marked, and nothing goes on the wire.
    const Tag* tag = map_.find(name);
    if (!tag)
        throw WriteFailed(WriteFailed::Reason::Refused, "the Modbus map has no variable " + inQuotes(name));
    if (!isWritable(tag->table))
        throw WriteFailed(WriteFailed::Reason::Refused,
                          inQuotes(name) + " lies in the read-only " + std::string(tableName(tag->table)) + " table");
    auto job = std::make_shared<WriteJob>();
    // find() points into the map's own tags, so the distance from the first one is the index: the
    // fourth tag gives 3.
    job->tag = static_cast<std::size_t>(tag - map_.tags().data());
    try {
        job->encoded = encode(*tag, value);
    } catch (const PlatformError& e) {
        throw WriteFailed(WriteFailed::Reason::Refused, e.description());
    }
    job->ticket = std::move(ticket);
    // Checked after name, table and value, so a write that could never succeed is Refused even
    // while the link is down.
    if (!up())
        throw WriteFailed(WriteFailed::Reason::LinkDown,
                          "not sent: the Modbus link to " + endpoint_.text() + " is down");
    {
        std::lock_guard lock(mutex_);
        // Tested under the same lock as the push; otherwise a job could enter the queue after the
        // thread's last failQueued() and never be settled.
        if (stopping_)
            throw WriteFailed(WriteFailed::Reason::LinkDown, "not sent: the Modbus link has stopped");
        queue_.push_back(std::move(job));
    }
    wake_.notify_all();
}

} // namespace dravon38::modbus
