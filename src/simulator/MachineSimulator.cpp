#include "simulator/MachineSimulator.h"

#include <dravon38/VariableNames.h>

#include "platform/Conversions.h"
#include "platform/PlatformError.h"
#include "platform/memory/MemoryVariableStore.h"
#include "platform/memory/PanelRuntimeVariables.h"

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

// The five setpoints of a bobbin in slot order: maximum and minimum diameter,
// cut length, upper and lower tension-arm position.
using Setpoints = std::array<int, 5>;

// Starting setpoints, inside the limits the preset file is seeded with.
constexpr std::array<Setpoints, 4> StartingSetpoints = {{
    {600, 100, 400, 80, 20},
    {550, 120, 350, 75, 25},
    {500, 90, 600, 85, 15},
    {650, 150, 800, 70, 30},
}};

// After each standstill a machine starts again at the next speed of this cycle,
// so the history shows speed changes as well as stops.
constexpr std::array<double, 3> SpeedCycle = {1.0, 1.25, 0.8};
// The machines' own web speeds, machine 1 first, then again from the start.
constexpr std::array<double, 4> BaseSpeeds = {1.0, 0.9, 1.1, 0.8};

} // namespace

struct MachineSimulator::Station {
    struct Bobbin {
        Setpoints setpoint{}; // in effect, in slot order
        std::array<std::string, 5> setpointName;
        std::string actualDiameter;
        std::string actualArm;
        double d2 = 0;       // diameter squared, tenths of a millimetre
        double unwindMs = 0; // full to empty
        double armPhase = 0; // 0..1 through one up-and-down swing of the arm
        double armPeriodMs = 0;
        bool empty = false;
    };

    std::string designation;
    std::array<Bobbin, 4> bobbin;
    std::string chain1, chain2, chain3, lamps, count, changeSignal;
    double baseSpeed = 1.0; // the machine's own web speed, relative to the first machine's
    int speedStep = 0;      // where in its cycle of speeds it runs
    double runLeftMs = 0;   // until the next standstill, while running
    double standLeftMs = 0; // until it runs again, while standing
    double runMs = 0, standMs = 0;
    int splicing = 0; // bobbin being changed, 0 when the changer is at home
    int sequenceStep = 0;
    int slicesInStep = 0;
    int splices = 0;

    bool standing() const { return standLeftMs > 0; }
    double speed() const
    {
        return standing() ? 0.0 : baseSpeed * SpeedCycle[static_cast<std::size_t>(speedStep) % SpeedCycle.size()];
    }

    double low(const Bobbin& b) const { return 10.0 * std::min(b.setpoint[0], b.setpoint[1]); }
    double high(const Bobbin& b) const { return 10.0 * std::max(b.setpoint[0], b.setpoint[1]); }
};

namespace {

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
    PanelSettings panel;
    panel.machine = settings.machineNr;
    panel.machineCount = std::clamp(settings.machineCount, 0, MaxMachines);
    panel.designations = settings.designations;
    panel.accessLevel = settings.accessLevel;
    panel.resolution = settings.resolution;
    panel.rightToLeft = settings.rightToLeft;
    for (int m = 1; m <= machinesOnLine(panel); ++m)
        designations_.push_back(designationOf(panel, m));
    // The embedded machine stands in for the panel runtime too.
    seedPanelVariables(store_, panel);

    // Every machine's station runs, whatever machine the screen shows; stations and
    // bobbins are staggered so that they do not all run empty at the same moment.
    stations_.resize(designations_.size());
    for (std::size_t m = 0; m < stations_.size(); ++m) {
        Station& s = stations_[m];
        const std::string& d = s.designation = designations_[m];
        s.chain1 = variables::stationVariable(d, variables::ChangerChain1);
        s.chain2 = variables::stationVariable(d, variables::ChangerChain2);
        s.chain3 = variables::stationVariable(d, variables::ChangerChain3);
        s.lamps = variables::stationVariable(d, variables::StatusLamps);
        s.count = variables::stationVariable(d, variables::ChangerCount);
        s.changeSignal = variables::stationVariable(d, variables::ChangeSignal);
        for (std::size_t n = 0; n < 4; ++n) {
            Station::Bobbin& b = s.bobbin[n];
            const int bobbin = static_cast<int>(n) + 1;
            b.setpoint = StartingSetpoints[n];
            for (std::size_t j = 0; j < b.setpoint.size(); ++j) {
                b.setpointName[j] =
                    variables::bobbinVariable(d, bobbin, variables::setpointSuffix(variables::SetpointSlots[j]));
                store_.set(b.setpointName[j], Variant(static_cast<std::int16_t>(b.setpoint[j])));
            }
            b.actualDiameter = variables::bobbinVariable(d, bobbin, variables::ActualDiameter);
            b.actualArm = variables::bobbinVariable(d, bobbin, variables::ActualArmPosition);
            const double dn = static_cast<double>(n);
            const double dm = static_cast<double>(m);
            b.unwindMs = static_cast<double>(UnwindTime.count()) * (1.0 + 0.15 * dn);
            b.armPeriodMs = 8000.0 * (1.0 + 0.1 * dn);
            b.armPhase = std::fmod(0.3 * dn + 0.1 * dm, 1.0);
            // The first bobbin of each station starts full, the others part-used.
            const double used = std::fmod(0.2 * dn + 0.07 * dm, 1.0);
            const double hi = s.high(b);
            const double lo = s.low(b);
            b.d2 = hi * hi - (hi * hi - lo * lo) * used;
        }
        s.baseSpeed = BaseSpeeds[m % BaseSpeeds.size()];
        s.runMs = static_cast<double>(RunBetweenStops.count()) + 40'000.0 * static_cast<double>(m);
        s.standMs = static_cast<double>(StandstillTime.count()) + 5'000.0 * static_cast<double>(m);
        s.runLeftMs = s.runMs;
        store_.set(s.changeSignal, Variant(std::int16_t{0}));
        store_.set(s.count, Variant(std::int16_t{0}));
        publish(s);
    }
}

