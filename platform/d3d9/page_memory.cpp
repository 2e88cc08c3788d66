// Zeroed memory from the kernel, on huge pages where it offers them.
#include "platform/d3d9/page_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t RoundUpToHugePage(size_t size) { return (size + kHugePage - 1) & ~(kHugePage - 1); }

// A mapping of whole huge pages on a huge-page boundary: a larger mapping with its
// unaligned head and the tail beyond the block given back.
uint8_t* MapHugePageAligned(size_t mapped)
{
    void* raw = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    const size_t tail = start + mapped + kHugePage - (aligned + mapped);
    if (tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + mapped), tail);
    }
    // Only advice: where huge pages are not offered the block stays in small pages.
    madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
    return reinterpret_cast<uint8_t*>(aligned);
}

}  // namespace

void PageMemoryFree::operator()(uint8_t* bytes) const
{
    if (size >= kHugePage) {
        munmap(bytes, RoundUpToHugePage(size));
    } else {
        std::free(bytes);
    }
}

PageMemory AllocatePageMemory(size_t size)
{
    if (size >= kHugePage) {
        if (size > SIZE_MAX - 2 * kHugePage) {
            return PageMemory(nullptr, PageMemoryFree{});
        }
        return PageMemory(MapHugePageAligned(RoundUpToHugePage(size)), PageMemoryFree{size});
    }
    // calloc clears only memory that it reuses: fresh heap and mapped blocks are zero already.
    return PageMemory(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)), PageMemoryFree{size});
}

void AdviseHugePages(const void* block, size_t size)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + size) & ~(kHugePage - 1);
    if (block != nullptr && size >= kHugePage && end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
}
