/*
 * Passes on the first report of a kind and counts its repeats in counted_ until the window is
 * over. No timer runs: ErrMessage first lets handOnEnded close the windows that are over, then
 * looks up its own kind. CloseMe and the destructor close them all, whatever their age.
 */
#include "platform/files/CollapsingErrorReporter.h"

#include <bit>

namespace dravon38 {

CollapsingErrorReporter::CollapsingErrorReporter(std::unique_ptr<Fehlermelder> inner, Clock clock,
                                                 std::chrono::seconds window)
    : inner_(std::move(inner)), clock_(std::move(clock)), window_(window)
{
}

CollapsingErrorReporter::~CollapsingErrorReporter()
{
    // A reporter released without CloseMe still says what it held back.
    handOnEnded({}, true);
}

std::chrono::system_clock::time_point CollapsingErrorReporter::now() const
{
    return clock_ ? clock_() : std::chrono::system_clock::now();
}

std::string CollapsingErrorReporter::summary(std::uint64_t repeats, std::chrono::seconds window,
                                             const std::string& last)
{
    return std::to_string(repeats) + (repeats == 1 ? " more report" : " more reports") + " of this kind within " +
           std::to_string(window.count()) + " s not written; the last: " + last;
}

void CollapsingErrorReporter::handOn(double nummer, const std::string& beschreibung, const std::string& quelle,
                                     const std::string& prozedur, bool erste) noexcept
{
    try {
        if (inner_)
            inner_->ErrMessage(nummer, beschreibung, quelle, prozedur, erste);
    } catch (...) {
        // The inner reporter is the last resort; nobody is left to tell.
    }
}

void CollapsingErrorReporter::handOnEnded(std::chrono::system_clock::time_point at, bool everything) noexcept
{
    try {
        for (auto it = counted_.begin(); it != counted_.end();) {
            const Counted& c = it->second;
            // A clock that went back ends the window too.
            const bool ended = everything || at - c.start >= window_ || at < c.start;
            // With a window of 60 s begun at 12:00:00, a report at 12:00:59 is still a repeat; one
            // at 12:01:00 ends the window. A kind without repeats is forgotten with no summary.
            if (!ended) {
                ++it;
                continue;
            }
            if (c.repeats > 0)
                handOn(c.nummer, summary(c.repeats, window_, c.last), std::get<2>(it->first), std::get<0>(it->first),
                       false);
            it = counted_.erase(it);
        }
    } catch (...) {
        counted_.clear();
    }
}

void CollapsingErrorReporter::ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                                         const std::string& prozedur, bool erste) noexcept
{
    try {
        const auto at = now();
        // Must come before the lookup, or a report after the window would be counted into the old
        // one.
        handOnEnded(at, false);
        // The number's bits give the map a strict order even for NaN, which compares false with
        // everything as a double.
        Kind kind{prozedur, std::bit_cast<std::uint64_t>(nummer), quelle};
        if (const auto it = counted_.find(kind); it != counted_.end()) {
            ++it->second.repeats;
            it->second.last = beschreibung;
            return;
        }
        // When the table is full the report still goes out below, and so does each later one of
        // that kind until a place is free.
        if (counted_.size() < maxKinds)
            counted_.emplace(std::move(kind), Counted{at, nummer, 0, {}});
    } catch (...) {
        // Counting failed (no memory): the report is handed on as it is.
    }
    handOn(nummer, beschreibung, quelle, prozedur, erste);
}

void CollapsingErrorReporter::CloseMe() noexcept
{
    // This empties counted_, so the destructor has no summary left to repeat.
    handOnEnded({}, true);
    try {
        if (inner_)
            inner_->CloseMe();
    } catch (...) {
    }
}

} // namespace dravon38
