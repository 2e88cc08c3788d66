#include "tools/snapshot/huge_page_heap.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// False where transparent huge pages are off ("[never]" chosen), or the setting cannot be read.
bool KernelOffersHugePages()
{
    FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (file == nullptr) {
        return false;
    }
    char modes[128] = {};
    const bool read = std::fgets(modes, sizeof modes, file) != nullptr;
    std::fclose(file);
    return read && std::strstr(modes, "[never]") == nullptr;
}

}  // namespace

void RestartWithHugePageHeap(char** argv)
{
    // A preloaded library (a memory checker, another malloc) keeps the process it was given.
    if (std::getenv("GLIBC_TUNABLES") != nullptr || std::getenv("LD_PRELOAD") != nullptr || !KernelOffersHugePages()) {
        return;
    }
    if (setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1) != 0) {
        return;
    }
    execv("/proc/self/exe", argv);
    // Not started again: go on as before, without the setting.
    unsetenv("GLIBC_TUNABLES");
}
