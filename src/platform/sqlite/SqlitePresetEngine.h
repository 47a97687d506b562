#pragma once

#include "platform/PresetEngine.h"

#include <chrono>
#include <memory>

namespace dravon38 {

// The preset-database engine on SQLite. Each open() is one connection that
// waits up to the busy timeout for another program's lock before failing.
class SqlitePresetEngine final : public PresetEngine {
public:
    // Long enough for another program's short save, short enough that the
    // panel does not seem to hang.
    static constexpr std::chrono::milliseconds DefaultBusyTimeout{2000};

    explicit SqlitePresetEngine(std::chrono::milliseconds busyTimeout = DefaultBusyTimeout) : busyTimeout_(busyTimeout)
    {
    }

    std::unique_ptr<PresetDatabase> open(const std::string& fullPath) override;

    // Applies to files opened from now on.
    void busyTimeout(std::chrono::milliseconds t) noexcept { busyTimeout_ = t; }
    std::chrono::milliseconds busyTimeout() const noexcept { return busyTimeout_; }

private:
    std::chrono::milliseconds busyTimeout_;
};

// The preset-database engine on SQLite with the standard busy timeout.
std::unique_ptr<PresetEngine> makeSqlitePresetEngine();

} // namespace dravon38
