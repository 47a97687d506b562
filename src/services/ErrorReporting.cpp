#include "services/ErrorReporting.h"

#include "services/Prozedur.h"

#include <dravon38/WriteOutcome.h>

namespace dravon38 {

ErrorReporting::ErrorReporting(Factory factory) : factory_(std::move(factory)) {}

ErrorReporting::~ErrorReporting() = default;

void ErrorReporting::MeldeFehler(double nummer, const std::string& beschreibung, const std::string& quelle,
                                 const std::string& prozedur) noexcept
{
    try {
        bool erste = false;
        // A first report that fails leaves the counter at 0, so the next one gets a fresh reporter
        // and is again marked as the first.
        if (zaehler_ == 0 || !melder_) {
            melder_.reset();
            if (factory_)
                melder_ = factory_();
            erste = true;
        }
        if (!melder_)
            return;
        melder_->ErrMessage(nummer, beschreibung, quelle, prozedur, erste);
        // The counter only tells "a reporter exists"; it stops at the top of
        // its 16-bit range instead of wrapping back to "none".
        if (zaehler_ < INT16_MAX)
            ++zaehler_;
    } catch (...) {
        // A failing reporter must not take the procedure that reports down.
    }
}

void ErrorReporting::close() noexcept
{
    if (zaehler_ > 0) {
        try {
            if (melder_)
                melder_->CloseMe();
        } catch (...) {
        }
        // Outside the try block, so a CloseMe that throws still leaves the state ready for a new
        // first report.
        melder_.reset();
        zaehler_ = 0;
    }
}

// Unlike close(), drops the reporter without calling CloseMe.
void ErrorReporting::reset() noexcept
{
    melder_.reset();
    zaehler_ = 0;
}

// The exception is rethrown only to select a handler by its type; e must not be null. The outer
// try catches what the handlers themselves throw, such as a failed string copy, which would
// otherwise end the program through noexcept.
void Prozedur::melde(std::exception_ptr e) noexcept
{
    try {
        try {
            std::rethrow_exception(e);
        } catch (const PlatformError& err) {
            errors_.MeldeFehler(err.number(), err.description(), err.source(), std::string(name_));
        } catch (const WriteFailed& err) {
            // Any reason other than Refused and Timeout is reported as WriteLinkDown.
            const std::int32_t number = err.reason() == WriteFailed::Reason::Refused   ? errorNumber::WriteRefused
                                        : err.reason() == WriteFailed::Reason::Timeout ? errorNumber::WriteTimeout
                                                                                       : errorNumber::WriteLinkDown;
            // This and the handlers below name a fixed source, while a PlatformError brings its
            // own.
            errors_.MeldeFehler(number, err.what(), "Dravon38", std::string(name_));
        } catch (const std::bad_alloc&) {
            // Has to stand before std::exception, its base class, which would otherwise take it.
            errors_.MeldeFehler(7, "Out of memory", "Dravon38", std::string(name_));
        } catch (const std::exception& err) {
            errors_.MeldeFehler(errorNumber::InvalidCall, err.what(), "Dravon38", std::string(name_));
        } catch (...) {
            errors_.MeldeFehler(errorNumber::InvalidCall, "Unknown failure", "Dravon38", std::string(name_));
        }
    } catch (...) {
    }
}

} // namespace dravon38
