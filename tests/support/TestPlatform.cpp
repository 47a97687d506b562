#include "support/TestPlatform.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"
#include "platform/sqlite/SqlitePresetEngine.h"

#include <atomic>
#include <fstream>
#include <random>

namespace dravon38::test {

std::vector<std::string> Records::procedures() const
{
    std::vector<std::string> p;
    for (const auto& r : reports)
        p.push_back(r.prozedur);
    return p;
}

// Logs the attempt before any failure is raised, so variableWrites holds failed writes too. A name
// in both failure lists throws its writeFailures exception, because that list is checked first.
void TestVariables::VariableSchreiben(std::string_view name, const Variant& value)
{
    std::string text;
    try {
        text = convert::toText(value);
    } catch (const PlatformError&) {
        // A value without a text form is still logged and stored; only its logged text becomes
        // "?".
        text = "?";
    }
    records_.variableWrites.emplace_back(std::string(name), text);
    if (const auto f = writeFailures.find(name); f != writeFailures.end())
        std::rethrow_exception(f->second);
    if (failingWrites.count(std::string(name)))
        throw PlatformError(errorNumber::UnknownVariable, "Write of '" + std::string(name) + "' failed",
                            "VariablenDienst");
    // Reached only when neither list made the write fail, so a failed write keeps the previous
    // value.
    values_[std::string(name)] = value;
}

// Unknown names and names in failingReads raise the same error, and the attempt is logged in
// either case.
Variant TestVariables::VariableLesen(std::string_view name)
{
    records_.variableReads.emplace_back(name);
    const auto it = values_.find(name);
    if (it == values_.end() || failingReads.count(std::string(name)))
        throw PlatformError(errorNumber::UnknownVariable, "Process variable '" + std::string(name) + "' cannot be read",
                            "VariablenDienst");
    return it->second;
}

TempFolder::TempFolder()
{
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The counter keeps folders of one process apart even if the random number repeats; the random
    // number separates processes running at once.
    path_ = std::filesystem::temp_directory_path() /
            ("dravon38-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

// The TempFolder base is constructed first, so path() already exists here. A source folder that is
// missing is skipped without an error.
DemoSourcesCopy::DemoSourcesCopy()
{
    const std::filesystem::path data = DRAVON38_DATA_SOURCE;
    for (const char* folder : {"Parameter", "Dravon38", "Standard", "Languages"}) {
        if (std::filesystem::exists(data / folder))
            std::filesystem::copy(data / folder, path() / folder, std::filesystem::copy_options::recursive);
    }
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempFolder::write(const std::string& relative, const std::string& bytes) const
{
    std::string r = relative;
    for (char& c : r)
        if (c == '\\')
            c = '/';
    // The name must not start with a slash or backslash: joining an absolute path would drop path_
    // and land outside the folder.
    const auto p = path_ / r;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the path is returned. An existing file is replaced.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

namespace {

struct RecordingReporter : Fehlermelder {
    Records& r;
    int id;
    RecordingReporter(Records& rec, int i) : r(rec), id(i) {}
    void ErrMessage(double n, const std::string& b, const std::string& q, const std::string& p, bool erste) override
    {
        r.reports.push_back({n, b, q, p, erste, id});
    }
    void CloseMe() override { ++r.closeMeCalls; }
};

struct RecordingMessages : MessageBox {
    Records& r;
    explicit RecordingMessages(Records& rec) : r(rec) {}
    void show(std::string_view text) override { r.messages.emplace_back(text); }
};

struct PlainPaths : PfadDienst {
    std::filesystem::path base;
    // A reference, so a test that changes bedienungErlaubt later is seen by path services already
    // handed out.
    std::int16_t& erlaubt;
    PlainPaths(std::filesystem::path b, std::int16_t& e) : base(std::move(b)), erlaubt(e) {}
    std::string PfadErmitteln(std::string_view relative) override
    {
        std::string r(relative);
        for (char& c : r)
            if (c == '\\')
                c = '/';
        return (base / r).string();
    }
    std::int16_t BedienungErlaubt() override { return erlaubt; }
};

// Gives the context an object it can own and destroy while the store or link behind it stays with
// the test. startWrite is forwarded as well, so that the target's own version runs.
struct VariablesHandle : VariablenDienst {
    VariablenDienst& v;
    explicit VariablesHandle(VariablenDienst& x) : v(x) {}
    void VariableSchreiben(std::string_view n, const Variant& value) override { v.VariableSchreiben(n, value); }
    Variant VariableLesen(std::string_view n) override { return v.VariableLesen(n); }
    std::shared_ptr<PendingWrite> startWrite(std::string_view n, const Variant& value) override
    {
        return v.startWrite(n, value);
    }
};

struct ExistenceLoader : PictureLoader {
    Records& r;
    explicit ExistenceLoader(Records& rec) : r(rec) {}
    Picture load(const std::string& fullPath) override
    {
        // Logged before the check, so picturesLoaded also names files that were not found.
        r.picturesLoaded.push_back(fullPath);
        if (!std::filesystem::is_regular_file(fullPath))
            throw PlatformError(errorNumber::FileNotFound, "File not found", "LoadPicture");
        Picture p;
        // The ending is compared case-sensitively and anything else counts as Gif: "a.bmp" gives
        // Bmp, "a.BMP" gives Gif.
        p.format = fullPath.ends_with(".wmf")   ? Picture::Format::Wmf
                   : fullPath.ends_with(".bmp") ? Picture::Format::Bmp
                                                : Picture::Format::Gif;
        p.widthPx = 10;
        p.heightPx = 10;
        p.path = fullPath;
        return p;
    }
};

// Keeps every entry of the audit trail in the records.
class RecordingAuditTrail : public AuditTrail {
public:
    explicit RecordingAuditTrail(Records& r) : records_(r) {}
    void record(const AuditEntry& e) override { records_.audit.push_back(e); }
    // The records are the test's to look at; the screen reads nothing back.
    std::unique_ptr<AuditReader> reader() const override { return NoAuditTrail().reader(); }

private:
    Records& records_;
};

} // namespace

TestPlatform::TestPlatform()
{
    Platform p;
    p.variables = [this] {
        // linked_ is read when the handle is made, so a later useLink() does not redirect an
        // existing handle. The cast gives both branches one type.
        return std::make_unique<VariablesHandle>(linked_ ? static_cast<VariablenDienst&>(link) : variables);
    };
    p.valueStates = [this]() -> std::shared_ptr<ValueStates> {
        if (!linked_)
            return nullptr;
        // The link is a member of the test object, so the deleter does nothing.
        return std::shared_ptr<ValueStates>(&link, [](ValueStates*) {});
    };
    p.paths = [this] { return std::make_unique<PlainPaths>(base.path(), bedienungErlaubt); };
    // Incremented before use, so the first reporter gets id 1.
    p.errorReporter = [this] { return std::make_unique<RecordingReporter>(records, ++records.reportersCreated); };
    p.messageBox = [this] { return std::make_unique<RecordingMessages>(records); };
    p.pictureLoader = [this] { return std::make_unique<ExistenceLoader>(records); };
    p.ownFileName = [this] { return ownName; };
    p.unwritableFile = [this](const std::string&) { return unwritable; };
    p.presetEngine = [] { return makeSqlitePresetEngine(); };
    p.auditTrail = [this](PfadDienst&, const std::string&) -> std::unique_ptr<AuditTrail> {
        if (makeAuditTrail)
            return makeAuditTrail();
        return std::make_unique<RecordingAuditTrail>(records);
    };
    ctx = std::make_unique<ProcessContext>(std::move(p));
}

} // namespace dravon38::test
