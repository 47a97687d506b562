#pragma once

#include "support/ProcessRun.h"

#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A folder seen read-only, as on a read-only copy or a backup on a mounted
// medium. Root writes into a folder without write bits all the same, so as
// root the folder is bind-mounted read-only in a mount namespace of the
// child's own: nothing else sees it and nothing stays mounted. As another
// user the folder's write bits are taken for the run and given back.
namespace dravon38::test {

// Status 125 from the child: no read-only view could be made.
inline constexpr int NoReadOnlyView = 125;

class WriteBitsTaken {
public:
    explicit WriteBitsTaken(const std::filesystem::path& folder) : folder_(folder)
    {
        if (::geteuid() != 0) {
            before_ = std::filesystem::status(folder_).permissions();
            std::filesystem::permissions(folder_, std::filesystem::perms::all & ~std::filesystem::perms::owner_write &
                                                      ~std::filesystem::perms::group_write &
                                                      ~std::filesystem::perms::others_write & before_);
        }
    }
    ~WriteBitsTaken()
    {
        if (::geteuid() != 0)
            std::filesystem::permissions(folder_, before_);
    }
    WriteBitsTaken(const WriteBitsTaken&) = delete;
    WriteBitsTaken& operator=(const WriteBitsTaken&) = delete;

private:
    std::filesystem::path folder_;
    std::filesystem::perms before_{};
};

// Runs check in a child process that sees folder read-only; its result is
// the child's exit status (NoReadOnlyView when none could be made, -1 when
// the child did not exit by itself).
inline int inChildSeeingReadOnly(const std::filesystem::path& folder, const std::function<int()>& check)
{
    const WriteBitsTaken taken(folder);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::geteuid() == 0) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                ::_exit(NoReadOnlyView);
        }
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs program as runProgram does, seeing folder read-only; status NoReadOnlyView when no view could be made.
inline ProcessRun runSeeingReadOnly(const std::filesystem::path& folder, const std::string& program,
                                    const std::vector<std::string>& args, const std::filesystem::path& work)
{
    const WriteBitsTaken taken(folder);
    if (::geteuid() != 0)
        return runProgram(program, args, work);
    if (runProgram("unshare", {"-m", "--propagation", "private", "true"}, work).status != 0)
        return ProcessRun{NoReadOnlyView, "", "unshare -m failed"};
    std::vector<std::string> wrapped{"-m",
                                     "--propagation",
                                     "private",
                                     "sh",
                                     "-c",
                                     "mount --bind -o ro \"$0\" \"$0\" 2>/dev/null || exit 125; exec \"$@\"",
                                     folder.string(),
                                     program};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    return runProgram("unshare", wrapped, work);
}

} // namespace dravon38::test