MachineSimulator::~MachineSimulator() = default;

MachineSimulator::Limits MachineSimulator::setpointLimits(int j)
{
    // Diameters up to a metre, cut lengths up to two, arm positions in percent.
    switch (j) {
    case 1:
    case 2:
        return {0, 1000};
    case 3:
        return {0, 2000};
    default:
        return {0, 100};
    }
}

double MachineSimulator::webSpeed(int nr) const
{
    if (nr < 1 || static_cast<std::size_t>(nr) > stations_.size())
        return 0;
    return stations_[static_cast<std::size_t>(nr - 1)].speed();
}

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
        signal = convert::toInteger(store_.value(s.changeSignal)) != 0;
    } catch (const PlatformError&) {
        signal = true; // a garbled signal still asks for the take-over
    }
    if (!signal)
        return;
    for (Station::Bobbin& b : s.bobbin) {
        for (std::size_t j = 0; j < b.setpoint.size(); ++j) {
            try {
                b.setpoint[j] = clampSetpoint(static_cast<int>(j), convert::toInteger(store_.value(b.setpointName[j])));
            } catch (const PlatformError&) {
                // Not a number: the setpoint in effect stays, and is shown again below.
            }
            store_.set(b.setpointName[j], Variant(static_cast<std::int16_t>(b.setpoint[j])));
        }
        // A bobbin larger than the new maximum is cut back to it; one below the new
        // minimum is empty at once.
        const double lo = s.low(b);
        const double d = std::clamp(std::sqrt(b.d2), lo, s.high(b));
        b.d2 = d * d;
        b.empty = d <= lo;
    }
    store_.set(s.changeSignal, Variant(std::int16_t{0}));
}

void MachineSimulator::run(Station& s)
{
    const double slice = static_cast<double>(Slice.count());
    // Running, then standing, then running again at the next speed.
    if (s.standing()) {
        s.standLeftMs -= slice;
        if (!s.standing()) {
            s.speedStep = (s.speedStep + 1) % static_cast<int>(SpeedCycle.size());
            s.runLeftMs = s.runMs;
        }
    } else {
        s.runLeftMs -= slice;
        if (s.runLeftMs <= 0)
            s.standLeftMs = s.standMs;
    }
    const double speed = s.speed();
    for (std::size_t n = 0; n < s.bobbin.size(); ++n) {
        Station::Bobbin& b = s.bobbin[n];
        // The web pulls the arm; a standing machine leaves it where it is.
        if (speed > 0)
            b.armPhase = std::fmod(b.armPhase + slice / b.armPeriodMs, 1.0);
        if (b.empty)
            continue;
        // The wound area, hence the square of the diameter, falls with the web speed.
        const double lo = s.low(b);
        const double hi = s.high(b);
        b.d2 -= (hi * hi - lo * lo) / b.unwindMs * slice * speed;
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
        store_.set(b.actualDiameter, Variant(to16(d)));
        const int pmin = std::min(b.setpoint[3], b.setpoint[4]);
        const int pmax = std::max(b.setpoint[3], b.setpoint[4]);
        const double swing = b.armPhase < 0.5 ? 2 * b.armPhase : 2 - 2 * b.armPhase;
        store_.set(b.actualArm, Variant(to16(pmin + (pmax - pmin) * swing)));
    }

    // The way back mirrors the way out.
    const int t = s.sequenceStep <= SpliceStep ? s.sequenceStep : SequenceSteps - s.sequenceStep;
    store_.set(s.chain1, Variant(trail(std::min(t, LrLast))));
    store_.set(s.chain2, Variant(trail(std::clamp(t - LrLast, 0, OuLast))));
    store_.set(s.chain3, Variant(trail(std::clamp(t - LrLast - OuLast, 0, VzLast))));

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
    store_.set(s.lamps, Variant(static_cast<std::int16_t>(lamps)));
    store_.set(s.count, Variant(static_cast<std::int16_t>(s.splices)));
}

} // namespace dravon38
