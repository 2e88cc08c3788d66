// A palette made for one clip: the colours of every frame are counted (first pass), cut into
// 255 boxes by median cut, and each frame is then mapped to the nearest of them, with index 255
// for pixels that are less than half covered (transparent).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/snapshot/frame_picture.h"

class ClipPalette {
public:
    static const int kColors = 255;  // index 255 stays transparent
    static const uint8_t kTransparent = 255;

    // Counts the colours of one frame of the clip.
    void Count(const Picture& frame);
    // Makes the palette from everything counted; 256 entries as 0xAARRGGBB.
    void Build();
    const uint32_t* Entries() const { return entries; }
    // One frame as palette indices, width bytes a row.
    void Map(const Picture& frame, std::vector<uint8_t>* indices) const;

private:
    // Colours counted at 5 bits a channel: 32768 cells.
    std::vector<uint64_t> counts = std::vector<uint64_t>(1u << 15, 0);
    uint32_t entries[256] = {};
    std::vector<uint8_t> nearest;  // cell -> palette index
};
