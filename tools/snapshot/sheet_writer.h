// A grid of equal cells written as one PNG: cells arrive row by row, left to right, and each
// finished row of cells goes to the file, so memory holds one row of cells at most.
#pragma once

#include <string>
#include <vector>

#include "tools/snapshot/frame_picture.h"
#include "tools/snapshot/png_rows.h"

class SheetWriter {
public:
    bool Open(const std::string& path, int columns, int rows, int cellWidth, int cellHeight);
    // The next cell; its picture must have the cell's size.
    bool Add(const Picture& cell);
    // True when every cell was added and the file is complete.
    bool Close();

private:
    PngRows png;
    std::vector<uint8_t> band;  // one row of cells
    int columns = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int column = 0;
};
