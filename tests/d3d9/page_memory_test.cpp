// Page memory: zeroed, usable to its last byte, and large blocks on huge-page boundaries
// (a trimming mistake in the aligned mapping shows as a crash or a misaligned block). Advice on
// a block taken elsewhere covers its whole 2 MB pieces and nothing beyond them.
#include "platform/d3d9/page_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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

// Whether the mapping that holds address is advised to take huge pages ("hg" among its
// VmFlags in /proc/self/smaps).
bool HugePagesAdvised(uintptr_t address)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inMapping = false;
    while (std::getline(smaps, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> start >> dash >> end && dash == '-') {
            inMapping = address >= start && address < end;
        } else if (inMapping && line.rfind("VmFlags:", 0) == 0) {
            return (line + " ").find(" hg ") != std::string::npos;
        }
    }
    return false;
}

TEST(PageMemoryTest, huge_pages_are_advised_on_the_whole_2_mb_pieces_of_a_block_and_nowhere_else)
{
    const size_t size = 5 * kHugePage + 12345;
    char* block = static_cast<char*>(std::malloc(size));  // a mapping of its own at this size
    ASSERT_NE(block, nullptr);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + size) & ~(kHugePage - 1);
    AdviseHugePages(block, size);
    EXPECT_TRUE(HugePagesAdvised(first));
    EXPECT_TRUE(HugePagesAdvised(end - 1));
    if (first > start) {
        EXPECT_FALSE(HugePagesAdvised(first - 1));
    }
    if (end < start + size) {
        EXPECT_FALSE(HugePagesAdvised(end));
    }
    std::free(block);

    // A block smaller than a huge page is left as it is.
    char* small = static_cast<char*>(std::malloc(kHugePage - 1));
    ASSERT_NE(small, nullptr);
    AdviseHugePages(small, kHugePage - 1);
    EXPECT_FALSE(HugePagesAdvised(reinterpret_cast<uintptr_t>(small) + kHugePage / 2));
    std::free(small);
}

}  // namespace
