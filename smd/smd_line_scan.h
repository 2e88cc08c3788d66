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

// Passes over at most maxLines lines from *start (a line's start) that start with a digit or a
// minus and end with their line break within 255 characters, and returns how many; *start is
// then the start of the line after them. Only bytes before size are taken for the text; the 64
// bytes after it must be readable. Line breaks are found 64 bytes at a time, with the widest
// registers of the instruction set ScanPlainNumberLine uses.
int PassPlainNumberLines(const char* text, size_t size, size_t* start, int maxLines);

// The whole-line scan and the pass over lines compiled for one instruction set.
typedef bool (*PlainNumberLineScan)(const char* line, size_t length, int* index, float* values, int valueCount,
                                    size_t* valuesEnd);
typedef int (*PlainNumberLinesPass)(const char* text, size_t size, size_t* start, int maxLines);
struct PlainNumberLineScanner {
    const char* name;
    PlainNumberLineScan scan;
    PlainNumberLinesPass pass;
};

// The variants this processor runs, the fastest first, and their count. ScanPlainNumberLine
// takes the first; with GLIM_SMD_SCAN=portable in the environment it takes the first without
// AVX-512, the one a processor without AVX-512 takes. With none, every line is scanned number
// by number.
int PlainNumberLineScanners(const PlainNumberLineScanner** scanners);
