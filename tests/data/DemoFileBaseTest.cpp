// The built demo file base against the screen: every file the screen names for
// each demo machine at each resolution is there under its exact name and loads,
// the configuration shows every layout, and the language tables cover every
// text key and fit their fields.
#include "component/DefaultPlatform.h"
#include "control/ChildDesign.h"
#include "control/Dravon38.h"
#include "platform/Conversions.h"
#include "platform/LinkReasons.h"
#include "platform/files/LanguageTexts.h"
#include "platform/files/ProfileFile.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryVariableStore.h"
#include "platform/qt/Metafile.h"
#include "platform/qt/QtFonts.h"
#include "services/IniAccess.h"
#include "services/ProcessContext.h"
#include "simulator/MachineSimulator.h"
#include "support/TestPlatform.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace dravon38 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Compares the built demo file base with what the screen needs from it, mostly by running the real
// screen code on a memory container. A DemoProcess joins a simulator, its variable store and a
// process context, and collects the path names, messages and error reports that the screen
// produces. The parameterised tests then check pictures, texts, background pixels and released
// fields, taking expected sizes and positions from the screen's own child design scaled by
// Aufloesung. Other tests read the INI bytes directly, or run an install into a temporary folder.
// Qt image and font calls depend on the QGuiApplication that a global test environment holds while
// the tests run.
const fs::path Base{DRAVON38_DEMO_BASE};

// Keeps one QGuiApplication alive from before the first test until after the last. Font metrics
// need it, and creating it in SetUp rather than during static initialisation lets the rest of the
// program's globals exist first.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QGuiApplication keeps references to argc and argv for its whole life, so all three are
        // static: locals would be gone when SetUp returns. The argument array ends with a null
        // pointer, as for a real main.
        static int argc = 1;
        static char name[] = "demo_file_base_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
// Registration happens during static initialisation, before the tests are started. GoogleTest
// takes ownership of the environment and deletes it, so nothing here may delete the pointer.
[[maybe_unused]] const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Only the separators change: "Standard\\OK.wmf" becomes Standard/OK.wmf under Base. Upper and
// lower case stay as the screen wrote them, so on a case-sensitive file system a name that differs
// only in case is not found.
fs::path below(const std::string& relative)
{
    std::string p = relative;
    for (char& ch : p)
        if (ch == '\\')
            ch = '/';
    return Base / p;
}

// Pixels as the screen places its children: Int(twips x factor / 15).
struct Aufloesung {
    int width;
    float fx, fy;
    // The product is rounded down, never to nearest. A length of 270 twips gives 18 pixels at
    // 1280, but 270 x 0.625 / 15 = 11.25, so 11 pixels, at 800.
    int x(float t) const { return static_cast<int>(std::floor(t * fx / 15.0f)); }
    int y(float t) const { return static_cast<int>(std::floor(t * fy / 15.0f)); }
};
const Aufloesung& resolution(int width)
{
    static const Aufloesung table[] = {{800, 0.625f, 0.5859375f}, {1024, 0.8f, 0.75f}, {1280, 1.0f, 1.0f}};
    for (const Aufloesung& a : table)
        if (a.width == width)
            return a;
    throw std::invalid_argument("resolution");
}

// Searches by name and index together, since the controls of one array share their name. Callers
// pass index -1 for a control that stands alone, such as the heading. An unknown pair throws, so a
// renamed control shows up as a failing test and not as a size of zero.
const ControlDesign& design(std::string_view name, int index)
{
    for (const ControlDesign& d : childDesign())
        if (d.name == name && d.index == index)
            return d;
    throw std::invalid_argument(std::string(name));
}

// Asks a simulator with default settings, so that the picture names and text keys built from the
// designation follow the simulator and need no second list here.
std::string designation(int machine)
{
    MemoryVariableStore store;
    MachineSimulator sim{store, SimulatorSettings{}};
    return sim.designation(machine);
}

