// The keys a creation reads from Program.ini (NoBobbinChanger and eight per
// bobbin), from a file of the given size in KiB whose machine section stands
// at its end, behind comment lines: each key read from the file anew, as
// outside a creation, against one reading kept for the whole creation.
#include "platform/files/ProfileFile.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace dravon38;

constexpr std::array<const char*, 8> BobbinKeys = {"Bobbin",
                                                   "TensionArmWithoutSplicePosition",
                                                   "BobbinWithBlankLenght",
                                                   "BobbinSym",
                                                   "BobbinMaterialSym",
                                                   "WithoutBobbin",
                                                   "WithoutTensionArm",
                                                   "OnlyBlank"};

class ProgramIni {
public:
    explicit ProgramIni(std::size_t kib)
        : path_(std::filesystem::temp_directory_path() /
                ("dravon38-bench-" + std::to_string(::getpid()) + "-" + std::to_string(kib) + ".ini"))
    {
        std::string section = "[Machine1]\r\nNoBobbinChanger=FALSE\r\n";
        for (int n = 1; n <= 4; ++n)
            for (const char* k : BobbinKeys)
                section += std::string(k) + std::to_string(n) + "=TRUE\r\n";
        std::string bytes;
        const std::string comment = "; a commissioning note that makes the file long\r\n";
        while (bytes.size() + comment.size() + section.size() <= kib * 1024)
            bytes += comment;
        std::ofstream(path_, std::ios::binary) << bytes << section;
    }
    ~ProgramIni() { std::filesystem::remove(path_); }
    ProgramIni(const ProgramIni&) = delete;
    ProgramIni& operator=(const ProgramIni&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Reads every key of a creation; the number of TRUE values found.
int creationKeys(profile::ProfileFiles& files, const std::filesystem::path& path)
{
    int found = files.file(path)->string("Machine1", "NoBobbinChanger", "", 255) == "TRUE";
    for (int n = 1; n <= 4; ++n)
        for (const char* k : BobbinKeys)
            found += files.file(path)->string("Machine1", k + std::to_string(n), "", 255) == "TRUE";
    return found;
}

void EveryKeyReadsTheFile(benchmark::State& state)
{
    const ProgramIni ini(static_cast<std::size_t>(state.range(0)));
    profile::ProfileFiles files;
    for (auto _ : state)
        benchmark::DoNotOptimize(creationKeys(files, ini.path()));
}
BENCHMARK(EveryKeyReadsTheFile)->Arg(4)->Arg(256)->Arg(1023)->Unit(benchmark::kMillisecond);

void OneReadingPerCreation(benchmark::State& state)
{
    const ProgramIni ini(static_cast<std::size_t>(state.range(0)));
    profile::ProfileFiles files;
    for (auto _ : state) {
        const profile::ProfileFiles::Keep creation(files);
        benchmark::DoNotOptimize(creationKeys(files, ini.path()));
    }
}
BENCHMARK(OneReadingPerCreation)->Arg(4)->Arg(256)->Arg(1023)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
