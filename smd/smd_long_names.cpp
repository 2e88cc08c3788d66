/*
 * Holds the whole names of nodes beside their cut stored names: Keep fills a table sized to the
 * node count on first use, and SmdWholeName prefers a kept entry over the stored name.
 */
#include "smd/smd_long_names.h"

#include <new>

#include "smd/smd_model.h"

bool SmdLongNames::Keep(int nodeCount, int index, const char* name, size_t length)
{
    // A table already made for another node count is refused, so each kept index keeps naming the
    // same node.
    if (index < 0 || index >= nodeCount || (!names.empty() && names.size() != static_cast<size_t>(nodeCount))) {
        return false;
    }
    try {
        names.resize(static_cast<size_t>(nodeCount));
        names[static_cast<size_t>(index)].assign(name, length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void SmdLongNames::Release() { names = std::vector<std::string>(); }

const char* SmdWholeName(const SmdNode* nodes, const SmdLongNames& longNames, int index)
{
    if (static_cast<size_t>(index) < longNames.names.size() && !longNames.names[static_cast<size_t>(index)].empty()) {
        return longNames.names[static_cast<size_t>(index)].c_str();
    }
    return nodes[index].name;
}
