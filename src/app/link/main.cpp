// dravon38-link: the commissioning engineer's look at a machine link. It
// reads, follows and writes variables through the same link and cache the
// panel uses, whatever carries the link.
#include "app/common/InstalledLayout.h"
#include "app/common/LinkOptions.h"
#include "app/common/SplitOptionValues.h"
#include "app/common/StreamReporter.h"
#include "app/common/ValueStateWords.h"
#include "platform/PlatformError.h"
#include "platform/link/LinkFactory.h"
#include "platform/link/LinkVariables.h"
#include "platform/link/mqtt/FlatJson.h"

#include <dravon38/VariableNames.h>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>

namespace {

using namespace dravon38;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* Usage =
    "usage: dravon38-link --link URL [--base DIR | --config DIR ...] [--prefix P] [--map FILE] [--wait SECONDS] "
    "COMMAND\n"
    "  URL                            mqtt://HOST:PORT, mqtts://HOST:PORT or modbus://HOST:PORT\n"
    "  --map FILE                     the tag map of a modbus:// link (default Parameter\\Modbus.csv below --base)\n"
    "  --base DIR, --config DIR, --state DIR, --data DIR   the file base whose Parameter\\Link.ini is read\n"
    "                                 (default: the one installed beside the tool)\n"
    "  read [--machine N | NAME...]   every variable the screen reads for machine N (default 1), with value and state\n"
    "  watch [--machine N | NAME...] [--for SECONDS]   follow changes until interrupted\n"
    "  write NAME VALUE               write one value (JSON: 650, 2.5, \"text\", true) and report the answer\n"
    "  --wait SECONDS                 how long to wait for the link and the values (default 5)\n"
    "exit status: 0 done, 1 link down, refused or unanswered, 2 wrong call\n";

// One output line: name, value and state, parted by tabs. A name the cache has no entry for gives
// "-" and "never-received".
std::string line(const ValueCache& cache, const std::string& name)
{
    const auto e = cache.entry(name);
    std::string value = "-";
    if (e && e->hasValue) {
        try {
            // A value that cannot be written as text must not end the listing, so its line still
            // appears with its state.
            value = json::valueText(e->value);
        } catch (const PlatformError&) {
            value = "(no text form)";
        }
    }
    return name + "\t" + value + "\t" + tools::valueStateWord(e ? e->state : ValueState::NeverReceived);
}

// Waits until the link is up, at most until deadline.
bool awaitLink(const MachineLink& link, Clock::time_point deadline)
{
    // Polls every 10 ms. The state is read once more after the loop, so a link that comes up
    // during the last sleep still counts, as does one already up when the deadline has passed.
    while (!link.cache().up() && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    return link.cache().up();
}

// The link's changes as they happen, handed from its thread to the main one.
class Changes {
public:
    // Runs on the link's thread. The lock is released before the notify, so the woken thread does
    // not run straight into a held mutex.
    void push(std::string_view name)
    {
        {
            const std::lock_guard<std::mutex> l(mutex_);
            names_.emplace_back(name);
        }
        ready_.notify_one();
    }
    // Hands over everything queued, in order of arrival, or an empty queue once the time is up.
    std::deque<std::string> take(std::chrono::milliseconds within)
    {
        std::unique_lock<std::mutex> l(mutex_);
        // The condition is tested before sleeping too, so a change pushed earlier is returned at
        // once, and a spurious wake-up does not end the wait.
        ready_.wait_for(l, within, [&] { return !names_.empty(); });
        std::deque<std::string> taken;
        // Swapping keeps the lock short: the caller prints from its own queue while the link's
        // thread goes on pushing.
        taken.swap(names_);
        return taken;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    // Guarded by mutex_. A name may stand here more than once; an empty one tells watch() that the
    // link itself changed.
    std::deque<std::string> names_;
};

// The command after parsing, ready to run: names is never empty, and for a write it holds just the
// one variable.
struct Call {
    std::string command;
    std::vector<std::string> names;
    std::string machine; // the designation of the machine read or watched; empty for names given
    // Set for every write and for no other command; write() relies on it.
    std::optional<Variant> value;
    std::chrono::milliseconds wait{5000};
    // Empty means to watch until a signal comes.
    std::optional<std::chrono::milliseconds> watchFor;
};

// Takes fractions: "2.5" gives 2500 ms. Anything finer than a millisecond is cut off.
std::optional<std::chrono::milliseconds> seconds(const std::string& text)
{
    try {
        std::size_t used = 0;
        const double s = std::stod(text, &used);
        // Text left over, as in "5s", is refused. The negated comparison also catches NaN, for
        // which s < 0 would be false, and the upper limit of one day keeps the conversion to an
        // integer in range.
        if (used != text.size() || !(s >= 0) || s > 86400)
            return std::nullopt;
        return std::chrono::milliseconds(static_cast<long long>(s * 1000));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Options may stand before, between or after the other words; the first word that is no option is
// the command and the rest are names. An empty result comes with its reason in error.
std::optional<Call> parseCall(const std::vector<std::string>& rest, const LinkSettings& settings, std::string& error)
{
    Call c;
    std::optional<int> machine;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        const bool hasValue = i + 1 < rest.size();
        if (a == "--wait" || a == "--for" || a == "--machine") {
            if (!hasValue) {
                error = a + " needs a value";
                return std::nullopt;
            }
            const std::string& v = rest[++i];
            if (a == "--machine") {
                // At most two digits reach stoi, so it can neither throw nor overflow. "07" gives
                // 7, while "0" passes here and is refused below.
                const auto n = v.find_first_not_of("0123456789") == std::string::npos && !v.empty() && v.size() <= 2
                                   ? std::optional<int>(std::stoi(v))
                                   : std::nullopt;
                if (!n || *n < 1) {
                    error = "--machine takes a machine number 1 to 99";
                    return std::nullopt;
                }
                machine = n;
                continue;
            }
            const auto s = seconds(v);
            if (!s) {
                error = a + " takes a number of seconds";
                return std::nullopt;
            }
            (a == "--wait" ? c.wait : c.watchFor.emplace()) = *s;
            continue;
        }
        // Only a double dash marks an option, so a negative number such as -5 can be given as the
        // value of a write.
        if (a.starts_with("--")) {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
        if (c.command.empty())
            c.command = a;
        else
            c.names.push_back(a);
    }
    if (c.command == "write") {
        if (c.names.size() != 2 || machine) {
            error = "write takes NAME VALUE";
            return std::nullopt;
        }
        // A value that is no JSON is taken as text.
        std::string problem;
        // The parser takes whole objects, so the value is wrapped as the member v: 650 becomes
        // {"v":650} and gives a number. A bare word makes the object invalid and is kept as text,
        // and so is a structured value.
        const auto o = json::parseObject("{\"v\":" + c.names[1] + "}", problem);
        c.value = o && !o->members.front().structured ? o->members.front().value : Variant(c.names[1]);
        // The value has moved to c.value, so only the variable's name stays.
        c.names.pop_back();
        return c;
    }
    if (c.command != "read" && c.command != "watch") {
        error = c.command.empty() ? "no command given" : "unknown command '" + c.command + "'";
        return std::nullopt;
    }
    if (machine && !c.names.empty()) {
        error = c.command + " takes --machine N or names, not both";
        return std::nullopt;
    }
    if (c.watchFor && c.command != "watch") {
        error = "--for belongs to watch";
        return std::nullopt;
    }
    if (c.names.empty()) {
        // Machine numbers start at 1 and designations at index 0. With two designations
        // configured, --machine 3 looks at index 2, finds none and becomes "WR3"; an empty
        // designation falls back in the same way.
        const int m = machine.value_or(1);
        const auto i = static_cast<std::size_t>(m - 1);
        const std::string designation = i < settings.designations.size() && !settings.designations[i].empty()
                                            ? settings.designations[i]
                                            : "WR" + std::to_string(m);
        c.names = variables::refreshVariables(designation);
        // Filled only when the names were derived from a machine; main() uses it to tell the link
        // which machine is shown.
        c.machine = designation;
    }
    return c;
}

// Prints each name once, whether or not its value came, and returns 0 only if the link was up and
// every name has been received.
int read(MachineLink& link, const Call& c)
{
    // One deadline covers both waits: if the link takes 3 of 5 seconds, 2 are left for the values.
    // If it never comes up, the loop below is not entered.
    const auto deadline = Clock::now() + c.wait;
    const bool up = awaitLink(link, deadline);
    // Retained values follow the connection at once; wait until each has come or the time is up.
    while (Clock::now() < deadline) {
        bool all = true;
        for (const std::string& n : c.names)
            all = all && link.cache().state(n) != ValueState::NeverReceived;
        if (all)
            break;
        std::this_thread::sleep_for(10ms);
    }
    bool complete = true;
    for (const std::string& n : c.names) {
        std::cout << line(link.cache(), n) << "\n";
        complete = complete && link.cache().state(n) != ValueState::NeverReceived;
    }
    std::cout << std::flush;
    if (!up) {
        std::cerr << "dravon38-link: link down: " << link.cache().link().reason << "\n";
        return 1;
    }
    return complete ? 0 : 1;
}

// Prints changes until a signal or the end time. The stop signals must already be blocked in every
// thread, or they would end the process before sigtimedwait sees them.
int watch(MachineLink& link, Changes& changes, const Call& c, const sigset_t& stopSignals)
{
    // The queue can bring names that were not asked for, so each is looked up here.
    const std::set<std::string, std::less<>> wanted(c.names.begin(), c.names.end());
    // Without --for, until a signal.
    const auto end = Clock::now() + c.watchFor.value_or(std::chrono::hours(24 * 365));
    bool wasUp = false;
    std::map<std::string, std::string, std::less<>> shown; // the line printed last, by name
    // Prints a line only if it differs from the last one for that name, so repeated notices stay
    // silent. A new name starts with an empty text, which no line equals, and is therefore
    // printed.
    const auto show = [&](const std::string& name) {
        std::string l = line(link.cache(), name);
        auto& last = shown[name];
        if (l != last)
            std::cout << l << "\n";
        last = std::move(l);
    };
    // Matches wasUp = false: from here on only a change of the link is printed.
    std::cout << "link down: " << link.cache().link().reason << std::endl;
    for (;;) {
        const timespec now{0, 0};
        // A zero timeout makes this a poll: it gives the number of a pending signal, or -1 at once
        // if there is none.
        if (sigtimedwait(&stopSignals, nullptr, &now) > 0)
            break;
        if (Clock::now() >= end)
            break;
        // The wait is short so that a signal or the end time is noticed soon even when nothing
        // changes.
        for (const std::string& name : changes.take(50ms)) {
            if (name.empty()) {
                // The status is the present one, not that of the moment the notice was queued.
                // Several quick changes may thus show as one, or as none if the link is back where
                // it was.
                const LinkStatus s = link.cache().link();
                if (s.up != wasUp)
                    std::cout << (s.up ? std::string("link up") : "link down: " + s.reason) << "\n";
                wasUp = s.up;
                // Every value's state follows the link's.
                for (const std::string& n : wanted)
                    if (link.cache().state(n) != ValueState::NeverReceived)
                        show(n);
            } else if (wanted.count(name)) {
                show(name);
            }
        }
        // Flushed once a round, so a reader on a pipe sees changes promptly without a flush for
        // each line.
        std::cout << std::flush;
    }
    return 0;
}

int write(MachineLink& link, const std::shared_ptr<MachineLink>& shared, const Call& c)
{
    // The --wait time covers only the link coming up, not the answer to the write.
    if (!awaitLink(link, Clock::now() + c.wait)) {
        std::cerr << "dravon38-link: not written, link down: " << link.cache().link().reason << "\n";
        return 1;
    }
    LinkVariables variables(shared);
    try {
        // Returning without an exception is what counts as written. A WriteFailed gives status 1
        // with the kind of failure, another PlatformError status 2.
        variables.VariableSchreiben(c.names.front(), *c.value);
    } catch (const WriteFailed& e) {
        const char* kind = e.reason() == WriteFailed::Reason::Refused   ? "refused"
                           : e.reason() == WriteFailed::Reason::Timeout ? "no answer"
                                                                        : "link down";
        std::cerr << "dravon38-link: " << kind << ": " << e.what() << "\n";
        return 1;
    } catch (const PlatformError& e) {
        std::cerr << "dravon38-link: " << e.description() << "\n";
        return 2;
    }
    std::cout << "ok\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = tools::splitOptionValues({argv + (argc > 0 ? 1 : 0), argv + argc});
    // Looked for before anything is parsed, so help and version work even beside wrong or
    // incomplete arguments.
    for (const std::string& a : arguments) {
        if (a == "--version") {
            std::cout << "dravon38-link " DRAVON38_VERSION "\n";
            return 0;
        }
        if (a == "--help" || a == "-h") {
            std::cout << Usage;
            return 0;
        }
    }
    std::string error;
    const auto options = tools::parseLinkOptions(
        arguments, error, tools::installedFolders(tools::ownProgram(argv[0]), tools::configuredInstallDirs()));
    // Both parsers report through the same error text; the second runs only if the first
    // succeeded, so the first reason is kept.
    const auto call = options ? parseCall(options->rest, options->settings, error) : std::nullopt;
    if (!call) {
        std::cerr << "dravon38-link: " << error << "\n" << Usage;
        return 2;
    }
    // These problems are only reported; the run goes on with the settings as read.
    for (const std::string& p : options->problems)
        std::cerr << "dravon38-link: " << p << "\n";

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before the link is made and started, since new threads inherit the signal mask.
    // Only watch polls for the signals; the other commands leave them unblocked, so an interrupt
    // ends them directly.
    if (call->command == "watch")
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared before the link, which is given its address, and so destroyed after it.
    tools::StreamReporter reporter(std::cerr, "dravon38-link");
    Changes changes; // before the link, which tells it of changes until it is gone
    std::shared_ptr<MachineLink> link;
    try {
        link = makeMachineLink(options->settings, &reporter, "tool");
    } catch (const PlatformError& e) {
        std::cerr << "dravon38-link: " << e.description() << "\n";
        return 2;
    }
    // Registered before start(), so that the first changes are not missed.
    if (call->command == "watch")
        link->observe([&](std::string_view name) { changes.push(name); });
    // A link that polls then reads that machine alone, as the panel showing it does.
    if (!call->machine.empty())
        link->showMachine(call->machine);
    link->start();
    int status = 0;
    if (call->command == "read")
        status = read(*link, *call);
    else if (call->command == "watch")
        status = watch(*link, changes, *call, stopSignals);
    else
        status = write(*link, link, *call);
    // Stopped while the queue and the reporter still exist, whatever the command returned.
    link->stop();
    return status;
}
