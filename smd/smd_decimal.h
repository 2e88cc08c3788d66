// The tables of decimal-to-float conversion of the whole-line scan, which rounds every value
// as sscanf (and std::from_chars, the number-by-number scan) does.
#pragma once

#include <cstdint>

// By number of places: the power of ten (0 to 7, as many as a plain number has, read eight at a
// time) and the double nearest to its reciprocal (0 to 8: a count of 8 places is gathered too,
// and refused after).
inline constexpr uint32_t kIntegerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
inline constexpr double kReciprocalPowersOfTen[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};

// The bits that rounding a double to float drops, and their value exactly halfway.
inline constexpr uint64_t kDroppedBits = (UINT64_C(1) << 29) - 1;
inline constexpr uint64_t kHalfDropped = UINT64_C(1) << 28;
