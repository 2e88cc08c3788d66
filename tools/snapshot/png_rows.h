// A PNG file written a band of rows at a time (libpng), so that a large sheet never has to be
// held whole in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <png.h>

class PngRows {
public:
    PngRows() = default;
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // Creates the file for an RGBA picture of the size; false when it cannot.
    bool Open(const std::string& path, int width, int height);
    // Appends rowCount rows of width * 4 bytes each, from the top down.
    bool Write(const uint8_t* rows, int rowCount);
    // Ends the file once every row is written; false when anything failed on the way.
    bool Close();

private:
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int width = 0;
    int rowsLeft = 0;
    bool failed = false;
};