// Every picture name the screen composes for a machine at a resolution, from the
// demo configuration read with the screen's own INI routines.
std::set<std::string> composedPictures(ProcessContext& ctx, int m, const std::string& res)
{
    const std::string bez = designation(m);
    const std::string section = "Machine" + std::to_string(m);
    const char* program = "Parameter\\Program.ini";
    std::set<std::string> names = {
        "Dravon38\\Dravon38_" + res + ".bmp",
        "Dravon38\\Dravon38_DoRed_" + res + ".gif",
        "Dravon38\\Dravon38_DoYel_" + res + ".gif",
        "Dravon38\\Dravon38_LeRed_" + res + ".gif",
        "Dravon38\\Dravon38_LeYel_" + res + ".gif",
        "Dravon38\\Dravon38_DoGrey_" + res + ".gif",
        "Dravon38\\Dravon38_LeGrey_" + res + ".gif",
        "Standard\\F_Led_gruen_" + res + ".gif",
        "Standard\\F_Led_rot_" + res + ".gif",
        "Standard\\F_Led_grau_" + res + ".gif",
        "Standard\\empty_" + res + ".gif",
        "Standard\\F_Exit_" + res + ".gif",
        "Standard\\F_engine_" + res + ".gif",
        "Standard\\Machinesymbol_" + bez + "_" + res + ".gif",
        "Standard\\OK.wmf",
        "Standard\\ESC.wmf",
    };
    // A bobbin that is switched off adds no names. For one in use, a symbol number of zero or less
    // means there is no picture: symbol 0 with material 3 at 800 adds only
    // "Standard\\Material_3_800.gif".
    for (int n = 1; n <= 4; ++n) {
        if (!LoadIniBoolean(ctx, section, "Bobbin" + std::to_string(n), program, true, false))
            continue;
        const int sym = LoadIniInteger(ctx, section, "BobbinSym" + std::to_string(n), program, true, false);
        const int mat = LoadIniInteger(ctx, section, "BobbinMaterialSym" + std::to_string(n), program, true, false);
        if (sym > 0)
            names.insert("Dravon38\\Dravon38_BobbinSymbol_" + std::to_string(sym) + "_" + res + ".gif");
        if (mat > 0)
            names.insert("Standard\\Material_" + std::to_string(mat) + "_" + res + ".gif");
    }
    // The InputIni calls name no file of their own; they read the one opened here, so they must
    // stay between OpenIni and CloseIni. Whether a key is used stands in the machine's section,
    // while its picture name comes from the Footer section shared by all machines.
    OpenIni(ctx, "Dravon38\\Dravon38.ini", true, false);
    for (int key : {1, 2, 7, 8, 10}) {
        const std::string f = "F" + std::to_string(key);
        if (InputIniBoolean(ctx, section, f, false))
            names.insert(InputIniString(ctx, "Footer", f, true));
    }
    // The access level can change between two screens: every level's key 3.
    const std::string key3 = InputIniString(ctx, "Footer", "F3", true);
    // The INI entry holds only the beginning of the name. Level and resolution are appended here,
    // so level 5 at 1280 ends in "5_1280.gif", and six names are added whatever level the process
    // runs with.
    for (int level = 0; level <= 5; ++level)
        names.insert(key3 + std::to_string(level) + "_" + res + ".gif");
    CloseIni(ctx);
    return names;
}

// Collects message texts instead of showing them, so a test can demand that there were none. The
// list is held by reference and must outlive every box made for it.
class Messages : public MessageBox {
public:
    explicit Messages(std::vector<std::string>& seen) : seen_(seen) {}
    void show(std::string_view text) override { seen_.emplace_back(text); }

private:
    std::vector<std::string>& seen_;
};

class Reports : public Fehlermelder {
public:
    explicit Reports(std::vector<std::string>& seen) : seen_(seen) {}
    // Keeps the procedure and the text, which is what a failing test prints; the number and the
    // remaining arguments are dropped.
    void ErrMessage(double, const std::string& text, const std::string&, const std::string& proc, bool) override
    {
        seen_.push_back(proc + ": " + text);
    }
    void CloseMe() override {}

private:
    std::vector<std::string>& seen_;
};

