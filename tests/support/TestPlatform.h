#pragma once

#include <dravon38/WriteOutcome.h>

#include "platform/AuditTrail.h"
#include "platform/Services.h"
#include "platform/memory/MemoryMachineLink.h"
#include "services/ProcessContext.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dravon38::test {

// One report as the reporter received it.
struct Report {
    double nummer;
    std::string beschreibung, quelle, prozedur;
    bool erste;
    int reporter; // which reporter instance (1 = first created)
};

// What the stand-ins saw; shared by all of them in one test.
struct Records {
    std::vector<Report> reports;
    int reportersCreated = 0;
    int closeMeCalls = 0;
    std::vector<std::string> messages;                               // message boxes, in order
    std::vector<std::string> variableReads;                          // names, in order
    std::vector<std::pair<std::string, std::string>> variableWrites; // name, value as text
    std::vector<std::string> picturesLoaded;                         // full paths
    std::vector<AuditEntry> audit;                                   // entries handed to the audit trail
    // Procedures named in reports, in order.
    std::vector<std::string> procedures() const;
};

// A process-variable store for tests: seed values with set(); reads of
// unknown names and names in failingReads/failingWrites fail.
class TestVariables : public VariablenDienst {
public:
    explicit TestVariables(Records& r) : records_(r) {}
    void set(const std::string& name, Variant v) { values_[name] = std::move(v); }
    const Variant& value(const std::string& name) const { return values_.at(name); }
    bool has(const std::string& name) const { return values_.count(name) != 0; }
    std::set<std::string> failingReads, failingWrites;
    // A write of one of these names throws what is given, as a machine link does.
    std::map<std::string, std::exception_ptr, std::less<>> writeFailures;

    void VariableSchreiben(std::string_view name, const Variant& value) override;
    Variant VariableLesen(std::string_view name) override;

private:
    Records& records_;
    std::map<std::string, Variant, std::less<>> values_;
};

// The screen's wait for a write's answer without real time: what happens
// while the screen waits runs first (during), then a write still unanswered
// counts as past its deadline.
class NoTimeWaiter : public WriteWaiter {
public:
    std::function<void(PendingWrite& write)> during;
    int waits = 0;
    void wait(PendingWrite& write) override
    {
        ++waits;
        if (during)
            during(write);
    }
};

// A temporary file base folder, removed at the end of the test.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }
    // Writes a file below the base; relative name with "\" or "/".
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// A temporary copy of the demo file base's sources (configuration, language
// texts; no pictures and no preset file, which the build makes), removed at
// the end of the test.
class DemoSourcesCopy : public TempFolder {
public:
    DemoSourcesCopy();
};

// A process context wired to recording stand-ins: variables in `variables`,
// files below `base` ("\" becomes "/"), reports and messages in `records`.
// Picture loading reads only whether the file exists and gives it 10 x 10 px;
// the preset engine is the real SQLite one.
struct TestPlatform {
    Records records;
    TempFolder base;
    TestVariables variables{records};
    std::int16_t bedienungErlaubt = -1;
    std::string ownName = "Dravon38";
    // The file the screen cannot write, asked anew each time; empty: every one can be written.
    std::optional<std::string> unwritable;
    // The audit trail made on first use; empty: one that keeps every entry in records.audit.
    std::function<std::unique_ptr<AuditTrail>()> makeAuditTrail;
    // A machine link over `variables`, with a state per value and writes that
    // wait for their answers. The component reaches the variables through it
    // once useLink() was called before their first use.
    MemoryMachineLink link{variables};
    void useLink() { linked_ = true; }
    std::unique_ptr<ProcessContext> ctx;

    TestPlatform();
    ProcessContext& context() { return *ctx; }

private:
    bool linked_ = false;
};

} // namespace dravon38::test
