#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace dravon38 {

class MemoryVariableStore;

// What the panel runtime tells the component about itself and its machines.
struct SimulatorSettings {
    int machineNr = 1;
    int machineCount = 4;                  // 0 to 99 machines on the line
    std::vector<std::string> designations; // machine 1 first; missing ones are "WR" + number
    int accessLevel = 0;
    int resolution = 1280;
    bool rightToLeft = false;
};

// The bobbin stations of running machines, kept in a MemoryVariableStore under the
// names the component reads and writes. Units: diameters in millimetres (the actual
// diameter in tenths of a millimetre), cut length in millimetres, tension-arm
// positions in percent of the arm's travel. Time only moves through advance(), so a
// test decides exactly when a bobbin runs empty.
//
// Each machine unwinds like a machine: at its own web speed the wound area, hence
// the square of the diameter, falls linearly; now and then the machine stands for
// a while (the diameters and arms keep still) and starts again at another speed of
// its cycle; an empty bobbin is spliced by the changer as before.
class MachineSimulator {
public:
    // Seeds every variable of every station; the store must outlive the simulator.
    MachineSimulator(MemoryVariableStore& store, SimulatorSettings settings);
    MachineSimulator(const MachineSimulator&) = delete;
    MachineSimulator& operator=(const MachineSimulator&) = delete;
    ~MachineSimulator();

    // Lets dt of machine time pass: bobbins unwind, splices run, setpoints handed
    // over with the change signal take effect.
    void advance(std::chrono::milliseconds dt);

    // Designation of machine nr (1-based) as the simulator published it; empty
    // outside 1 to machineCount.
    const std::string& designation(int nr) const;

    // What the machine takes for setpoint slot j (1, 2, 3, 11, 12; see
    // variables::SetpointSlots), in the units above; a write outside is refused.
    struct Limits {
        int low, high;
    };
    static Limits setpointLimits(int j);

    // Time a full first bobbin of the first machine needs to unwind to its minimum
    // at that machine's first speed, without standing; the other bobbins hold more.
    static constexpr std::chrono::milliseconds UnwindTime{480'000};
    // How long the first machine runs between two standstills; each further
    // machine runs 40 s longer.
    static constexpr std::chrono::milliseconds RunBetweenStops{270'000};
    // How long the first machine stands; each further machine 5 s longer.
    static constexpr std::chrono::milliseconds StandstillTime{25'000};

    // Web speed of machine nr (1-based) now, relative to the first machine's
    // first speed: 0 while it stands, and outside 1 to machineCount.
    double webSpeed(int nr) const;
    // Time the changer spends on each position of its path.
    static constexpr std::chrono::milliseconds StepTime{300};

private:
    struct Station;
    void takeOver(Station& s);
    void run(Station& s);
    void publish(const Station& s);

    MemoryVariableStore& store_;
    std::vector<std::string> designations_;
    std::vector<Station> stations_;
    std::chrono::milliseconds pending_{0};
};

} // namespace dravon38
