/*
 * Builds a throwaway PostgreSQL 15 cluster under /tmp, runs its server as a child process and can
 * crash, restart or freeze it. The constructor runs initdb, writes the login rules, picks the port
 * and launches; child_ is set only once the server has answered, and a null child_ means none is
 * held. SQL goes through a psql process over the unix socket in the cluster's folder. Freezing
 * forks a watchdog, which resuming, killing or destroying ends first.
 */
#include "support/PostgresServer.h"

#include <csignal>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dravon38::test {

namespace fs = std::filesystem;

namespace {

const fs::path Bin = "/usr/lib/postgresql/15/bin";

// The user the server runs as, and the command prefix that becomes it.
std::string serverUser()
{
    // Only root has to change user. The empty name makes asUser() and giveTo() do nothing.
    if (::geteuid() != 0)
        return {};
    for (const char* name : {"postgres", "nobody"})
        if (::getpwnam(name))
            return name;
    throw std::runtime_error("no unprivileged user for the test's PostgreSQL server");
}

// setpriv replaces itself with the command, so the pid that Child holds is the server's own. For
// uid 110 and gid 115 the result starts "setpriv --reuid=110 --regid=115 --clear-groups --", then
// argv.
std::vector<std::string> asUser(const std::string& user, std::vector<std::string> argv)
{
    if (user.empty())
        return argv;
    const passwd* pw = ::getpwnam(user.c_str());
    std::vector<std::string> v = {"/usr/bin/setpriv", "--reuid=" + std::to_string(pw->pw_uid),
                                  "--regid=" + std::to_string(pw->pw_gid), "--clear-groups", "--"};
    v.insert(v.end(), argv.begin(), argv.end());
    return v;
}

void giveTo(const std::string& user, const fs::path& p)
{
    if (user.empty())
        return;
    const passwd* pw = ::getpwnam(user.c_str());
    if (::chown(p.c_str(), pw->pw_uid, pw->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + p.string() + " to " + user);
}

// Returns the exit code, -1 after death by a signal, or -2 when the time ran out; Child's
// destructor then kills the program.
int runToEnd(const std::vector<std::string>& argv, std::string* output, std::chrono::milliseconds within = 60s)
{
    Child c(argv, false);
    const auto rc = c.wait(within);
    if (output)
        *output = c.output();
    return rc ? *rc : -2;
}

} // namespace

bool PostgresServer::available()
{
    return fs::exists(Bin / "postgres") && fs::exists(Bin / "initdb") && fs::exists("/usr/bin/psql");
}

PostgresServer::PostgresServer()
{
    if (!available())
        throw std::runtime_error("PostgreSQL 15 is not installed (apt-get install postgresql-15)");
    user_ = serverUser();
    // mkdtemp writes the real name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/dravon38-pg-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("no temporary folder for PostgreSQL");
    folder_ = pattern;
    // mkdtemp leaves the folder to its creator alone; without the handover initdb, run as user_,
    // could not create "data" in it.
    giveTo(user_, folder_);
    ::chmod(folder_.c_str(), 0755);
    std::string out;
    if (runToEnd(asUser(user_, {(Bin / "initdb").string(), "-D", (folder_ / "data").string(), "-U", "postgres",
                                "--auth-local=trust", "--auth-host=scram-sha-256", "-E", "UTF8", "--no-sync",
                                "--no-instructions"}),
                 &out) != 0)
        throw std::runtime_error("initdb failed: " + out);
    {
        // The superuser is the test's own: it logs in over TCP without a password, every other role with one.
        std::ofstream hba(folder_ / "data" / "pg_hba.conf");
        // The first matching line decides: the superuser's line must stand before the general one,
        // or it would be asked for a password.
        hba << "local all all trust\n"
            << "host all postgres 127.0.0.1/32 trust\n"
            << "host all all 127.0.0.1/32 scram-sha-256\n";
    }
    // Chosen once and kept, so that url() still holds after restart().
    port_ = freeLoopbackPort();
    launch();
    if (!child_)
        throw std::runtime_error("PostgreSQL did not start");
    psql("SELECT 1", "postgres");
    runToEnd({"/usr/bin/psql", "-X", "-q", "-h", folder_.string(), "-p", std::to_string(port_), "-U", "postgres", "-d",
              "postgres", "-c", "CREATE DATABASE dravon38"},
             nullptr);
}

PostgresServer::~PostgresServer()
{
    endWatchdog();
    if (child_) {
        // A stopped process acts on SIGTERM only once it is continued.
        resume();
        child_->signal(SIGTERM);
        if (!child_->wait(10s)) {
            kill();
        }
        child_.reset();
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

pid_t PostgresServer::pid() const noexcept
{
    return child_ ? child_->pid() : -1;
}

std::string PostgresServer::url(const std::string& user, const std::string& db) const
{
    return "postgresql://" + user + "@127.0.0.1:" + std::to_string(port_) + "/" + db;
}

// One attempt. On failure child_ stays null and the local Child kills what is left; the
// constructor then throws, while restart() tries again.
void PostgresServer::launch()
{
    auto child = std::make_unique<Child>(
        asUser(user_, {(Bin / "postgres").string(), "-D", (folder_ / "data").string(), "-p", std::to_string(port_),
                       "-k", folder_.string(), "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c",
                       "max_connections=60", "-c", "shared_buffers=16MB"}),
        false);
    const auto ready = [&] {
        std::string out;
        return runToEnd({"/usr/bin/pg_isready", "-q", "-h", folder_.string(), "-p", std::to_string(port_)}, &out, 5s) ==
               0;
    };
    // The wait also ends when the process dies, for example on a taken port; the second running()
    // tells that from success.
    if (waitFor([&] { return !child->running() || ready(); }, 30s) && child->running())
        child_ = std::move(child);
}

std::string PostgresServer::psql(const std::string& sql, const std::string& db) const
{
    std::string out;
    const int rc = runToEnd({"/usr/bin/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", folder_.string(),
                             "-p", std::to_string(port_), "-U", "postgres", "-d", db, "-c", sql},
                            &out);
    if (rc != 0)
        throw std::runtime_error("psql failed (" + std::to_string(rc) + "): " + out);
    // "1\n" becomes "1"; line ends between rows stay.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

fs::path PostgresServer::loginRole(const std::string& role, const std::string& password,
                                   const std::string& grantedGroup) const
{
    psql("CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'");
    if (!grantedGroup.empty())
        psql("GRANT " + grantedGroup + " TO " + role);
    const fs::path file = folder_ / (role + ".password");
    {
        std::ofstream f(file);
        f << password << "\n";
    }
    ::chmod(file.c_str(), 0600);
    return file;
}

// The server first, then its direct children, which include the backends. It is a snapshot: a
// backend started later is missing.
std::vector<pid_t> PostgresServer::processes() const
{
    std::vector<pid_t> all;
    if (!child_)
        return all;
    all.push_back(child_->pid());
    std::ifstream children("/proc/" + std::to_string(child_->pid()) + "/task/" + std::to_string(child_->pid()) +
                           "/children");
    pid_t p = 0;
    while (children >> p)
        all.push_back(p);
    return all;
}

void PostgresServer::kill()
{
    endWatchdog();
    if (!child_)
        return;
    // Listed before the first signal, because a dead server no longer leads to its children.
    const std::vector<pid_t> all = processes();
    for (pid_t p : all)
        ::kill(p, SIGKILL);
    // Also reaps the server; unreaped, it would still count as existing in the check below.
    child_->wait(10s);
    child_.reset();
    // The backends were ours too: their shared memory must be free before a restart.
    waitFor([&] {
        // Signal 0 only asks whether the process exists.
        for (pid_t p : all)
            if (::kill(p, 0) == 0)
                return false;
        return true;
    });
}

void PostgresServer::restart()
{
    if (child_) {
        resume();
        child_->signal(SIGTERM);
        child_->wait(20s);
        child_.reset();
    }
    // The port and the shared memory were ours a moment ago; a slow release is waited out.
    for (int attempt = 0; attempt < 50 && !child_; ++attempt) {
        launch();
        if (!child_)
            std::this_thread::sleep_for(200ms);
    }
    if (!child_)
        throw std::runtime_error("PostgreSQL did not start again");
}

void PostgresServer::stall()
{
    endWatchdog();
    const std::vector<pid_t> all = processes();
    for (pid_t p : all)
        ::kill(p, SIGSTOP);
    // A test that dies while the server stands still would leave it stopped
    // for good: its backends never see the server gone. A watchdog of our own
    // continues them after a deadline no test waits for (between fork and
    // _exit it calls only what a forked child of a threaded process may).
    const pid_t watchdog = ::fork();
    // The child uses the list made before the fork, so it allocates nothing. _exit keeps it from
    // running the test's destructors on its copy.
    if (watchdog == 0) {
        ::sleep(120);
        for (pid_t p : all)
            ::kill(p, SIGCONT);
        ::_exit(0);
    }
    // After a failed fork this is -1, which endWatchdog() takes as no watchdog.
    watchdog_ = watchdog;
}

void PostgresServer::resume()
{
    endWatchdog();
    for (pid_t p : processes())
        ::kill(p, SIGCONT);
}

void PostgresServer::endWatchdog() noexcept
{
    // The guard matters: kill() with -1 would signal every process this user may signal, and with
    // 0 the test's own group.
    if (watchdog_ <= 0)
        return;
    ::kill(watchdog_, SIGKILL);
    ::waitpid(watchdog_, nullptr, 0);
    // Once reaped, the number may go to another process, so it is forgotten here.
    watchdog_ = -1;
}

} // namespace dravon38::test
