// Bone and vertex lines of the plain form, read whole in wide registers.
#pragma once

#include <cstddef>

// "%d" followed by valueCount (6 or 8) "%f", for the form exporters write: an index, then
// numbers "[-]digits.digits" with 1 to 7 digits on each side of the point, separated by white
// space. Any other line, and any processor without the instructions, gives false, and the
// caller scans the line number by number; a line read here gives exactly what that scan gives.
// *valuesEnd is the offset of the byte after the last value.
// The line is the length bytes at line, read as if a zero byte followed them; it must end with
// its line break, or the byte after it must be zero. The 128 bytes from line and the 8 bytes
// past its end must be readable.
bool ScanPlainNumberLine(const char* line, size_t length, int* index, float* values, int valueCount, size_t* valuesEnd);

// The whole-line scan compiled for one instruction set.
typedef bool (*PlainNumberLineScan)(const char* line, size_t length, int* index, float* values, int valueCount,
                                    size_t* valuesEnd);
struct PlainNumberLineScanner {
    const char* name;
    PlainNumberLineScan scan;
};

// The variants this processor runs, the fastest first, and their count. ScanPlainNumberLine
// takes the first; with GLIM_SMD_SCAN=portable in the environment it takes the first without
// AVX-512, the one a processor without AVX-512 takes. With none, every line is scanned number
// by number.
int PlainNumberLineScanners(const PlainNumberLineScanner** scanners);
