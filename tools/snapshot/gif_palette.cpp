/*
 * Builds a 256-entry GIF palette for one clip. Count turns each pixel of at least half alpha into
 * a 15-bit colour cell and adds to that cell's tally. Build splits the counted cells by median cut
 * into at most 255 boxes and takes each box's count-weighted mean as an entry. It fills the rest
 * with opaque black, keeps index 255 transparent and fills a nearest-entry table for all 32768
 * cells. Map then turns a frame into indices by looking each pixel up in that table. Every frame
 * must be counted before Build, and Build must run before Map, which reads the table Build fills.
 */
#include "tools/snapshot/gif_palette.h"

#include <algorithm>

namespace {

// The top 5 bits of each channel, red highest: (200, 100, 50) gives 25, 12 and 6, so cell 25 << 10
// | 12 << 5 | 6 = 25990.
unsigned Cell(const uint8_t* rgba) { return (rgba[0] >> 3) << 10 | (rgba[1] >> 3) << 5 | rgba[2] >> 3; }

// Channel 0 is red (shift 10), 1 green (shift 5), 2 blue (shift 0); each value is 0 to 31.
int Channel(unsigned cell, int channel) { return static_cast<int>(cell >> (10 - 5 * channel)) & 31; }

// Cells of the histogram with colour, and the box they span.
struct ColorBox {
    std::vector<unsigned> cells;
    uint64_t count = 0;
    // The bounds start inverted so that the first cell Fit sees sets both of them; a box with no
    // cells keeps low 31 and high 0.
    int low[3] = {31, 31, 31};
    int high[3] = {0, 0, 0};

    // Recomputes the count and bounds from scratch, since a split changes which cells the box
    // holds.
    void Fit(const std::vector<uint64_t>& counts)
    {
        count = 0;
        for (int c = 0; c < 3; ++c) {
            low[c] = 31;
            high[c] = 0;
        }
        for (const unsigned cell : cells) {
            count += counts[cell];
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], Channel(cell, c));
                high[c] = std::max(high[c], Channel(cell, c));
            }
        }
    }
    int WidestChannel() const
    {
        int widest = 0;
        for (int c = 1; c < 3; ++c) {
            // The comparison is strict, so on a tie the earlier channel wins: red before green
            // before blue.
            widest = high[c] - low[c] > high[widest] - low[widest] ? c : widest;
        }
        return widest;
    }
    int Range() const { return high[WidestChannel()] - low[WidestChannel()]; }
};

}  // namespace

void ClipPalette::Count(const Picture& frame)
{
    for (size_t i = 0; i < frame.rgba.size(); i += 4) {
        // Pixels under half alpha are left out, the same threshold at which Map gives index 255,
        // so transparent background takes no palette entry.
        if (frame.rgba[i + 3] >= 128) {
            ++counts[Cell(&frame.rgba[i])];
        }
    }
}

