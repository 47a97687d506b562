/*
 * Turns the command line into checked PanelOptions, or into a message and an exit status.
 * readCommandLine() finds the default file base, has parsePanelOptions() read and check the
 * arguments, and then handles help, wrong calls, the version and an unusable file base in that
 * order. Parsing stops at the first wrong value, and nothing half-filled reaches the caller.
 * Checks depend on what was settled before them: the language is looked up in the folders chosen
 * just earlier, and the file base is judged only when the panel is really to run.
 */
#include "PanelOptions.h"

#include "SimulatedLink.h"

#include "app/common/FileBaseOptions.h"
#include "app/common/InstalledLayout.h"
#include "platform/files/FileBaseCheck.h"
#include "platform/files/JournalStream.h"

#include <QCommandLineParser>
#include <QKeySequence>

#include <iostream>
#include <system_error>

namespace dravon38::panel {

namespace {

// Both limits are included. With 1 to 4, "4" gives 4, while "5", "3x" and an empty text give
// nullopt, so callers need not tell a malformed number from one out of range.
std::optional<int> wholeNumber(const QString& text, int lo, int hi)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < lo || v > hi)
        return std::nullopt;
    return v;
}

} // namespace

std::optional<QKeyCombination> keyNamed(const std::string& name)
{
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(name), QKeySequence::PortableText);
    // An empty name gives a sequence of no keys, and "A, B" one of two; only a single combination
    // such as "Shift+Tab" can stand for one key press.
    if (sequence.count() != 1)
        return std::nullopt;
    const QKeyCombination combination = sequence[0];
    // Text that Qt cannot read as a key can still give a sequence with one entry, so the count
    // alone does not prove that the name is a key.
    if (combination.key() == Qt::Key_unknown || combination.toCombined() == 0)
        return std::nullopt;
    return combination;
}

std::string fileBaseRefusal(const PanelOptions& options)
{
    return fileBaseProblem(options.folders);
}

std::vector<std::string> availableLanguages(const FileBaseFolders& base)
{
    std::vector<std::string> codes;
    std::error_code ec;
    // The error code is shared by all three places. A missing folder sets it and ends that place's
    // loop at once, and opening the next folder sets it anew, so one place without tables does not
    // hide the others.
    for (const std::filesystem::path& place : {base.config, base.state, base.data}) {
        const std::filesystem::path folder = place / "Languages";
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::filesystem::path& file = it->path();
            if (file.extension() == ".ini" && it->is_regular_file(ec))
                codes.push_back(file.stem().string());
        }
    }
    // Several places may hold the same language, or be the same folder. unique() drops only
    // neighbouring duplicates, so the sort must come first: en, de, en becomes de, en, en and then
    // de, en.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

bool isRightToLeft(const std::string& language)
{
    // The code must match exactly, in lower case and without a region: "ar" is right-to-left here,
    // "ar-EG" is not.
    return language == "ar" || language == "he" || language == "fa" || language == "ur";
}

