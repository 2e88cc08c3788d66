// The whole names of the nodes whose names run past the 79 characters a node stores. A node
// keeps its name cut at 79 characters; lookups by name compare the whole name, so that two
// names that differ only after that point stay two nodes. Most files have no such name and
// then no table at all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SmdNode;

struct SmdLongNames {
    std::vector<std::string> names;  // per node its whole name, or empty; no entries while none is kept

    // Keeps the length bytes at name as the whole name of node index (of nodeCount nodes); false
    // when the memory cannot be had.
    bool Keep(int nodeCount, int index, const char* name, size_t length);
    void Release();
};

// The name of node index as lookups compare it: its whole name when that was kept, else its
// stored name.
const char* SmdWholeName(const SmdNode* nodes, const SmdLongNames& longNames, int index);
