#pragma once

#include "platform/Services.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace dravon38 {

// Keeps a flood of one failure from burying the log: the first report of a
// kind (same procedure, number and source) goes on to the inner reporter as
// it came; repeats of that kind within the window after it are only counted.
// When the window is over, the next report of any kind (or CloseMe, or the
// end of this reporter) hands on one summary line per kind that had repeats,
// under the kind's procedure, number and source, with the count and the last
// repeat's description; a repeat after that window begins a new one. So a
// failure that repeats for ever writes at most two lines per kind and window.
// A description that differs (a variable's name in it) does not make a new
// kind: a dead link fails every read of a procedure alike.
class CollapsingErrorReporter : public Fehlermelder {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr std::chrono::seconds defaultWindow{60};
    // Kinds watched at once; beyond them a new kind is handed on uncounted.
    static constexpr std::size_t maxKinds = 256;

    // An empty clock reads the system clock. inner may be null (nothing is handed on).
    explicit CollapsingErrorReporter(std::unique_ptr<Fehlermelder> inner, Clock clock = {},
                                     std::chrono::seconds window = defaultWindow);
    ~CollapsingErrorReporter() override;

    // Never throws; a failing inner reporter is passed by.
    void ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                    const std::string& prozedur, bool erste) noexcept override;
    // Summaries of what is still counted, then CloseMe on the inner reporter.
    void CloseMe() noexcept override;

    // The description of a summary line.
    static std::string summary(std::uint64_t repeats, std::chrono::seconds window, const std::string& last);

private:
    using Kind = std::tuple<std::string, std::uint64_t, std::string>; // procedure, number's bits, source
    struct Counted {
        std::chrono::system_clock::time_point start;
        double nummer = 0;
        std::uint64_t repeats = 0;
        std::string last;
    };

    std::chrono::system_clock::time_point now() const;
    // Summaries for the kinds whose window is over (all with everything), which are then forgotten.
    void handOnEnded(std::chrono::system_clock::time_point now, bool everything) noexcept;
    void handOn(double nummer, const std::string& beschreibung, const std::string& quelle, const std::string& prozedur,
                bool erste) noexcept;

    std::unique_ptr<Fehlermelder> inner_;
    Clock clock_;
    std::chrono::seconds window_;
    std::map<Kind, Counted> counted_;
};

} // namespace dravon38
