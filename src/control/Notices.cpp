#include "control/Dravon38.h"

#include <dravon38/VariableNames.h>

#include "services/Prozedur.h"

#include <string>

namespace dravon38 {

namespace {

// The text of a count in the screen's language: the key + "1" for one, the
// key with "%1" replaced by the count for more.
std::string countText(const std::function<std::string(const std::string&)>& text, const std::string& key, int n)
{
    if (n == 1)
        return text(key + "1");
    std::string t = text(key);
    const std::string count = std::to_string(n);
    if (const auto at = t.find("%1"); at != std::string::npos)
        t.replace(at, 2, count);
    else
        t = count + " " + t;
    return t;
}

} // namespace

void Dravon38::showChangesWaiting(Prozedur& p)
{
    // Read from afar: the dark-green values wait, and what OK and ESC do with them.
    int waiting = 0;
    if (EingabeAktiv)
        for (int n = 1; n <= 4; ++n)
            for (int j : variables::SetpointSlots)
                if (p.test([&] { return Geaendert(variables::fieldIndex(n, j)); }))
                    ++waiting;
    if (waiting == changesWaitingShown_)
        return;
    p([&] {
        const auto text = [&](const std::string& key) { return screenText(p, key); };
        Header->Notice(HeaderNotice::ChangesWaiting,
                       waiting > 0 ? countText(text, "@" + OcxName + ".ChangesWaiting", waiting) : std::string());
        changesWaitingShown_ = waiting;
    });
}

void Dravon38::showNotLive(Prozedur& p)
{
    // Values the operator sees that are not live: the setpoint fields and
    // actual values shown, in the state they were last drawn in. While the
    // link is down the header's band says more, in the notices' place.
    int notLive = 0;
    for (int n = 1; n <= 4; ++n) {
        for (int j : variables::SetpointSlots) {
            const int k = variables::fieldIndex(n, j);
            if (fieldStates_(k) != ValueState::Good && p.test([&] { return Sollwert(k).Visible(); }))
                ++notLive;
        }
        for (int j : {1, 11}) {
            const int k = variables::fieldIndex(n, j);
            if (labelStates_(k) != ValueState::Good && p.test([&] { return Istwert(k).Visible(); }))
                ++notLive;
        }
    }
    if (labelStates_(91) != ValueState::Good && p.test([&] { return Istwert(91).Visible(); }))
        ++notLive;
    if (notLive == notLiveShown_)
        return;
    p([&] {
        const auto text = [&](const std::string& key) { return screenText(p, key); };
        Header->Notice(HeaderNotice::NotLive,
                       notLive > 0 ? countText(text, "@" + OcxName + ".NotLive", notLive) : std::string());
        notLiveShown_ = notLive;
    });
}

} // namespace dravon38
