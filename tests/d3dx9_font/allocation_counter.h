// Counts heap allocations made by this test program (operator new is replaced for it).
#pragma once

#include <cstddef>

size_t AllocationCount();
