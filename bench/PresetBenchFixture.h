// What the benchmarks of the presets share: a file base of their own, a
// preset file of many rows in it, counted reports and silent message boxes.
#pragma once

#include "platform/Platform.h"
#include "platform/files/FileBasePathService.h"
#include "platform/sqlite/SqliteFile.h"
#include "platform/sqlite/SqlitePresetEngine.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace dravon38::bench {

// Counts the reports: a run that reported a failure measured nothing worth having.
struct Reports : Fehlermelder {
    std::atomic<int>& count;
    explicit Reports(std::atomic<int>& c) : count(c) {}
    void ErrMessage(double, const std::string&, const std::string&, const std::string&, bool) override { ++count; }
    void CloseMe() override {}
};

struct Silent : MessageBox {
    void show(std::string_view) override {}
};

// Variable i of machine m, as the benchmarks' preset rows name it.
inline std::string varName(const std::string& m, int i)
{
    return "Ch1." + m + "_T_dravon38<.m" + m + "_v" + std::to_string(i) + ">";
}

// A file base below the temporary folder with its Dravon38 folder, removed with all in it at the end.
struct BenchFileBase {
    std::filesystem::path base;
    std::atomic<int> reports{0};

    BenchFileBase()
        : base(std::filesystem::temp_directory_path() / ("dravon38-bench-" + std::to_string(std::random_device{}())))
    {
        std::filesystem::create_directories(base / "Dravon38");
    }
    BenchFileBase(const BenchFileBase&) = delete;
    BenchFileBase& operator=(const BenchFileBase&) = delete;
    ~BenchFileBase()
    {
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
    }

    // The base's paths, the counted reports, silent message boxes, the preset file's engine.
    Platform platform()
    {
        Platform p;
        p.paths = [this] { return std::make_unique<FileBasePathService>(base, std::int16_t{-1}); };
        p.errorReporter = [this] { return std::make_unique<Reports>(reports); };
        p.messageBox = [] { return std::make_unique<Silent>(); };
        p.presetEngine = [] { return makeSqlitePresetEngine(); };
        return p;
    }

    // The preset file (Dravon38\Dravon38.mdb) with `rows` rows of machine M1 and as many of M2,
    // every one 200..800 within 0..1000 at level 0.
    void writePresetFile(int rows) const
    {
        const std::string file = (base / "Dravon38" / "Dravon38.mdb").string();
        sqlite::createPresetFile(file);
        sqlite::Connection c(file, std::chrono::milliseconds(0));
        c.begin();
        sqlite::Statement s(c, "INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min, abs_max,"
                               " Min, Max, Pass) VALUES (?1, ?2, 0, 0, 1000, 200, 800, 0)");
        for (const char* m : {"M1", "M2"})
            for (int i = 0; i < rows; ++i) {
                s.reset();
                s.bindText(1, m);
                s.bindText(2, varName(m, i));
                s.step();
            }
        c.commit();
    }
};

} // namespace dravon38::bench
