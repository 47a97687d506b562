#pragma once

#include <functional>
#include <map>

namespace dravon38::panel {

// What the panel does with the footer keys its screen leaves to it, one
// entry per key number; a key without an entry gets the fallback.
class HostKeys {
public:
    using Action = std::function<void(int key)>;

    // Key `key` (1 to 11) runs action; a second entry for a key replaces the first.
    void on(int key, Action action);
    // Every key without an entry of its own runs action.
    void otherwise(Action action);
    // Runs what key `key` stands for; nothing when neither exists.
    void press(int key) const;

private:
    std::map<int, Action> actions_;
    Action otherwise_;
};

} // namespace dravon38::panel
