#pragma once

#include "control/Dravon38.h"
#include "services/Prozedur.h"

// The state look-up beside each read of the refresh, inline because it runs
// 33 times a tick.
namespace dravon38 {

inline ValueState Dravon38::lookUpState(Prozedur& p, const ValueStates* states, bool linkUp, const std::string& name)
{
    if (!states)
        return ValueState::Good;
    // Looked up before the read: a value that arrives in between is drawn
    // with the state it had, never with a better one.
    ValueState state = ValueState::Good;
    p([&] { state = states->state(name); });
    if (state == ValueState::NeverReceived)
        reportNeverReceived(p, name);
    // While the link is down nothing the screen holds is live, whatever the cache says.
    else if (!linkUp && state == ValueState::Good)
        state = ValueState::Stale;
    return state;
}

template <class Read> void Dravon38::readValue(Prozedur& p, ValueState state, const std::string& name, Read&& read)
{
    p([&] {
        try {
            read();
        } catch (...) {
            if (state != ValueState::Good) {
                if (reportedOnce_.contains(name))
                    return;
                reportedOnce_.insert(name);
            }
            throw;
        }
    });
}

// Draws element k of controls in state s and notes it in shown.
template <class Controls, class Shown>
void showState(Prozedur& p, const Controls& controls, Shown& shown, int k, ValueState s)
{
    p([&] {
        controls(k).State(s);
        shown(k) = s;
    });
}

// An element already drawn in its state is not asked or drawn again: the
// unchanged refresh stays as cheap as it was.
inline void Dravon38::showFieldState(Prozedur& p, int k, ValueState s)
{
    if (fieldStates_(k) != s)
        showState(p, Sollwert, fieldStates_, k, s);
}

inline void Dravon38::showLabelState(Prozedur& p, int k, ValueState s)
{
    if (labelStates_(k) != s)
        showState(p, Istwert, labelStates_, k, s);
}

} // namespace dravon38
