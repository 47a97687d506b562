#include "app/config/ConfigReport.h"

#include <dravon38/VariableNames.h>

#include "control/Dravon38.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryVariableStore.h"
#include "services/ProcessContext.h"
#include "simulator/MachineSimulator.h"

#include <algorithm>

#include <string>
#include <string_view>

namespace dravon38::config {

namespace {

class Lines {
public:
    explicit Lines(std::ostream& out) : out_(out) {}
    void operator()(std::string_view name, bool v) { out_ << name << '=' << (v ? "True" : "False") << '\n'; }
    void operator()(std::string_view name, std::int16_t v) { out_ << name << '=' << v << '\n'; }
    void operator()(std::string_view name, const std::string& v) { out_ << name << '=' << v << '\n'; }

private:
    std::ostream& out_;
};

// The tool reports configuration, not pictures: every picture the screen asks
// for is "loaded" as none, without a word, and no picture file is read.
class NoPictures : public PictureLoader {
public:
    Picture load(const std::string&) override { return {}; }
};

} // namespace

void writeConfiguration(const Dravon38& c, std::ostream& out)
{
    Lines line(out);
    line("NoBobbinChanger", c.NoBobbinChanger);
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        line("Bobbin" + n, c.Bobbin(i));
        line("TensionArmWithoutSplicePosition" + n, c.TensionArmWithoutSplicePosition(i));
        line("BobbinWithBlankLenght" + n, c.BobbinWithBlankLenght(i));
        line("BobbinSym" + n, c.BobbinSym(i));
        line("BobbinMaterialSym" + n, c.BobbinMaterialSym(i));
        line("WithoutBobbin" + n, c.WithoutBobbin(i));
        line("WithoutTensionArm" + n, c.WithoutTensionArm(i));
        line("OnlyBlank" + n, c.OnlyBlank(i));
    }
    for (int n = 1; n <= 10; ++n) {
        // Appended, not joined with operator+: GCC 12 at -O2 warns falsely (-Wrestrict) on "F" + std::string.
        std::string key(1, 'F');
        key += std::to_string(n);
        line(key, c.FooterTasten(n).Freigegeben);
        line(key + ".Bild", c.FooterTasten(n).Bild);
    }
    out.flush();
}

void readConfiguration(const ConfigOptions& o, Platform platform, std::ostream& out)
{
    // The panel runtime and the machine as the embedded simulator has them,
    // with the machine asked for on its line; the setpoints and actual values
    // it publishes are not printed.
    auto store = std::make_shared<MemoryVariableStore>();
    SimulatorSettings line;
    line.machineNr = o.machine;
    line.machineCount = std::max<int>(o.machine, 1);
    line.accessLevel = o.accessLevel;
    line.resolution = o.resolution;
    const MachineSimulator machine(*store, line);
    platform.variables = [store] { return std::make_unique<VariablenDienstRef>(*store); };
    platform.pictureLoader = [] { return std::make_unique<NoPictures>(); };
    platform.ownFileName = [ocx = o.ocx] { return ocx; };

    ProcessContext ctx(std::move(platform));
    MemoryContainer screen;
    screen.recording = false;
    Dravon38 c(ctx, screen);
    c.UserControl_Initialize();
    c.UserControl_Show();
    writeConfiguration(c, out);
    c.UserControl_Terminate();
}

} // namespace dravon38::config
