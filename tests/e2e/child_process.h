// A program started by a test: bounded waits for its exit, and killed and reaped when the
// object goes away, so that no failure path leaves it running. It is also killed when the
// test process dies.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Kill(); }

    // Starts command[0] with the arguments that follow, in directory, with this process's
    // environment plus the "NAME=value" entries of environment (which replace same-named
    // ones). Its standard output and error go to outputPath; passedFd, if not -1, stays open
    // in it under the same number.
    bool Start(const std::vector<std::string>& command, const std::string& directory,
               const std::vector<std::string>& environment, const std::string& outputPath, int passedFd = -1);

    // True while it has not exited (it is reaped when it has).
    bool IsRunning();

    // Waits up to timeout for the exit; true, with the wait status, once it has exited.
    bool WaitForExit(std::chrono::milliseconds timeout, int* status);

    // SIGKILL and reap, if still running.
    void Kill();

private:
    pid_t pid = -1;
    int exitStatus = 0;
};
