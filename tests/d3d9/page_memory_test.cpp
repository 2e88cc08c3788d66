// Page memory: zeroed, usable to its last byte, and large blocks on huge-page boundaries
// (a trimming mistake in the aligned mapping shows as a crash or a misaligned block).
#include "platform/d3d9/page_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

TEST(PageMemoryTest, blocks_are_zero_and_writable_to_the_end_and_large_ones_are_huge_page_aligned)
{
    const size_t sizes[] = {0, 1, 4096, kHugePage - 1, kHugePage, kHugePage + 1, 3 * kHugePage + 12345};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        PageMemory block = AllocatePageMemory(size);
        ASSERT_NE(block, nullptr);
        if (size >= kHugePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % kHugePage, 0u);
        }
        size_t nonZero = 0;
        for (size_t k = 0; k < size; ++k) {
            nonZero += block[k] != 0;
        }
        EXPECT_EQ(nonZero, 0u);
        if (size > 0) {
            std::memset(block.get(), 0xAB, size);
            EXPECT_EQ(block[size - 1], 0xAB);
        }
    }
}

}  // namespace
