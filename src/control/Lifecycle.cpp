#include "control/Dravon38.h"

#include "services/Layout.h"
#include "services/Prozedur.h"

namespace dravon38 {

void Dravon38::UserControl_Resize()
{
    Prozedur p{"UserControl_Resize", errors()};
    // Setting the size makes the container resize us again; that pass, and any
    // pass that finds the size already right, changes nothing.
    if (settingSize_)
        return;
    settingSize_ = true;
    const ResolutionValues& a = process_.resolution;
    p([&] {
        const Twips hoehe = screenTwipsY(a, 15360.0f * a.FaktorY);
        if (container_.Height() != hoehe)
            container_.Height(hoehe);
    });
    p([&] {
        const Twips breite = screenTwipsX(a, 19200.0f * a.FaktorX);
        if (container_.Width() != breite)
            container_.Width(breite);
    });
    settingSize_ = false;
}

void Dravon38::TimerZyklus_Timer()
{
    Prozedur p{"TimerZyklus_Timer", errors()};
    // A tick that was already queued when the instance terminated finds
    // nothing to refresh. A tick while confirmed setpoints wait for their
    // answers is skipped, not kept for later: the next one reads everything.
    if (terminated_ || writing_)
        return;
    p([&] { WerteLesen(true); });
    applyChangedPresets(p);
    showStoreAway(p);
}

void Dravon38::UserControl_Terminate()
{
    Prozedur p{"UserControl_Terminate", errors()};
    terminated_ = true;
    // A limit edit still waiting for its signature is not stored, and the trail says so.
    if (signing_) {
        auditLimitNotSigned(p, *signing_, Signature::Cancelled);
        signing_.reset();
    }
    p([&] { TimerZyklus->Enabled(false); });
    // Closing the shared reporter ignores its own failures; the next report of
    // any instance opens a new one.
    process_.errors().close();
}

} // namespace dravon38
