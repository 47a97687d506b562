#include "control/Dravon38.h"

#include "control/ChangerPictures.h"
#include "control/StateLookUp.h"
#include "platform/Conversions.h"
#include "services/FileNames.h"
#include "services/Prozedur.h"

namespace dravon38 {

bool Dravon38::linkUp(Prozedur& p)
{
    return p.test([&] { return process_.valueStates().link().up; });
}

const ValueStates* Dravon38::linkStates(Prozedur& p)
{
    const ValueStates* states = nullptr;
    p([&] { states = &process_.valueStates(); });
    return states == &alwaysGoodValueStates() ? nullptr : states;
}

std::optional<std::int16_t> Dravon38::readWord(Prozedur& p, const ValueStates* states, bool linkUp,
                                               const std::string& name, ValueState& state)
{
    state = lookUpState(p, states, linkUp, name);
    std::optional<std::int16_t> w;
    // A name never received has nothing to read; the element shows "unknown".
    if (state != ValueState::NeverReceived)
        readValue(p, state, name, [&] { w = convert::toInteger(process_.variables().VariableLesen(name)); });
    // What the element keeps showing after a failed read is no longer live.
    if (!w && state == ValueState::Good)
        state = ValueState::Stale;
    return w;
}

void Dravon38::reportNeverReceived(Prozedur& p, const std::string& name)
{
    // Once per name: a value that never comes must not fill the log twice a second.
    if (reportedOnce_.contains(name))
        return;
    reportedOnce_.insert(name);
    p([&] {
        throw PlatformError(errorNumber::NeverReceived,
                            "Process variable '" + name + "' has never been received from the machine",
                            "VariablenDienst");
    });
}

void Dravon38::showChainUnknown(Prozedur& p, int g, int bits, int firstImage)
{
    // Without a changer its images stay as they are; once neutral, a chain
    // stays so without being drawn again.
    if (NoBobbinChanger || chainUnknown_[static_cast<std::size_t>(g)])
        return;
    ProcessContext& ctx = process_;
    for (int b = 0; b < bits; ++b) {
        const int x = b + firstImage;
        const bool liegend = neutralChangerPictureWord(x) == "_LeGrey_";
        std::optional<Picture>& neutral = liegend ? neutralLying_ : neutralUpright_;
        if (!neutral)
            neutral = LadeBild(ctx, OcxName + "\\" + OcxName + std::string(neutralChangerPictureWord(x)) +
                                        ctx.resolution.AufloesungText + ".gif");
        p([&] { chainPictures_(x) = WechslerIst(x).Picture(); });
        p([&] { WechslerIst(x).Picture(*neutral); });
        p([&] { WechslerIst(x).Visible(true); });
    }
    chainUnknown_[static_cast<std::size_t>(g)] = true;
}

void Dravon38::showChainKnown(Prozedur& p, int g, int bits, int firstImage, std::int16_t word)
{
    // The coloured pictures come back and every bit is drawn from the word,
    // whatever was drawn before the chain went neutral.
    for (int b = 0; b < bits; ++b) {
        const int x = b + firstImage;
        p([&] { WechslerIst(x).Picture(chainPictures_(x)); });
        p([&] { WechslerIst(x).Visible((word & (1 << b)) != 0); });
    }
    chainUnknown_[static_cast<std::size_t>(g)] = false;
}

void Dravon38::showLampsUnknown(Prozedur& p)
{
    if (lampsUnknown_)
        return;
    ProcessContext& ctx = process_;
    if (!unknownLamp_)
        unknownLamp_ = LadeBild(ctx, "Standard\\F_Led_grau_" + ctx.resolution.AufloesungText + ".gif");
    for (int b = 1; b <= 5; ++b)
        p([&] { Bitfeld(b).Picture(*unknownLamp_); });
    lampsUnknown_ = true;
}

void Dravon38::showLinkBand(Prozedur& p, const LinkStatus& link)
{
    std::optional<LinkDown> down;
    // The reason in English is for the log; only what was refused is data the operator is shown as it stands.
    if (!link.up)
        down =
            LinkDown{link.downSince, link.problem, link.problem == LinkProblem::Refused ? link.reason : std::string()};
    if (down == linkDownShown_)
        return;
    p([&] {
        Header->LinkLost(down);
        linkDownShown_ = down;
    });
}

} // namespace dravon38
