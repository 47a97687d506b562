/*
 * Checks how a program or library derives its own name from the file that holds its code. One part
 * feeds file names to the function that shortens them. The other asks code inside a probe library
 * for its name, first in the library linked to this test and then in a renamed copy loaded at run
 * time.
 */
#include "platform/files/OwnFileName.h"

#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

// C linkage keeps the symbol name plain, so that dlsym can find it by this string in the copied
// library.
extern "C" void probeOwnName(std::string* out);

namespace dravon38 {
namespace {

struct Fall {
    const char* name;
    const char* file;
    const char* expected;
};
void PrintTo(const Fall& f, std::ostream* os)
{
    *os << f.file;
}

class LibraryBaseName : public ::testing::TestWithParam<Fall> {};

TEST_P(LibraryBaseName, DropsFolderPrefixAndExtension)
{
    EXPECT_EQ(libraryBaseName(GetParam().file), GetParam().expected);
}

// The name ends at the first dot, so "libDravon38.so.1.2" gives "Dravon38". The prefix "lib" goes
// only when a library extension follows and something remains: "libretto" stays whole, and
// "lib.so" gives "lib".
INSTANTIATE_TEST_SUITE_P(Names, LibraryBaseName,
                         ::testing::Values(Fall{"SharedLibrary", "/opt/panel/libDravon38.so", "Dravon38"},
                                           Fall{"RenamedCopy", "libDravon38b.so", "Dravon38b"},
                                           Fall{"VersionedSoname", "/usr/lib/libDravon38.so.1.2", "Dravon38"},
                                           Fall{"WindowsLibrary", "Dravon38.dll", "Dravon38"},
                                           Fall{"Executable", "/usr/bin/dravon38-panel", "dravon38-panel"},
                                           Fall{"ExecutableStartingWithLib", "/usr/bin/libretto", "libretto"},
                                           Fall{"NothingAfterLib", "lib.so", "lib"},
                                           Fall{"SeveralDots", "Dravon38.v2.so", "Dravon38"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OwnLibraryName, NamesLibraryThatHoldsTheCallingCode)
{
    std::string inLibrary;
    probeOwnName(&inLibrary);
    EXPECT_EQ(inLibrary, "Dravon38b");
    // Linked in statically, the executable is the file that holds the code.
    EXPECT_EQ(ownLibraryName(), "own_file_name_test");
}

TEST(OwnLibraryName, RenamedCopyCallsItselfByItsNewName)
{
    test::TempFolder folder;
    const auto copy = folder.path() / "libDravon38c.so.1";
    std::filesystem::copy_file(PROBE_LIBRARY, copy);
    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // Looked up through the handle, since a direct call would be bound to the library linked at
    // build time.
    auto* probe = reinterpret_cast<void (*)(std::string*)>(dlsym(handle, "probeOwnName"));
    std::string name;
    // A missing symbol leaves name empty: the library is still closed, and the comparison below
    // fails.
    if (probe)
        probe(&name);
    dlclose(handle);
    EXPECT_EQ(name, "Dravon38c");
}

} // namespace
} // namespace dravon38
