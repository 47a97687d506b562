#pragma once

#include <dravon38/ValueState.h>

namespace dravon38::tools {

// A value's state as the tools print it: a word a script can match.
inline const char* valueStateWord(ValueState s)
{
    switch (s) {
    case ValueState::Good:
        return "good";
    case ValueState::Uncertain:
        return "uncertain";
    case ValueState::Bad:
        return "bad";
    case ValueState::Stale:
        return "stale";
    case ValueState::NeverReceived:
        break;
    }
    return "never-received";
}

} // namespace dravon38::tools