// Notes every relative name the screen asks the path service for.
class NotingPaths : public PfadDienst {
public:
    NotingPaths(std::unique_ptr<PfadDienst> inner, std::set<std::string>& seen) : inner_(std::move(inner)), seen_(seen)
    {
    }
    std::string PfadErmitteln(std::string_view name) override
    {
        // The name is noted before the real service is asked, so it is recorded even if the lookup
        // fails. The set folds repeated requests into one entry.
        seen_.emplace(name);
        return inner_->PfadErmitteln(name);
    }
    std::int16_t BedienungErlaubt() override { return inner_->BedienungErlaubt(); }

private:
    std::unique_ptr<PfadDienst> inner_;
    std::set<std::string>& seen_;
};

// A process on the demo file base with the machine simulator, recording what the
// screen asked for and what it complained about.
struct DemoProcess {
    // The order of steps matters: the simulator is built on the store first, the platform is made
    // from the defaults, its services are replaced, and only then is it moved into the context.
    // The factories capture this object, so it has to stay at its address while the context can
    // call them.
    explicit DemoProcess(int machine = 1, int resolution = 1280, int accessLevel = 5)
    {
        SimulatorSettings s;
        s.machineNr = machine;
        s.resolution = resolution;
        s.accessLevel = accessLevel;
        simulator = std::make_unique<MachineSimulator>(store, s);
        DefaultSettings d;
        // Read as an installed panel reads it; the preset file's copy goes to a state of its own.
        d.folders = FileBaseFolders{Base, state.path(), Base};
        d.messages = nullptr;
        d.variables = std::make_shared<VariablenDienstRef>(store);
        Platform p = defaultPlatform(d);
        // The capture copies the default factory before the assignment replaces it. Calling
        // p.paths from inside the new factory instead would make it call itself.
        p.paths = [inner = p.paths, this] { return std::make_unique<NotingPaths>(inner(), asked); };
        p.messageBox = [this] { return std::make_unique<Messages>(messages); };
        p.errorReporter = [this] { return std::make_unique<Reports>(reports); };
        p.ownFileName = [] { return std::string("Dravon38"); };
        // The audit trail is made at run time, not shipped: this test keeps the built file base as it is.
        p.auditTrail = nullptr;
        ctx = std::make_unique<ProcessContext>(std::move(p));
    }

    test::TempFolder state;
    MemoryVariableStore store;
    std::unique_ptr<MachineSimulator> simulator;
    std::set<std::string> asked;
    std::vector<std::string> messages;
    std::vector<std::string> reports;
    // Declared last so that it is destroyed first. The services it was given refer to the store,
    // the name set and the two lists above, which must still exist at that moment.
    std::unique_ptr<ProcessContext> ctx;
};

// Each entry starts on a new line, so the result can follow a message directly; an empty list
// gives an empty string.
std::string join(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v)
        s += "\n  " + x;
    return s;
}

// Decides by what follows the last dot, in lower case only. INI files and other names the screen
// asks for return false, and are then checked only for being there.
bool isPicture(const std::string& name)
{
    const auto dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    return ext == ".gif" || ext == ".bmp" || ext == ".wmf";
}

// The size a picture must have where the screen shows it at its own pixel size;
// an empty size where any size will do.
QSize expectedSize(const std::string& name, const Aufloesung& a)
{
    const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    if (name.ends_with(".bmp"))
        return {a.x(19200), a.y(15360)};
    // The two shapes are the same twips with the sides swapped, but rounding separates them
    // further. At 1280 they are 17 x 18 and 18 x 17; at 800 they are 10 x 10 and 11 x 9.
    if (has("_DoRed_") || has("_DoYel_") || has("_DoGrey_"))
        return {a.x(255), a.y(270)};
    if (has("_LeRed_") || has("_LeYel_") || has("_LeGrey_"))
        return {a.x(270), a.y(255)};
    if (has("F_Led_")) {
        const ControlDesign& d = design("Bitfeld", 1);
        return {a.x(d.width), a.y(d.height)};
    }
    // A default QSize counts as empty, which tells the caller to skip the size check.
    return {};
}

class DemoScreen : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(DemoScreen, EveryFileTheScreenNamesIsThereAndLoads)
{
    const auto [machine, res] = GetParam();
    const Aufloesung& a = resolution(res);
    DemoProcess process{machine, res};

