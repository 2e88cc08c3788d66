#include "smd/smd_long_names.h"

#include <cstring>
#include <new>
#include <utility>

#include "smd/smd_model.h"

SmdLongNames::SmdLongNames() : names(nullptr), count(0) {}

SmdLongNames::~SmdLongNames() { Release(); }

bool SmdLongNames::Keep(int nodeCount, int index, const char* name, size_t length)
{
    if (index < 0 || index >= nodeCount || (names != nullptr && nodeCount != count)) {
        return false;
    }
    if (names == nullptr) {
        names = new (std::nothrow) char*[nodeCount]();
        if (names == nullptr) {
            return false;
        }
        count = nodeCount;
    }
    char* whole = new (std::nothrow) char[length + 1];
    if (whole == nullptr) {
        return false;
    }
    std::memcpy(whole, name, length);
    whole[length] = '\0';
    delete[] names[index];
    names[index] = whole;
    return true;
}

void SmdLongNames::Release()
{
    if (names == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        delete[] names[i];
    }
    delete[] names;
    names = nullptr;
    count = 0;
}

void SmdLongNames::Swap(SmdLongNames* other)
{
    std::swap(names, other->names);
    std::swap(count, other->count);
}

const char* SmdWholeName(const SmdNode* nodes, const SmdLongNames& longNames, int index)
{
    if (longNames.names != nullptr && index < longNames.count && longNames.names[index] != nullptr) {
        return longNames.names[index];
    }
    return nodes[index].name;
}