namespace {

// Median cut: the counted cells in one box, then the box of most pixels that still spans more
// than one cell split at its count-weighted median along its widest channel, up to count boxes.
std::vector<ColorBox> CutBoxes(const std::vector<uint64_t>& counts, int count)
{
    std::vector<ColorBox> boxes(1);
    for (unsigned cell = 0; cell < counts.size(); ++cell) {
        if (counts[cell] > 0) {
            boxes[0].cells.push_back(cell);
        }
    }
    boxes[0].Fit(counts);
    while (static_cast<int>(boxes.size()) < count) {
        int chosen = -1;
        for (int b = 0; b < static_cast<int>(boxes.size()); ++b) {
            // Of the boxes that can still be split, the one with the most pixels is chosen; on a
            // tie the earlier box is kept.
            if (boxes[b].cells.size() > 1 && boxes[b].Range() > 0 &&
                (chosen < 0 || boxes[b].count > boxes[chosen].count)) {
                chosen = b;
            }
        }
        // When no box can be split, fewer than count boxes come back: a clip of 3 distinct cells
        // gives 3 boxes.
        if (chosen < 0) {
            break;
        }
        ColorBox& box = boxes[chosen];
        const int channel = box.WidestChannel();
        std::sort(box.cells.begin(), box.cells.end(),
                  [channel](unsigned a, unsigned b) { return Channel(a, channel) < Channel(b, channel); });
        uint64_t below = 0;
        size_t split = 0;
        // Cells are moved below while the running total including the next cell stays at most
        // half: counts 3, 3, 3, 3 (total 12) stop at split 2. The bound split + 1 < size leaves at
        // least one cell above.
        while (split + 1 < box.cells.size() && (below + counts[box.cells[split]]) * 2 <= box.count) {
            below += counts[box.cells[split++]];
        }
        // With counts 10, 1, 1 the walk stops at 0, so the heavy cell is put below alone and both
        // halves are non-empty.
        split = std::max<size_t>(split, 1);
        ColorBox upper;
        upper.cells.assign(box.cells.begin() + static_cast<long>(split), box.cells.end());
        box.cells.resize(split);
        // Both halves are fitted before push_back, because push_back may reallocate boxes and
        // leave the reference box dangling.
        box.Fit(counts);
        upper.Fit(counts);
        boxes.push_back(std::move(upper));
    }
    return boxes;
}

// A box's colour as 0xFFRRGGBB: the count-weighted mean of its cells.
uint32_t MeanColor(const ColorBox& box, const std::vector<uint64_t>& counts)
{
    uint64_t sum[3] = {0, 0, 0};
    uint64_t weight = 0;
    for (const unsigned cell : box.cells) {
        for (int c = 0; c < 3; ++c) {
            // Cell value times 8 plus 4 is the centre of its 8-wide band: 25 becomes 204.
            sum[c] += counts[cell] * static_cast<uint64_t>(Channel(cell, c) * 8 + 4);
        }
        weight += counts[cell];
    }
    uint32_t color = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        // A box of no counted pixels gives black; red goes to bits 16 to 23, green to 8 to 15 and
        // blue to 0 to 7.
        color |= static_cast<uint32_t>(weight > 0 ? sum[c] / weight : 0) << (16 - 8 * c);
    }
    return color;
}

// The entry among the first used whose colour is nearest the cell's centre.
uint8_t NearestEntry(unsigned cell, const uint32_t* entries, size_t used)
{
    int best = 0;
    int bestDistance = 1 << 30;
    for (size_t e = 0; e < used; ++e) {
        int distance = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = Channel(cell, c) * 8 + 4 - static_cast<int>((entries[e] >> (16 - 8 * c)) & 0xFF);
            distance += d * d;
        }
        // The comparison is strict, so on equal distance the lower index is kept.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(e);
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace

void ClipPalette::Build()
{
    // With nothing counted, the one box is empty and entry 0 becomes opaque black.
    const std::vector<ColorBox> boxes = CutBoxes(counts, kColors);
    for (size_t b = 0; b < boxes.size(); ++b) {
        entries[b] = MeanColor(boxes[b], counts);
    }
    // Entries no box took are opaque black: only the last one is transparent.
    for (size_t e = boxes.size(); e < kTransparent; ++e) {
        entries[e] = 0xFF000000u;
    }
    entries[kTransparent] = 0;
    // Every cell, counted or not, maps to its nearest entry.
    const size_t used = std::max<size_t>(boxes.size(), 1);
    nearest.resize(counts.size());
    for (unsigned cell = 0; cell < counts.size(); ++cell) {
        nearest[cell] = NearestEntry(cell, entries, used);
    }
}

void ClipPalette::Map(const Picture& frame, std::vector<uint8_t>* indices) const
{
    // frame.rgba must hold at least width * height * 4 bytes.
    indices->resize(static_cast<size_t>(frame.width) * frame.height);
    for (size_t p = 0; p < indices->size(); ++p) {
        const uint8_t* rgba = &frame.rgba[p * 4];
        (*indices)[p] = rgba[3] >= 128 ? nearest[Cell(rgba)] : kTransparent;
    }
}
