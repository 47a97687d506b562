#pragma once

#include "platform/PresetEngine.h"
#include "platform/store/StoreHealth.h"
#include "platform/store/StoreSettings.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace dravon38::store {

// The preset engine on the plant store: the same table, columns and meanings
// as the preset file (preset_defs), a row's bookmark its primary key. One
// connection, made on first use and made again after it broke, serves every
// open(); the path given to open() names the file a file base would use and
// is not read. A save is refused when a row changed since this engine last
// read it (row_version), so that two panels never overwrite each other
// silently. While the server cannot be reached, open() fails at once for a
// few seconds after each failed try, so that the screen does not wait on it
// again and again. Called on one thread at a time.
class PgPresetEngine final : public PresetEngine {
public:
    // How long after a failed connection open() refuses without trying again.
    static constexpr std::chrono::milliseconds RetryAfter{3000};

    // panel: the id stamped on the rows it changes; who: the operator logged in now (may be empty);
    // health: told whether the server answers (may be null).
    PgPresetEngine(StoreSettings settings, std::string panel, std::function<std::string()> who = {},
                   std::shared_ptr<StoreHealth> health = {});
    ~PgPresetEngine() override;

    std::unique_ptr<PresetDatabase> open(const std::string& fullPath) override;
    bool readsFile() const noexcept override { return false; }

    // Since when the server could not be reached (system clock); nothing while it can.
    std::optional<std::chrono::system_clock::time_point> unreachableSince() const;

    struct State;

private:
    std::shared_ptr<State> s_;
};

} // namespace dravon38::store
