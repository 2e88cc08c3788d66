// Replaces the global operator new of this test program to count allocations.
#include "tests/d3dx9_font/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// A relaxed atomic, since only the total is read and no other memory is ordered by it.
std::atomic<size_t> allocations{0};
}

size_t AllocationCount() { return allocations.load(); }

// Each call counts once. A size of 0 is raised to 1 so that malloc returns a distinct block, and
// failure throws bad_alloc as a replacement operator new must.
void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
// The array form forwards to the single form, so each array allocation is counted once, not twice.
void* operator new[](std::size_t size) { return operator new(size); }
// The nothrow form counts as well but returns null on failure instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// All deletes hand the block back to free, matching the malloc in the news; frees are not counted.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
