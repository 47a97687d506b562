// Runs one fuzz target's entry function on every kept input (a crash a
// fuzzer found once) and on the demo files its corpus starts from; a broken
// contract is a test failure naming the input.
#include "FuzzContract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Replays stored inputs through a fuzz target's entry function as ordinary GoogleTest cases.
// inputs() gathers the kept files and those from demoSeeds() while the tests are being registered,
// and each file becomes one named Replay case that reads its bytes and passes them on. A broken
// contract reaches GoogleTest through the onBroken hook.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string name;
    fs::path file;
};

void PrintTo(const Input& i, std::ostream* os)
{
    *os << i.file.string();
}

// "Standard/*.gif|Languages/*.ini": files of a folder below the base by their ending.
std::vector<fs::path> demoSeeds()
{
    std::vector<fs::path> files;
    std::string patterns = DRAVON38_FUZZ_SEEDS;
    std::size_t start = 0;
    while (start < patterns.size()) {
        // Without a further bar, find returns npos and min cuts it to the length, so the last
        // pattern ends with the text. In the example above the first pattern ends at 14 and the
        // next starts at 15.
        const std::size_t end = std::min(patterns.find('|', start), patterns.size());
        const std::string pattern = patterns.substr(start, end - start);
        start = end + 1;
        const fs::path folder = fs::path(DRAVON38_FUZZ_BASE) / fs::path(pattern).parent_path();
        // Only folder and ending count; whatever stands before the dot is ignored.
        const std::string ending = fs::path(pattern).extension().string();
        std::error_code ec;
        // The error code keeps a missing folder from throwing, which during test registration
        // would end the program before any test ran.
        for (fs::directory_iterator it(folder, ec), stop; !ec && it != stop; it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ending)
                files.push_back(it->path());
    }
    return files;
}

std::vector<Input> inputs()
{
    std::vector<Input> all;
    const auto add = [&](const std::string& prefix, const fs::path& file) {
        std::string name = prefix + file.filename().string();
        // Test names allow no dots or dashes: OK.wmf in Standard becomes Demo_Standard_OK_wmf.
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        all.push_back({name, file});
    };
    std::error_code ec;
    for (fs::directory_iterator it(DRAVON38_FUZZ_KEPT, ec), stop; !ec && it != stop; it.increment(ec))
        if (it->is_regular_file())
            add("Kept_", it->path());
    for (const fs::path& f : demoSeeds())
        add("Demo_" + f.parent_path().filename().string() + "_", f);
    // Directory order is unspecified; sorting gives the cases a steady order.
    std::sort(all.begin(), all.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
    return all;
}

class Replay : public ::testing::TestWithParam<Input> {};

TEST_P(Replay, KeepsItsContract)
{
    std::ifstream in(GetParam().file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Set before the call, so that a breach is recorded under the current input.
    dravon38::fuzz::onBroken = [](const char* what) { ADD_FAILURE() << "contract broken: " << what; };
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Inputs, Replay, ::testing::ValuesIn(inputs()),
                         [](const auto& info) { return info.param.name; });

} // namespace
