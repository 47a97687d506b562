#pragma once

#include <dravon38/Variant.h>
#include <dravon38/WriteOutcome.h>

#include "platform/link/ValueCache.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dravon38 {

// A connection to one machine control (or a line of them) behind the
// variable service: it fills a cache of the latest value and state of every
// variable and carries writes to the machine. The network is handled on the
// link's own thread; nothing here waits for it.
class MachineLink {
public:
    MachineLink() = default;
    MachineLink(const MachineLink&) = delete;
    MachineLink& operator=(const MachineLink&) = delete;
    virtual ~MachineLink() = default;

    // Starts connecting in the background and returns at once; the link keeps
    // reconnecting until stop().
    virtual void start() = 0;
    // Ends the connection and the link's thread; waits at most a moment for
    // the goodbye to be sent. Called again, it does nothing.
    virtual void stop() noexcept = 0;

    // What the link has received; lives as long as the link.
    virtual const ValueCache& cache() const noexcept = 0;
    // Called on the link's thread after every change of the cache (a
    // variable's name, or empty for the link's status); set before start().
    virtual void observe(std::function<void(std::string_view name)> observer) = 0;

    // Sends one write and returns at once with it on its way, its deadline
    // writeTimeout() from now; the link settles it from its own thread.
    // Throws WriteFailed (LinkDown) when the link or the machine is down
    // (nothing is kept to be sent later) and PlatformError when the value has
    // no form on the link.
    virtual std::shared_ptr<PendingWrite> send(std::string_view name, const Variant& value) = 0;
    // How long a write may wait for the machine's answer.
    virtual std::chrono::milliseconds writeTimeout() const noexcept = 0;
    // Where the link goes ("mqtt://host:1883, prefix dravon38"), for messages; never a secret.
    virtual std::string describe() const = 0;

    // The screen shows the station of this designation; a link that polls
    // reads only its variables (names of no station are read always); empty:
    // every machine. From any thread; a link that is sent what it has does nothing.
    virtual void showMachine(std::string designation) { (void)designation; }
};

} // namespace dravon38
