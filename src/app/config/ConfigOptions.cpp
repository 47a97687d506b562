/*
 * Turns the command line of the configuration tool into either a filled set of options, a request
 * for help or version, or one error line. The arguments are walked once from left to right, and
 * the first problem or request ends the walk. Numeric values all pass through one checked
 * conversion, and file base options are handed on to the choice object that keeps them.
 */
#include "app/config/ConfigOptions.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"

#include <algorithm>

namespace dravon38::config {

namespace {

// A whole decimal number in the 16-bit range the component keeps it in.
std::optional<std::int16_t> wholeNumber(std::string_view text)
{
    // The minus is set aside for the digit check only; the conversion below gets the text with its
    // sign. A leading plus is no digit and is refused.
    const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    // The length limit keeps the conversion to short texts; a few leading zeros still fit.
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Digits alone do not prove the range: 40000 gets this far, and a PlatformError from the
    // conversion becomes an empty result.
    try {
        return convert::toInteger(Variant(std::string(text)));
    } catch (const PlatformError&) {
        return std::nullopt;
    }
}

} // namespace

std::string_view usage() noexcept
{
    // The returned view points into this string, so it must be static to outlive the call.
    static const std::string text =
        std::string(
            "usage: dravon38-config [--base DIR | --config DIR --state DIR --data DIR] [--machine N] [--ocx NAME]\n"
            "                       [--access-level L] [--resolution R]\n") +
        std::string(tools::FileBaseChoice::usage()) +
        "                      (default: the file base installed beside the tool, else the current folder)\n"
        "  --machine N         machine number (default 1)\n"
        "  --ocx NAME          component file name (default Dravon38)\n"
        "  --access-level L    operator access level for the key 3 picture (default 0)\n"
        "  --resolution R      horizontal panel resolution in pixels, 0 to 32767 (default 1280;\n"
        "                      the screen shows one outside 800 to 1280 at 1280)\n"
        "  --version           print the version and exit\n";
    return text;
}

ParsedOptions parseOptions(std::span<const std::string_view> args)
{
    ParsedOptions result;
    ConfigOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view name = args[i];
        // Options stay empty here, so a caller must look at help and version before it takes empty
        // options for an error. A wrong argument further left is reported instead, since the walk
        // stops there.
        if (name == "--help" || name == "-h") {
            result.help = true;
            return result;
        }
        if (name == "--version") {
            result.version = true;
            return result;
        }
        // Checked before the value is looked for, so a misspelt option at the end is called
        // unknown and not short of a value.
        const bool known = tools::FileBaseChoice::isOption(name) || name == "--machine" || name == "--ocx" ||
                           name == "--access-level" || name == "--resolution";
        if (!known) {
            result.error = name.starts_with("-") ? "unknown option '" + std::string(name) + "'"
                                                 : "unexpected argument '" + std::string(name) + "'";
            return result;
        }
        if (i + 1 == args.size()) {
            result.error = "option '" + std::string(name) + "' needs a value";
            return result;
        }
        // The value is consumed whatever it looks like: in "--machine --help" the second word is
        // the machine's value and is refused as no number.
        const std::string_view value = args[++i];
        if (tools::FileBaseChoice::isOption(name)) {
            if (auto problem = o.places.take(name, std::string(value))) {
                result.error = *problem;
                return result;
            }
        } else if (name == "--ocx") {
            if (value.empty()) {
                result.error = "option '--ocx' needs a non-empty name";
                return result;
            }
            o.ocx = std::string(value);
        } else {
            // Only --machine, --access-level and --resolution come here. An option added to the
            // known ones needs its own branch, or its value would end up as the resolution.
            const auto number = wholeNumber(value);
            if (!number) {
                result.error = "option '" + std::string(name) + "' needs a whole number from -32768 to 32767, not '" +
                               std::string(value) + "'";
                return result;
            }
            // A resolution is a count of pixels: the screen shows any outside 800 to
            // 1280 at 1280, but a negative one is a typing error, not a panel.
            if (name == "--resolution" && *number < 0) {
                result.error = "option '--resolution' needs a horizontal resolution in pixels from 0 to 32767, not '" +
                               std::string(value) + "'";
                return result;
            }
            (name == "--machine" ? o.machine : name == "--access-level" ? o.accessLevel : o.resolution) = *number;
        }
    }
    // Set only after the whole walk, so an early return never hands out half-read options.
    result.options = std::move(o);
    return result;
}

} // namespace dravon38::config