std::optional<PanelOptions> parsePanelOptions(const QStringList& arguments, const FileBaseFolders& defaults,
                                              std::string& error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The bobbin-station screen against an embedded machine simulator or a machine link."));
    parser.addHelpOption();
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("File base folder, one for everything."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral("The file base's configuration (Parameter\\..., installed: /etc/dravon38)."),
        QStringLiteral("DIR"));
    const QCommandLineOption state(
        QStringLiteral("state"),
        QStringLiteral("Where the panel writes its preset file, audit trail and log (installed: /var/lib/dravon38)."),
        QStringLiteral("DIR"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Pictures and language tables (installed: /usr/share/dravon38)."),
                                  QStringLiteral("DIR"));
    // The last argument is the default that value() returns when the option is not given. It is
    // assigned over the initial value in PanelOptions, so a default changed there must be changed
    // here too; the same holds for resolution, access level, language and ticks.
    const QCommandLineOption machine(QStringLiteral("machine"), QStringLiteral("Machine number 1 to 4."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption resolution(QStringLiteral("resolution"), QStringLiteral("Panel width: 800, 1024 or 1280."),
                                        QStringLiteral("PX"), QStringLiteral("1024"));
    const QCommandLineOption level(QStringLiteral("access-level"),
                                   QStringLiteral("Access level 0 to 9 where the file base has no operator accounts."),
                                   QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption language(
        QStringLiteral("language"),
        QStringLiteral("Language code, one of the tables in the file base's Languages folder (en, de, ar)."),
        QStringLiteral("CODE"), QStringLiteral("en"));
    const QCommandLineOption locked(QStringLiteral("operation-locked"), QStringLiteral("Operation not permitted."));
    const QCommandLineOption fullscreen(QStringLiteral("fullscreen"), QStringLiteral("Fill the screen."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write the screen as PNG to FILE and exit."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption ticks(QStringLiteral("ticks"),
                                   QStringLiteral("Refresh ticks before the screenshot, 0 to 10000 (default 4)."),
                                   QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption key(QStringLiteral("press-key"),
                                 QStringLiteral("Before the screenshot: click footer key N (repeatable)."),
                                 QStringLiteral("N"));
    const QCommandLineOption field(QStringLiteral("press-field"),
                                   QStringLiteral("Before the screenshot: press setpoint field K."),
                                   QStringLiteral("K"));
    const QCommandLineOption type(QStringLiteral("type"),
                                  QStringLiteral("Before the screenshot: type these keys, by name and space-separated "
                                                 "(\"Tab Right Return 5 8 0 Return F10\")."),
                                  QStringLiteral("KEYS"));
    const QCommandLineOption dump(QStringLiteral("dump-variables"),
                                  QStringLiteral("At exit write every process variable of the machine to FILE."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption panelId(QStringLiteral("panel-id"),
                                     QStringLiteral("This panel's id in the audit trail, beside the host name."),
                                     QStringLiteral("ID"));
    const QCommandLineOption messages(QStringLiteral("show-messages"),
                                      QStringLiteral("In a screenshot: draw the message box the screen brings up "
                                                     "over the picture (the last one) and confirm it."));
    const QCommandLineOption simulate(
        QStringLiteral("simulate-link"),
        QStringLiteral("Run the machine behind a link held in memory in STATE, to see how the screen shows it: down, "
                       "stale, uncertain, bad, never, refuse (writes refused), no-answer (writes unanswered)."),
        QStringLiteral("STATE"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Print the version and exit."));
    const QCommandLineOption firstFrame(QStringLiteral("first-frame-only"),
                                        QStringLiteral("Start as for an operator and exit once the first frame is "
                                                       "painted (to measure the start-up)."));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Run against the machines on a broker or a Modbus TCP server "
                                                 "(tag map Parameter\\Modbus.csv) instead of the embedded "
                                                 "simulator (also Url in Parameter\\Link.ini)."),
                                  QStringLiteral("mqtt://HOST:PORT | modbus://HOST:PORT"));
    const QCommandLineOption store(QStringLiteral("store"),
                                   QStringLiteral("Keep the presets on the plant store shared by the line's panels "
                                                  "instead of the file base's preset file (also Url in "
                                                  "Parameter\\Store.ini, whose PasswordFile names the password)."),
                                   QStringLiteral("postgresql://USER@HOST:PORT/DB"));
    // An option missing from this list is refused as unknown when parsing. The order here is also
    // the order in the help text.
    parser.addOptions({base,    config,     state,      data,    machine, resolution, level, language,
                       locked,  fullscreen, screenshot, ticks,   key,     field,      type,  dump,
                       panelId, messages,   simulate,   version, link,    firstFrame, store});
    // parse() only reports what is wrong, whereas process() would print a message and end the
    // program itself. This leaves output and exit status to readCommandLine() and lets the
    // function run without an application object.
    if (!parser.parse(arguments)) {
        error = parser.errorText().toStdString();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // Parsed before the application exists, the help cannot know the program's name by itself.
        error = parser.helpText()
                    .replace(QStringLiteral("<executable_name>"), QStringLiteral("dravon38-panel"))
                    .toStdString();
        return std::nullopt;
    }
    PanelOptions o;
    // Returns before any value is checked, so --version answers even beside a machine number out
    // of range. The other fields, the folders among them, then hold only their initial values.
    if (parser.isSet(version)) {
        o.version = true;
        return o;
    }
    tools::FileBaseChoice places;
    // Each place given is taken under its own name, such as "--config", so that a problem can be
    // reported against the option that caused it. The first problem ends the parsing.
    for (const QCommandLineOption* place : {&base, &config, &state, &data})
        if (parser.isSet(*place)) {
            if (auto problem =
                    places.take("--" + place->names().front().toStdString(), parser.value(*place).toStdString())) {
                error = *problem;
                return std::nullopt;
            }
        }
    // The folders must be settled before the language check below, which lists the tables found in
    // them.
    o.folders = places.folders(defaults);
    const auto m = wholeNumber(parser.value(machine), 1, 4);
    const auto r = wholeNumber(parser.value(resolution), 800, 1280);
    const auto a = wholeNumber(parser.value(level), 0, 9);
    const auto t = wholeNumber(parser.value(ticks), 0, 10000);
    // The range check lets any width from 800 to 1280 through, so 900 arrives here as a valid
    // number and is refused by the comparison with the three widths. The test for a missing value
    // stands before those comparisons because they dereference it.
    if (!m || !a || !t || !r || (*r != 800 && *r != 1024 && *r != 1280)) {
        error = "--machine takes 1 to 4, --resolution 800, 1024 or 1280, --access-level 0 to 9, --ticks 0 to 10000";
        return std::nullopt;
    }
    o.machine = *m;
    o.resolution = *r;
    o.accessLevel = *a;
    o.ticks = *t;
    o.language = parser.value(language).toStdString();
    // A language without tables would show raw text keys. A file base without
    // any tables is still run (its log reports the missing file).
    if (const auto codes = availableLanguages(o.folders);
        !codes.empty() && std::find(codes.begin(), codes.end(), o.language) == codes.end()) {
        error =
            "--language '" + o.language + "' has no tables in " + o.folders.data.string() + "/Languages; available:";
        for (const std::string& c : codes)
            error += " " + c;
        return std::nullopt;
    }
    o.operationLocked = parser.isSet(locked);
    o.fullscreen = parser.isSet(fullscreen);
    o.firstFrameOnly = parser.isSet(firstFrame);
    // An option without a default gives an empty string when it is not set, which is how
    // PanelOptions marks a picture, link or store that was not asked for.
    o.screenshot = parser.value(screenshot).toStdString();
    o.link = parser.value(link).toStdString();
    o.store = parser.value(store).toStdString();
    // values() returns every occurrence in the order given, so --press-key 3 --press-key 1 clicks
    // key 3 first. One bad number refuses the whole call.
    for (const QString& k : parser.values(key)) {
        const auto n = wholeNumber(k, 1, 11);
        if (!n) {
            error = "--press-key takes 1 to 11";
            return std::nullopt;
        }
        o.pressKeys.push_back(*n);
    }
    // Asking isSet() first keeps two cases apart: leaving the option out keeps the id empty, which
    // means the host name alone, while giving an empty id is refused.
    if (parser.isSet(panelId)) {
        // The id goes into every entry of the trail and onto the auditor's lists: printable, one line, short.
        const QString id = parser.value(panelId);
        // Line breaks are control characters and fail isPrint(), which keeps the id on one line.
        const bool printable =
            std::all_of(id.begin(), id.end(), [](QChar c) { return c.isPrint() && c != QLatin1Char('\t'); });
        // The size counts UTF-16 units, not bytes. The id is stored as UTF-8, so 64 accented
        // letters pass here and take 128 bytes.
        if (id.isEmpty() || id.size() > 64 || !printable) {
            error = "--panel-id takes 1 to 64 printable characters";
            return std::nullopt;
        }
        o.panelId = id.toStdString();
    }
    for (const QString& keys : parser.values(type)) {
        // Repeated options are joined in order: "5 8" followed by "Return" gives three keys. Extra
        // spaces are skipped, so the space bar has to be given by its name.
        for (const QString& k : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // A name that is no key is a wrong call, whether or not a screenshot would type it.
            if (!keyNamed(k.toStdString())) {
                error = "--type: no such key '" + k.toStdString() + "' (keys by name: F10, Tab, Return, 5, ...)";
                return std::nullopt;
            }
            // Only the name is kept; the combination found by keyNamed() is dropped after the
            // check, and whoever types the keys has to look it up again.
            o.typeKeys.push_back(k.toStdString());
        }
    }
    o.dumpVariables = parser.value(dump).toStdString();
    // The option has no default, so without this test the empty text would be refused as a number.
    // Left out, the field stays 0, which means none is pressed.
    if (parser.isSet(field)) {
        const auto k = wholeNumber(parser.value(field), 1, 72);
        if (!k) {
            error = "--press-field takes a field index 1 to 72";
            return std::nullopt;
        }
        o.pressField = *k;
    }
    o.showMessages = parser.isSet(messages);
    o.simulateLink = parser.value(simulate).toStdString();
    // The state is checked only when the option is given, since an empty string otherwise stands
    // for no simulated link.
    if (parser.isSet(simulate) && !isSimulatedLinkState(o.simulateLink)) {
        error = "--simulate-link takes down, stale, uncertain, bad, never, refuse or no-answer";
        return std::nullopt;
    }
    return o;
}

// Writes status only when it returns nullopt; with options returned, the caller's value is left as
// it was.
std::optional<PanelOptions> readCommandLine(int argc, char** argv, const FileBaseFolders& buildTree, int& status)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // An installed file base found from the program's own location goes before the build tree.
    // These are only defaults, which the folder options can still replace.
    const FileBaseFolders defaults =
        tools::installedFolders(tools::ownProgram(argc > 0 ? argv[0] : nullptr), tools::configuredInstallDirs())
            .value_or(buildTree);
    std::string error;
    auto options = parsePanelOptions(arguments, defaults, error);
    if (!options) {
        // parsePanelOptions() returns nullopt for help as well as for a wrong call, with the text
        // in error both times. The arguments decide between standard output with status 0 and
        // standard error with status 2.
        if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
            std::cout << error;
            status = 0;
        } else {
            writeLines(std::cerr, JournalPriority::Error, "dravon38-panel: " + error + '\n');
            status = 2;
        }
        return std::nullopt;
    }
    // This must stay ahead of the file base check, because options returned for --version carry no
    // folders to judge.
    if (options->version) {
        // The version macro has to be a string literal, as it is joined to its neighbours at
        // compile time.
        std::cout << "dravon38-panel " DRAVON38_VERSION "\n";
        status = 0;
        return std::nullopt;
    }
    // Checked before the options are handed out, so a refused file base ends the start with status
    // 2 before the caller can open a log or trail in it.
    if (const std::string refusal = fileBaseRefusal(*options); !refusal.empty()) {
        std::cerr << "dravon38-panel: " << refusal << "; nothing is made there\n";
        status = 2;
        return std::nullopt;
    }
    return options;
}

} // namespace dravon38::panel
