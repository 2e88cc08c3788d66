// The whole names of the nodes whose names run past the 79 characters a node stores. A node
// keeps its name cut at 79 characters; lookups by name compare the whole name, so that two
// names that differ only after that point stay two nodes. Most files have no such name and
// then no table at all.
#pragma once

#include <cstddef>

struct SmdNode;

struct SmdLongNames {
    char** names;  // owned: count entries, each an owned whole name or null; null while none is kept
    int count;

    SmdLongNames();
    ~SmdLongNames();
    SmdLongNames(const SmdLongNames&) = delete;
    SmdLongNames& operator=(const SmdLongNames&) = delete;

    // Keeps the length bytes at name as the whole name of node index (of nodeCount nodes); false
    // when the memory cannot be had.
    bool Keep(int nodeCount, int index, const char* name, size_t length);
    void Release();
    void Swap(SmdLongNames* other);
};

// The name of node index as lookups compare it: its whole name when that was kept, else its
// stored name.
const char* SmdWholeName(const SmdNode* nodes, const SmdLongNames& longNames, int index);
