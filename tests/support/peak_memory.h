// How much a piece of work makes the process grow: it runs in a forked child, whose peak
// resident size (reset at the start) is compared with its resident size before the work.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

// A "VmRSS:" or "VmHWM:" figure of /proc/self/status in KB, or -1.
inline long ProcessStatusKb(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0) kb = std::atol(line + length);
    std::fclose(status);
    return kb;
}

// Growth of the peak resident size in KB, or -1 when the child could not measure or crashed.
inline long PeakGrowthKb(const std::function<void()>& work)
{
    int channel[2];
    if (pipe(channel) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        close(channel[0]);
        // "5" resets the peak to the present size.
        FILE* clear = std::fopen("/proc/self/clear_refs", "w");
        const bool reset = clear && std::fputs("5", clear) >= 0 && std::fclose(clear) == 0;
        const long before = ProcessStatusKb("VmRSS:");
        work();
        const long peak = ProcessStatusKb("VmHWM:");
        const long growth = reset && before >= 0 && peak >= 0 ? peak - before : -1;
        const bool written = write(channel[1], &growth, sizeof growth) == sizeof growth;
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    long growth = -1;
    if (read(channel[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}
