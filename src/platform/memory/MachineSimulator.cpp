#include "platform/memory/MachineSimulator.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"
#include "platform/memory/MemoryVariableStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace dravon38 {

namespace {

using std::chrono::milliseconds;

// The simulation moves in fixed slices so that one long advance() and many short
// ones give the same machine state.
constexpr milliseconds Slice{50};
constexpr int StepSlices = static_cast<int>(MachineSimulator::StepTime / Slice);
static_assert(MachineSimulator::StepTime % Slice == milliseconds{0}, "changer steps are whole slices");

constexpr int MaxMachines = 99;

// Largest diameter whose tenths still fit the 16-bit actual value.
constexpr int MaxDiameter = 3276;

// Path of the changer: out along the first chain, down the second, forward on the
// third (where the new bobbin is spliced on), then back the same way.
constexpr int LrLast = 5;
constexpr int OuLast = 4;
constexpr int VzLast = 4;
constexpr int SpliceStep = LrLast + OuLast + VzLast;
constexpr int SequenceSteps = 2 * SpliceStep;

// Status lamps, bit by bit: each is lit (green) while its part of the changer is
// in order and goes red while the changer is busy with it.
constexpr int LampReady = 1 << 0;
constexpr int LampReserve = 1 << 1;
constexpr int LampGlue = 1 << 2;
constexpr int LampKnife = 1 << 3;
constexpr int LampDiameterOk = 1 << 4;

// A chain lights its home position and every position up to where the changer is.
constexpr std::int16_t trail(int position)
{
    return static_cast<std::int16_t>((2 << position) - 1);
}

struct Setpoints {
    int durchmax;
    int durchmin;
    int zuschnitt;
    int pendmax;
    int pendmin;
};

// Starting setpoints, inside the limits the preset file is seeded with.
constexpr std::array<Setpoints, 4> Startwerte = {{
    {600, 100, 400, 80, 20},
    {550, 120, 350, 75, 25},
    {500, 90, 600, 85, 15},
    {650, 150, 800, 70, 30},
}};

std::string praefix(const std::string& bez)
{
    return "Ch1." + bez + "_T_dravon38<.m" + bez;
}

} // namespace

struct MachineSimulator::Station {
    struct Bobbin {
        std::array<int, 5> soll{}; // durchmax, durchmin, zuschnitt, pendmax, pendmin in effect
        std::array<std::string, 5> sollName;
        std::string durchist;
        std::string pendist;
        double d2 = 0;       // diameter squared, tenths of a millimetre
        double unwindMs = 0; // full to empty
        double armPhase = 0; // 0..1 through one up-and-down swing of the arm
        double armPeriodMs = 0;
        bool empty = false;
    };

    std::string bez;
    std::array<Bobbin, 4> bobbin;
    std::string wechlr, wechou, wechvz, wechbit, wechist, aender;
    int splicing = 0; // bobbin being changed, 0 when the changer is at home
    int sequenceStep = 0;
    int slicesInStep = 0;
    int splices = 0;

    double low(const Bobbin& b) const { return 10.0 * std::min(b.soll[0], b.soll[1]); }
    double high(const Bobbin& b) const { return 10.0 * std::max(b.soll[0], b.soll[1]); }
};

