// Memory for large CPU copies (buffers, textures, files read whole), taken from the kernel
// as zero pages: nothing is cleared by the program, and a page costs only when first
// touched. A block of 2 MB or more is placed on 2 MB boundaries with huge pages asked for,
// so that filling it faults once per 2 MB instead of once per 4 KB where the kernel
// offers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct PageMemoryFree {
    size_t size = 0;  // as asked for; tells a mapped block from a heap one
    void operator()(uint8_t* bytes) const;
};

using PageMemory = std::unique_ptr<uint8_t[], PageMemoryFree>;

// size zeroed bytes (at least one byte is allocated); null when out of memory.
PageMemory AllocatePageMemory(size_t size);

// Asks for huge pages on the whole 2 MB pieces of a block taken elsewhere (malloc, new), before
// it is first written: where the kernel offers them, filling those pieces faults once per 2 MB.
// Pages the block already has (memory the heap reuses) stay as they are. Only advice.
void AdviseHugePages(const void* block, size_t size);
