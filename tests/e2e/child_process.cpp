/*
 * Starts a program in a forked child and tracks it through `pid`: -1 before `Start`, the child's
 * id while it runs, and 0 once it has been reaped, with its wait status kept in `exitStatus`.
 * `Start` builds the merged environment, the argument list and the error text, then forks. The
 * child redirects its standard streams and calls `execve`. `IsRunning` polls without blocking and
 * reaps the child. `WaitForExit` polls it and `Kill` reaps after `SIGKILL`, so every path ends
 * with `pid` at 0.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace {

// The text before the first '=', or the whole entry without one: "DISPLAY=:1" gives "DISPLAY".
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

bool ChildProcess::Start(const std::vector<std::string>& command, const std::string& directory,
                         const std::vector<std::string>& environment, const std::string& outputPath, int passedFd)
{
    // A reaped child (`pid` 0) allows a new start; one still tracked does not.
    if (pid > 0 || command.empty()) return false;

    // Everything the child needs is built before fork: after it only plain system calls run.
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const std::string& extra : environment)
            replaced = replaced || NameOf(extra) == NameOf(*entry);
        if (!replaced) entries.emplace_back(*entry);
    }
    entries.insert(entries.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Copied so that `data()` yields the `char*` that `execve` takes.
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const std::string failure = "cannot run " + command[0] + "\n";
    // Taken before `fork` so the child can tell whether the parent died before `prctl` took
    // effect.
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // Dies with the test, even when the test is killed outright.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        const int input = open("/dev/null", O_RDONLY);
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || output < 0 || chdir(directory.c_str()) != 0) _exit(127);
        dup2(input, 0);
        dup2(output, 1);
        dup2(output, 2);
        // Clearing close-on-exec keeps this descriptor open across `execve`.
        if (passedFd >= 0) fcntl(passedFd, F_SETFD, 0);
        // `execve` does not search `PATH`, so `command[0]` must be a path.
        execve(argv[0], argv.data(), envp.data());
        if (write(2, failure.data(), failure.size()) < 0) _exit(127);
        _exit(127);
    }
    pid = child;
    return true;
}

bool ChildProcess::IsRunning()
{
    if (pid <= 0) return false;
    int status = 0;
    // Any result other than `pid`, including 0 while the child runs, counts as still running.
    if (waitpid(pid, &status, WNOHANG) != pid) return true;
    exitStatus = status;
    pid = 0;
    return false;
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds timeout, int* status)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (IsRunning()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid < 0) return false;  // never started
    *status = exitStatus;
    return true;
}

void ChildProcess::Kill()
{
    if (!IsRunning()) return;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    exitStatus = status;
    pid = 0;
}
