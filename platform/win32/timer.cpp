// timeGetTime: milliseconds of a monotonic clock in 32 bits, wrapping about every 49.7 days.
#include <atomic>
#include <chrono>

#include "platform/win32/win32_platform.h"

namespace {
std::atomic<TimeSource> timeSource{nullptr};
}

void Win32SetTimeSource(TimeSource source) { timeSource.store(source); }

DWORD timeGetTime()
{
    if (TimeSource source = timeSource.load()) return source();
    auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    return (DWORD)std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count();
}
