// The tables of decimal-to-float conversion of the whole-line scan, which rounds every value
// as sscanf (and std::from_chars, the number-by-number scan) does.
#pragma once

#include <cstdint>

// Powers of ten that a double holds exactly, and the doubles nearest to their reciprocals.
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr double kReciprocalPowersOfTen[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                                    1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                                    1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
inline constexpr uint64_t kIntegerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The bits that rounding a double to float drops, and their value exactly halfway.
inline constexpr uint64_t kDroppedBits = (UINT64_C(1) << 29) - 1;
inline constexpr uint64_t kHalfDropped = UINT64_C(1) << 28;
