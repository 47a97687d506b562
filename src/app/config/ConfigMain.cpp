#include "app/common/FileBaseOptions.h"
#include "app/common/SplitOptionValues.h"
#include "app/config/ConfigOptions.h"
#include "app/config/ConfigReport.h"

#include "component/DefaultPlatform.h"
#include "platform/files/CollapsingErrorReporter.h"
#include "platform/files/LogFileErrorReporter.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

using namespace dravon38;

namespace {

// A check must leave the file base as it found it, so error reports go to
// standard error only, in the log's line format.
class StderrReporter : public Fehlermelder {
public:
    void ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                    const std::string& prozedur, bool erste) noexcept override
    {
        try {
            std::cerr << LogFileErrorReporter::zeile(std::chrono::system_clock::now(), nummer, beschreibung, quelle,
                                                     prozedur, erste)
                      << '\n';
        } catch (...) {
            // A report that cannot be written is dropped.
        }
    }
    void CloseMe() noexcept override {}
};

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> split = tools::splitOptionValues({argv + (argc > 0 ? 1 : 0), argv + argc});
    const std::vector<std::string_view> args(split.begin(), split.end());
    const config::ParsedOptions parsed = config::parseOptions(args);
    if (parsed.help) {
        std::cout << config::usage();
        return 0;
    }
    if (parsed.version) {
        std::cout << "dravon38-config " DRAVON38_VERSION "\n";
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "dravon38-config: " << parsed.error << " (see --help)\n";
        return 2;
    }
    const config::ConfigOptions& o = *parsed.options;
    const FileBaseFolders folders = o.places.folders(tools::toolDefaultFolders(argc > 0 ? argv[0] : nullptr));
    for (const std::filesystem::path& place : {folders.config, folders.state, folders.data}) {
        std::error_code ec;
        if (o.places.given() && !std::filesystem::is_directory(place, ec)) {
            std::cerr << "dravon38-config: the file base '" << place.string() << "' is not a folder\n";
            return 2;
        }
    }

    try {
        DefaultSettings settings;
        settings.folders = folders;
        settings.messages = &std::cerr;
        Platform platform = defaultPlatform(std::move(settings));
        // Repeats of a report are counted, as in the panel's log.
        platform.errorReporter = [] {
            return std::make_unique<CollapsingErrorReporter>(std::make_unique<StderrReporter>());
        };
        // The tool only looks: no operator acts, so nothing goes to the panel's audit trail.
        platform.auditTrail = nullptr;
        config::readConfiguration(o, std::move(platform), std::cout);
    } catch (const std::exception& e) {
        std::cerr << "dravon38-config: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
