/*
 * Packs equal-sized RGBA cells into a band one cell-row tall, left to right. Each full band goes
 * to the PNG writer as cellHeight pixel rows. Open sizes the band and the image, Add fills the
 * band, and Close finishes the file.
 */
#include "tools/snapshot/sheet_writer.h"

#include <cstring>

bool SheetWriter::Open(const std::string& path, int sheetColumns, int sheetRows, int width, int height)
{
    columns = sheetColumns;
    cellWidth = width;
    cellHeight = height;
    column = 0;
    band.assign(static_cast<size_t>(columns) * cellWidth * cellHeight * 4, 0);
    return png.Open(path, columns * cellWidth, sheetRows * cellHeight);
}

bool SheetWriter::Add(const Picture& cell)
{
    if (cell.width != cellWidth || cell.height != cellHeight) {
        return false;
    }
    const size_t bandRow = static_cast<size_t>(columns) * cellWidth * 4;
    const size_t cellRow = static_cast<size_t>(cellWidth) * 4;
    for (int y = 0; y < cellHeight; ++y) {
        // Pixel row y of the cell lands in band row y, shifted by column cells: with 3 columns 4
        // pixels wide, row y of cell 1 starts at byte y*48+16.
        std::memcpy(&band[y * bandRow + column * cellRow], &cell.rgba[y * cellRow], cellRow);
    }
    if (++column < columns) {
        return true;
    }
    column = 0;
    return png.Write(band.data(), cellHeight);
}

bool SheetWriter::Close() { return column == 0 && png.Close(); }
