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
    static constexpr std::chrono::milliseconds StandardWartezeit{2000};

    explicit SqlitePresetEngine(std::chrono::milliseconds busyTimeout = StandardWartezeit) : wartezeit_(busyTimeout) {}

    std::unique_ptr<PresetDatabase> open(const std::string& fullPath) override;

    // Applies to files opened from now on.
    void busyTimeout(std::chrono::milliseconds t) noexcept { wartezeit_ = t; }
    std::chrono::milliseconds busyTimeout() const noexcept { return wartezeit_; }

private:
    std::chrono::milliseconds wartezeit_;
};

// The preset-database engine on SQLite with the standard busy timeout.
std::unique_ptr<PresetEngine> makeSqlitePresetEngine();

} // namespace dravon38