    std::set<std::string> names = composedPictures(*process.ctx, machine, std::to_string(res));
    // Checked before the screen runs, because names composed from INI entries that could not be
    // read would only cause misleading failures further down.
    ASSERT_TRUE(process.messages.empty()) << "the demo INI files lack entries:" << join(process.messages);

    // What the running screen asks for must be there too, footer pictures included.
    {
        MemoryContainer host;
        Dravon38 screen{*process.ctx, host};
        screen.UserControl_Initialize();
        screen.UserControl_Show();
        // Forty ticks of 500 ms cover 20 simulated seconds without waiting, so pictures chosen
        // only as values change have a chance to be asked for.
        for (int tick = 0; tick < 40; ++tick) {
            process.simulator->advance(500ms);
            screen.TimerZyklus_Timer();
        }
        // The container records a write as target, equals sign and value, so the text after the
        // first equals sign is the picture name.
        for (const std::string& w : host.writesOf("Fußzeile.TasteBild("))
            names.insert(w.substr(w.find('=') + 1));
        screen.UserControl_Terminate();
    }
    // Merged only after the screen has run, since the set is filled by its path requests.
    // Duplicates of the composed names disappear in the set.
    names.insert(process.asked.begin(), process.asked.end());
    EXPECT_TRUE(process.messages.empty()) << join(process.messages);
    EXPECT_TRUE(process.reports.empty()) << join(process.reports);

