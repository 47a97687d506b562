/*
 * Two wrappers pass reports from several threads to one reporter, each holding its own mutex
 * during the call so that reports do not overlap. Each also keeps a flag that marks the first
 * report, and LinkReports remembers the keys of faults already told.
 */
#include "platform/link/LinkReports.h"

namespace dravon38 {

void SharedReporter::ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                                const std::string& prozedur, bool)
{
    const std::lock_guard<std::mutex> l(mutex_);
    target_.ErrMessage(nummer, beschreibung, quelle, prozedur, first_);
    // Reached only when the target returned; if it throws, the next report still goes out as the
    // first.
    first_ = false;
}

void SharedReporter::CloseMe()
{
    const std::lock_guard<std::mutex> l(mutex_);
    target_.CloseMe();
}

void LinkReports::report(std::int32_t number, const std::string& text)
{
    const std::lock_guard<std::mutex> l(mutex_);
    if (!reporter_)
        return;
    // A reporter that fails must not take the link's thread down with it.
    try {
        reporter_->ErrMessage(number, text, source_, "MachineLink", first_);
    } catch (...) {
        return;
    }
    first_ = false;
}

bool LinkReports::reportOnce(const std::string& key, std::int32_t number, const std::string& text)
{
    {
        // The inner block releases the mutex before report() locks it again; std::mutex is not
        // recursive, so holding it across the call would deadlock.
        const std::lock_guard<std::mutex> l(mutex_);
        if (!reported_.insert(key).second)
            return false;
    }
    report(number, text);
    return true;
}

bool LinkReports::clear(const std::string& key)
{
    const std::lock_guard<std::mutex> l(mutex_);
    return reported_.erase(key) != 0;
}

} // namespace dravon38