namespace {

const std::array<const char*, 5> SollSuffix = {"_durchmax>", "_durchmin>", "_zuschnitt>", "_pendmax>", "_pendmin>"};

int clampSetpoint(int index, int v)
{
    // Diameters are physical sizes: never negative, and their tenths fit 16 bits.
    if (index <= 1)
        return std::clamp(v, 0, MaxDiameter);
    return v;
}

std::int16_t to16(double v)
{
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

} // namespace

MachineSimulator::MachineSimulator(MemoryVariableStore& store, SimulatorSettings settings) : store_(store)
{
    // A line has a handful of machines; a machine number beyond them has no
    // designation, which the screen then reports.
    const int count = std::clamp(settings.machineCount, 0, MaxMachines);
    for (int m = 1; m <= count; ++m) {
        const auto i = static_cast<std::size_t>(m - 1);
        std::string bez = i < settings.designations.size() && !settings.designations[i].empty()
                              ? settings.designations[i]
                              : "WR" + std::to_string(m);
        designations_.push_back(std::move(bez));
    }

    store_.set("Ch-1.intern<.ocxname>", Variant(std::string{}));
    store_.set("Ch-1.intern<.aktuelle_maschine>", Variant(to16(settings.machineNr)));
    store_.set("Ch-1.intern<.passwort>", Variant(to16(settings.accessLevel)));
    store_.set("parameter<.aufloesung>", Variant(to16(settings.resolution)));
    store_.set("Ch-1.param_client<.arabisch>", Variant(settings.rightToLeft));
    store_.set("parameter<.maschinenanzahl>", Variant(to16(count)));
    for (int m = 1; m <= count; ++m)
        store_.set("parameter<.maschinenbez_" + std::to_string(m) + ">", Variant(designations_[m - 1]));

    // Every machine's station runs, whatever machine the screen shows; stations and
    // bobbins are staggered so that they do not all run empty at the same moment.
    stations_.resize(designations_.size());
    for (std::size_t m = 0; m < stations_.size(); ++m) {
        Station& s = stations_[m];
        s.bez = designations_[m];
        const std::string p = praefix(s.bez);
        s.wechlr = p + "_bobine_wechlr>";
        s.wechou = p + "_bobine_wechou>";
        s.wechvz = p + "_bobine_wechvz>";
        s.wechbit = p + "_bobine_wechbit>";
        s.wechist = p + "_bobine_wechist>";
        s.aender = p + "_bobine_aender>";
        for (std::size_t n = 0; n < 4; ++n) {
            Station::Bobbin& b = s.bobbin[n];
            const std::string bp = p + "_bobine" + std::to_string(n + 1);
            const Setpoints& w = Startwerte[n];
            b.soll = {w.durchmax, w.durchmin, w.zuschnitt, w.pendmax, w.pendmin};
            for (std::size_t j = 0; j < 5; ++j) {
                b.sollName[j] = bp + SollSuffix[j];
                store_.set(b.sollName[j], Variant(static_cast<std::int16_t>(b.soll[j])));
            }
            b.durchist = bp + "_durchist>";
            b.pendist = bp + "_pendist>";
            const double dn = static_cast<double>(n);
            const double dm = static_cast<double>(m);
            b.unwindMs = static_cast<double>(UnwindTime.count()) * (1.0 + 0.15 * dn + 0.05 * dm);
            b.armPeriodMs = 8000.0 * (1.0 + 0.1 * dn);
            b.armPhase = std::fmod(0.3 * dn + 0.1 * dm, 1.0);
            // The first bobbin of each station starts full, the others part-used.
            const double used = std::fmod(0.2 * dn + 0.07 * dm, 1.0);
            const double hi = s.high(b);
            const double lo = s.low(b);
            b.d2 = hi * hi - (hi * hi - lo * lo) * used;
        }
        store_.set(s.aender, Variant(std::int16_t{0}));
        store_.set(s.wechist, Variant(std::int16_t{0}));
        publish(s);
    }
}

MachineSimulator::~MachineSimulator() = default;

const std::string& MachineSimulator::designation(int nr) const
{
    static const std::string none;
    if (nr < 1 || static_cast<std::size_t>(nr) > designations_.size())
        return none;
    return designations_[static_cast<std::size_t>(nr - 1)];
}

void MachineSimulator::advance(std::chrono::milliseconds dt)
{
    if (dt <= milliseconds{0})
        return;
    pending_ += dt;
    while (pending_ >= Slice) {
        pending_ -= Slice;
        for (Station& s : stations_) {
            takeOver(s);
            run(s);
            publish(s);
        }
    }
}

// Setpoints the component wrote are taken over only with the change signal, as the
// machine control does; a value that is not a number keeps the setpoint in effect,
// and the store shows again what the machine really uses.
void MachineSimulator::takeOver(Station& s)
{
    bool signal = false;
    try {
        signal = convert::toInteger(store_.value(s.aender)) != 0;
    } catch (const PlatformError&) {
        signal = true; // a garbled signal still asks for the take-over
    }
    if (!signal)
        return;
    for (Station::Bobbin& b : s.bobbin) {
        for (std::size_t j = 0; j < b.soll.size(); ++j) {
            try {
                b.soll[j] = clampSetpoint(static_cast<int>(j), convert::toInteger(store_.value(b.sollName[j])));
            } catch (const PlatformError&) {
            }
            store_.set(b.sollName[j], Variant(static_cast<std::int16_t>(b.soll[j])));
        }
        // A bobbin larger than the new maximum is cut back to it; one below the new
        // minimum is empty at once.
        const double lo = s.low(b);
        const double d = std::clamp(std::sqrt(b.d2), lo, s.high(b));
        b.d2 = d * d;
        b.empty = d <= lo;
    }
    store_.set(s.aender, Variant(std::int16_t{0}));
}

void MachineSimulator::run(Station& s)
{
    const double slice = static_cast<double>(Slice.count());
    for (std::size_t n = 0; n < s.bobbin.size(); ++n) {
        Station::Bobbin& b = s.bobbin[n];
        b.armPhase = std::fmod(b.armPhase + slice / b.armPeriodMs, 1.0);
        if (b.empty)
            continue;
        // Constant web speed: the wound area, hence the square of the diameter, falls linearly.
        const double lo = s.low(b);
        const double hi = s.high(b);
        b.d2 -= (hi * hi - lo * lo) / b.unwindMs * slice;
        if (b.d2 <= lo * lo) {
            b.d2 = lo * lo;
            b.empty = true;
        }
    }

    if (s.splicing == 0) {
        for (std::size_t n = 0; n < s.bobbin.size(); ++n) {
            if (s.bobbin[n].empty) {
                s.splicing = static_cast<int>(n) + 1;
                s.sequenceStep = 0;
                s.slicesInStep = 0;
                break;
            }
        }
        return;
    }
    if (++s.slicesInStep < StepSlices)
        return;
    s.slicesInStep = 0;
    ++s.sequenceStep;
    if (s.sequenceStep == SpliceStep) {
        Station::Bobbin& b = s.bobbin[static_cast<std::size_t>(s.splicing - 1)];
        const double hi = s.high(b);
        b.d2 = hi * hi;
        b.empty = false;
        s.splices = (s.splices + 1) % 32768;
    }
    if (s.sequenceStep == SequenceSteps) {
        s.splicing = 0;
        s.sequenceStep = 0;
    }
}

void MachineSimulator::publish(const Station& s)
{
    bool diameterOk = true;
    for (const Station::Bobbin& b : s.bobbin) {
        const double d = std::sqrt(b.d2);
        const double lo = s.low(b);
        const double hi = s.high(b);
        diameterOk = diameterOk && d >= lo + 0.1 * (hi - lo);
        store_.set(b.durchist, Variant(to16(d)));
        const int pmin = std::min(b.soll[3], b.soll[4]);
        const int pmax = std::max(b.soll[3], b.soll[4]);
        const double swing = b.armPhase < 0.5 ? 2 * b.armPhase : 2 - 2 * b.armPhase;
        store_.set(b.pendist, Variant(to16(pmin + (pmax - pmin) * swing)));
    }

    // The way back mirrors the way out.
    const int t = s.sequenceStep <= SpliceStep ? s.sequenceStep : SequenceSteps - s.sequenceStep;
    store_.set(s.wechlr, Variant(trail(std::min(t, LrLast))));
    store_.set(s.wechou, Variant(trail(std::clamp(t - LrLast, 0, OuLast))));
    store_.set(s.wechvz, Variant(trail(std::clamp(t - LrLast - OuLast, 0, VzLast))));

    const bool busy = s.splicing != 0;
    int lamps = 0;
    if (!busy)
        lamps |= LampReady;
    // The reserve is used up by the splice until the changer is home again.
    if (!busy || s.sequenceStep < SpliceStep)
        lamps |= LampReserve;
    if (!busy || s.sequenceStep != SpliceStep - 1)
        lamps |= LampGlue;
    if (!busy || std::abs(s.sequenceStep - SpliceStep) > 1)
        lamps |= LampKnife;
    if (diameterOk)
        lamps |= LampDiameterOk;
    store_.set(s.wechbit, Variant(static_cast<std::int16_t>(lamps)));
    store_.set(s.wechist, Variant(static_cast<std::int16_t>(s.splices)));
}

} // namespace dravon38
