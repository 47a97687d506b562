#include "app/config/ConfigOptions.h"
#include "app/config/ConfigReport.h"

#include "platform/defaults/DefaultPlatform.h"
#include "platform/memory/MemoryVariableStore.h"

#include <exception>
#include <iostream>
#include <system_error>
#include <vector>

using namespace dravon38;

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const config::ParsedOptions parsed = config::parseOptions(args);
    if (parsed.help) {
        std::cout << config::usage();
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "dravon38-config: " << parsed.error << " (see --help)\n";
        return 2;
    }
    const config::ConfigOptions& o = *parsed.options;
    std::error_code ec;
    if (!o.base.empty() && !std::filesystem::is_directory(o.base, ec)) {
        std::cerr << "dravon38-config: the file base '" << o.base.string() << "' is not a folder\n";
        return 2;
    }

    try {
        DefaultSettings settings;
        settings.fileBase = o.base;
        settings.messages = &std::cerr;
        settings.variables = std::make_shared<MemoryVariableStore>();
        ProcessContext ctx(defaultPlatform(std::move(settings)));
        config::writeConfiguration(ctx, o, std::cout);
        ctx.fehler().schliessen();
    } catch (const std::exception& e) {
        std::cerr << "dravon38-config: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
