#pragma once

#include "platform/PlatformError.h"
#include "services/ErrorReporting.h"

#include <exception>
#include <new>
#include <string_view>
#include <utility>

namespace dravon38 {

// The failure guard of one procedure. Each statement runs through it: a
// failing statement is reported under the procedure's name and the next one
// runs. A failing condition test counts as passed, so the guarded block runs.
// Nothing is allocated and nothing is caught when nothing fails.
//
//     Prozedur p{"WerteSchreiben", errors()};
//     p([&] { EingabeAktiv = false; });
//     if (p.test([&] { return Geaendert(k); })) { ... }
class Prozedur {
public:
    Prozedur(std::string_view name, ErrorReporting& fehler) noexcept : name_(name), errors_(fehler) {}
    Prozedur(const Prozedur&) = delete;
    Prozedur& operator=(const Prozedur&) = delete;

    template <class Step> void operator()(Step&& step) noexcept
    {
        try {
            std::forward<Step>(step)();
        } catch (...) {
            melde(std::current_exception());
        }
    }

    template <class Condition> bool test(Condition&& condition) noexcept
    {
        try {
            return static_cast<bool>(std::forward<Condition>(condition)());
        } catch (...) {
            melde(std::current_exception());
            return true;
        }
    }

    std::string_view name() const noexcept { return name_; }

private:
    void melde(std::exception_ptr e) noexcept;

    std::string_view name_;
    ErrorReporting& errors_;
};

} // namespace dravon38
