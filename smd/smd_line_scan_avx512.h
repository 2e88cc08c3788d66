// Bone and vertex lines of the plain form, read whole with AVX-512.
#pragma once

#include <cstddef>

// "%d" followed by valueCount (at most 8) "%f", for the form exporters write: an index, then
// numbers "[-]digits.digits" with 1 to 7 digits on each side of the point, separated by white
// space. Any other line, and any processor without the instructions, gives false, and the
// caller scans the line number by number; a line read here gives exactly what that scan gives.
// The line is the length bytes at line, read as if a zero byte followed them; it must end with
// its line break, or the byte after it must be zero. The 128 bytes from line must be readable.
bool ScanPlainNumberLine(const char* line, size_t length, int* index, float* values, int valueCount);

// Whether this processor has the instructions ScanPlainNumberLine needs.
bool PlainNumberLineScanAvailable();