    for (const std::string& name : names) {
        const fs::path path = below(name);
        ASSERT_TRUE(fs::is_regular_file(path)) << name << " is not in the file base under its exact name";
        if (!isPicture(name))
            continue;
        // Metafiles go through the project's own parser, not through QImage. Requiring more than
        // 10 records keeps a file that parses but draws next to nothing from passing.
        if (name.ends_with(".wmf")) {
            QFile f(QString::fromStdString(path.string()));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
            const auto metafile = qt::Metafile::parse(f.readAll());
            ASSERT_TRUE(metafile.has_value()) << name;
            EXPECT_GT(metafile->records().size(), 10u) << name;
            continue;
        }
        const QImage img(QString::fromStdString(path.string()));
        ASSERT_FALSE(img.isNull()) << name << " does not load";
        const QSize want = expectedSize(name, a);
        if (!want.isEmpty()) {
            EXPECT_EQ(img.size(), want) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MachinesAndResolutions, DemoScreen,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4), ::testing::Values(800, 1024, 1280)),
                         [](const auto& info) {
                             return "Machine" + std::to_string(std::get<0>(info.param)) + "At" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Files 0644 and folders 0755, so that a panel run by another user than the
// one who built or installed it reads every file.
std::vector<std::string> notOrdinary(const fs::path& base)
{
    std::vector<std::string> wrong;
    for (const auto& e : fs::recursive_directory_iterator(base)) {
        // Looks at the entry itself and not at a link's target. The mask includes the set-user,
        // set-group and sticky bits, so 04644 is reported as well as 0600. The base folder itself
        // is not visited, only what lies below it.
        const auto perms = e.symlink_status().permissions() & fs::perms::mask;
        const auto wanted = e.is_directory() ? fs::perms(0755) : fs::perms(0644);
        if (perms != wanted)
            wrong.push_back(fs::relative(e.path(), base).string());
    }
    return wrong;
}

TEST(DemoFileBase, IsReadableByEveryUserBuiltAndInstalled)
{
    EXPECT_EQ(notOrdinary(DRAVON38_DEMO_BASE), std::vector<std::string>{});

    // The process number keeps test runs going on at the same time out of each other's install
    // folder.
    const fs::path prefix = fs::temp_directory_path() / ("dravon38-install-" + std::to_string(::getpid()));
    const std::string install = std::string("'") + DRAVON38_CMAKE + "' --install '" + DRAVON38_BINARY_DIR +
                                "' --component runtime --prefix '" + prefix.string() + "' > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    // Data and configuration apart, each readable by everyone; no state.
    const fs::path data = prefix / "share/dravon38";
    const fs::path config = prefix / "etc/dravon38";
    EXPECT_EQ(notOrdinary(data), std::vector<std::string>{});
    EXPECT_EQ(notOrdinary(config), std::vector<std::string>{});
    for (const char* file :
         {"Standard/F_Exit_800.gif", "Languages/ar.ini", "Dravon38/Dravon38_1024.bmp", "Dravon38/Dravon38.mdb"})
        EXPECT_TRUE(fs::is_regular_file(data / file)) << file;
    for (const char* file : {"Parameter/Program.ini", "Parameter/Link.ini", "Parameter/Modbus.csv",
                             "Parameter/Audit.ini", "Dravon38/Dravon38.ini"}) {
        EXPECT_TRUE(fs::is_regular_file(config / file)) << file;
        EXPECT_FALSE(fs::exists(data / file)) << file << " is configuration, not data";
    }
    EXPECT_FALSE(fs::exists(prefix / "var")) << "state is the panel's, never the install's";
    // The unit names the program below the prefix it was installed to.
    std::ifstream unitFile(prefix / "lib/systemd/system/dravon38-panel.service");
    // If the unit could not be opened, the string is empty and the search below fails, so no
    // separate check for the file is needed.
    const std::string unit((std::istreambuf_iterator<char>(unitFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(unit.find("ExecStart=" + (prefix / "bin/dravon38-panel").string() + " --fullscreen --config " +
                        config.string() + " --state /var/lib/dravon38 --data " + data.string()),
              std::string::npos)
        << unit;
    // The checks after the install use EXPECT, so a failed one still lets the test reach this
    // removal.
    fs::remove_all(prefix);
}

TEST(DemoConfiguration, FourMachinesTogetherShowEveryLayout)
{
    std::ifstream in(below("Parameter\\Program.ini"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const profile::ProfileParser ini{bytes.str()};
    // The comparison ignores case, and an absent entry counts as false because its default is the
    // empty string.
    const auto flag = [&](int m, const std::string& key) {
        return convert::upper(ini.string("Machine" + std::to_string(m), key, "", 255)) == "TRUE";
    };

    std::set<int> bobbinCounts;
    std::set<std::string> seen;
    for (int m = 1; m <= 4; ++m) {
        int count = 0;
        seen.insert(flag(m, "NoBobbinChanger") ? "without changer" : "with changer");
        for (int n = 1; n <= 4; ++n) {
            const std::string i = std::to_string(n);
            if (!flag(m, "Bobbin" + i))
                continue;
            ++count;
            const std::string section = "Machine" + std::to_string(m);
            // The default of -1 makes an absent entry count as no symbol, just like 0.
            const bool sym = ini.integer(section, "BobbinSym" + i, -1) > 0;
            const bool mat = ini.integer(section, "BobbinMaterialSym" + i, -1) > 0;
            seen.insert(sym && mat ? "both symbols" : sym || mat ? "one symbol" : "no symbol");
            // OnlyBlank matters only together with WithoutBobbin. Below, the missing tension arm
            // likewise goes before the missing splice position, so a bobbin with both flags shows
            // only the first layout.
            if (flag(m, "WithoutBobbin" + i))
                seen.insert(flag(m, "OnlyBlank" + i) ? "blank length only" : "without bobbin");
            if (flag(m, "WithoutTensionArm" + i))
                seen.insert("without tension arm");
            else if (flag(m, "TensionArmWithoutSplicePosition" + i))
                seen.insert("tension arm without splice position");
            if (flag(m, "BobbinWithBlankLenght" + i))
                seen.insert("blank length");
        }
        bobbinCounts.insert(count);
    }
    // Four machines can yield four different counts only if each has its own, so changing the
    // bobbins of one demo machine usually means changing another's too.
    EXPECT_EQ(bobbinCounts, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(seen, (std::set<std::string>{"with changer", "without changer", "both symbols", "one symbol", "no symbol",
                                           "blank length only", "without bobbin", "without tension arm",
                                           "tension arm without splice position", "blank length"}));
}

// Text keys the screen shows, with the width of their field in design twips.
std::vector<std::pair<std::string, float>> screenTexts()
{
    std::vector<std::pair<std::string, float>> keys;
    for (int j : {1, 2, 3, 11, 12})
        keys.emplace_back(design("Beschriftung", j).textKey, design("Beschriftung", j).width);
    for (int j : {1, 11, 91})
        keys.emplace_back(design("BeschriftungIst", j).textKey, design("BeschriftungIst", j).width);
    keys.emplace_back("@Dravon38.0", design("Überschrift", -1).width);
    // The five captions of each machine share the fields with index 81 to 85, so every machine's
    // wording has to fit the same widths.
    for (int m = 1; m <= 4; ++m)
        for (int k = 1; k <= 5; ++k)
            keys.emplace_back("@Dravon38." + designation(m) + "." + std::to_string(k),
                              design("BeschriftungIst", 80 + k).width);
    return keys;
}

class DemoLanguage : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoLanguage, CoversEveryTextKeyAndFitsTheFieldsAtEveryResolution)
{
    const std::string code = GetParam();
    const LanguageTexts texts = LanguageTexts::load(below("Languages\\" + code + ".ini"));
    ASSERT_FALSE(texts.empty());
    const bool arabic = code == "ar";

    for (int k = 0; k <= 41; ++k)
        EXPECT_TRUE(texts.find("Dravon38", std::to_string(k))) << code << " lacks @Dravon38." << k;
    for (const char* key : {"NotWritten", "NotSignalled"})
        EXPECT_TRUE(texts.find("Dravon38", key)) << code << " lacks @Dravon38." << key;
    for (const char* key : {"WriteRefused", "WriteUnanswered", "WriteNotSent", "KeptMarked", "LinkDownOk"})
        EXPECT_TRUE(texts.find("Dravon38", key)) << code << " lacks @Dravon38." << key;
    EXPECT_TRUE(texts.find("Standard", "15000")) << code;
    // An absent entry becomes an empty string and fails the same check as a text without the
    // placeholder.
    EXPECT_NE(texts.find("Link", "Lost").value_or("").find("%1"), std::string::npos)
        << code << ": the link band has no place for the time";
    // Walks the enumeration by number, so it relies on the values running without gaps from 0 to
    // Stopped. A problem added after Stopped would not be covered until this bound moves.
    for (int p = 0; p <= static_cast<int>(LinkProblem::Stopped); ++p) {
        const std::string key = linkReasonKey(static_cast<LinkProblem>(p));
        EXPECT_TRUE(texts.find("Link", key)) << code << " lacks the link band's " << key;
    }
    for (int m = 1; m <= 4; ++m)
        for (int key = 1; key <= 11; ++key)
            EXPECT_TRUE(texts.find("Footer", std::to_string(1000 + 100 * m + key))) << code << " key " << key;
    EXPECT_NE(texts.footerText(10000, 10), texts.footerText(10000, 11)) << "confirm and cancel look alike";

    // Captions get LSU18, 13 and 10 at 1280, 1024 and 800 (the whole part of 18 x FaktorY).
    for (const auto& [key, width] : screenTexts()) {
        const std::string text = texts.text(key);
        // A text equal to its key without the leading @, such as "Dravon38.0", counts as not
        // translated.
        ASSERT_NE(text, key.substr(1)) << code << " lacks " << key;
        if (arabic) {
            EXPECT_TRUE(QString::fromStdString(text).isRightToLeft()) << key << " is not in Arabic";
        }
        for (int res : {800, 1024, 1280}) {
            const Aufloesung& a = resolution(res);
            // The size is cut to whole points: the heading gets 26, 19 and 15 at 1280, 1024 and
            // 800. Type follows the vertical factor but the field the horizontal one, so a text
            // that fits at one resolution must still be measured at the others.
            const int points = key == "@Dravon38.0" ? static_cast<int>(26.25f * a.fy) : static_cast<int>(18 * a.fy);
            const QFontMetricsF metrics(qt::designFont(points, arabic));
            EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text)), a.x(width))
                << code << " " << key << " \"" << text << "\" is too wide at " << res;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DemoLanguage, ::testing::Values("en", "de", "ar"),
                         [](const auto& info) { return std::string(info.param); });

// What the machine configuration can hide is no part of the background: the
// bands of the rows, the tint of the columns and the lamp panel are drawn with
// their controls, and the changer display lies wholly under its cover, which is
// the screen's base colour.
class DemoResolution : public ::testing::TestWithParam<int> {};

TEST_P(DemoResolution, BackgroundHoldsNothingTheConfigurationHides)
{
    const int res = GetParam();
    const Aufloesung& a = resolution(res);
    const QImage bmp(QString::fromStdString(below("Dravon38\\Dravon38_" + std::to_string(res) + ".bmp").string()));
    ASSERT_FALSE(bmp.isNull());
    const auto at = [&](float x, float y) { return bmp.pixelColor(a.x(x), a.y(y)); };
    const ControlDesign& deckel = design("BobinenwechslerUeberdecken", -1);
    // The design colour holds red in its lowest byte, then green, then blue: 0xC08040 gives red
    // 0x40, green 0x80 and blue 0xC0.
    const QColor grund =
        QColor(deckel.backColor & 0xFF, (deckel.backColor >> 8) & 0xFF, (deckel.backColor >> 16) & 0xFF);
    const QColor tafel = at(17000, 2800); // the picture band of bobbin 4, panel colour

    EXPECT_EQ(at(15000, 11500), grund) << "the lamp panel is no part of the background";
    // Thirty twips are two pixels at 1280 and still at least one at 800, so the sample lies just
    // left of the cover at every resolution.
    EXPECT_EQ(at(deckel.left - 30, 11500), grund) << "nothing of the changer display outside its cover";
    EXPECT_EQ(at(9700, 11500), grund);
    // Samples 260 twips below the caption's top, about 17 pixels at 1280, to land inside the row
    // and not on its edge.
    for (int j : {1, 3, 11, 12})
        EXPECT_EQ(at(17000, design("Beschriftung", j).top + 260), tafel) << "band of row " << j;
    EXPECT_EQ(at(17000, 5900), tafel) << "band of the actual diameters";
    EXPECT_EQ(at(9000, 9500), tafel) << "tint of bobbin column 1";
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DemoResolution, ::testing::Values(800, 1024, 1280),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

// The demo preset file gives the setpoints different access levels, so that
// operators of different levels see different screens.
struct LevelCase {
    const char* name;
    int level;
    bool diameters, cutLength, tensionArm;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LevelCase; otherwise a failure prints the raw bytes of the struct.
void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

class DemoLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DemoLevels, ReleaseTheSetpointsOfTheOperatorsLevel)
{
    const LevelCase& c = GetParam();
    DemoProcess process{1, 1280, c.level};
    MemoryContainer host;
    Dravon38 screen{*process.ctx, host};
    screen.UserControl_Initialize();
    screen.UserControl_Show();
    for (int n = 1; n <= 4; ++n) {
        // Fields are numbered in steps of 20 per bobbin: bobbin 3 starts at 40, so its slot 12 is
        // field 52.
        const int base = (n - 1) * 20;
        for (int j : {1, 2})
            EXPECT_EQ(screen.Sollwert(base + j).Enabled(), c.diameters) << base + j;
        EXPECT_EQ(screen.Sollwert(base + 3).Enabled(), c.cutLength) << base + 3;
        for (int j : {11, 12})
            EXPECT_EQ(screen.Sollwert(base + j).Enabled(), c.tensionArm) << base + j;
    }
    screen.UserControl_Terminate();
    EXPECT_TRUE(process.reports.empty()) << join(process.reports);
}

// Each step up keeps what the level below released: diameters from 2, cut length from 3, tension
// arm from 4. Level 5 expects the same as 4, and level 1 is not tried.
INSTANTIATE_TEST_SUITE_P(Levels, DemoLevels,
                         ::testing::Values(LevelCase{"Level0NothingIsReleased", 0, false, false, false},
                                           LevelCase{"Level2Diameters", 2, true, false, false},
                                           LevelCase{"Level3AlsoTheCutLength", 3, true, true, false},
                                           LevelCase{"Level4AlsoTheTensionArm", 4, true, true, true},
                                           LevelCase{"Level5Everything", 5, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38
