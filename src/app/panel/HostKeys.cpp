/*
 * Looks up the action for a key number and hands it the number, so that one fallback can serve
 * many keys and still tell them apart.
 */
#include "HostKeys.h"

namespace dravon38::panel {

void HostKeys::on(int key, Action action)
{
    actions_[key] = std::move(action);
}

void HostKeys::otherwise(Action action)
{
    otherwise_ = std::move(action);
}

void HostKeys::press(int key) const
{
    const auto it = actions_.find(key);
    // An entry holding an empty action still counts as an entry: the key then does nothing and the
    // fallback is not used.
    const Action& action = it != actions_.end() ? it->second : otherwise_;
    if (action)
        action(key);
}

} // namespace dravon38::panel
