/*
 * Keeps what one opening's loads share: a storage budget that grows with the bytes of files read,
 * and a texture cache keyed by file identity and masking.
 */
#include "smd/smd_opening.h"

#include <algorithm>

long long SmdStorageBudget::Left(long long fileSize) const
{
    // Files read so far plus this one set the limit, capped by ceiling; the result is negative
    // once stored bytes exceed it.
    const long long allowed =
        std::min(ceiling, SMD_BUDGET_PER_FILE_BYTE * (fileBytes + fileSize) + SMD_BUDGET_ALLOWANCE);
    return allowed - storedBytes;
}

SmdLoadedTextures::~SmdLoadedTextures()
{
    for (auto& entry : entries) {
        if (entry.second.texture != nullptr) {
            entry.second.texture->Release();
        }
    }
}

const SmdLoadedTextures::Entry* SmdLoadedTextures::Find(const Win32FileIdentity& file, bool masked) const
{
    const auto found = entries.find({file, masked});
    return found != entries.end() ? &found->second : nullptr;
}

void SmdLoadedTextures::Add(const Win32FileIdentity& file, bool masked, IDirect3DTexture9* texture, int rule)
{
    if (texture != nullptr) {
        texture->AddRef();
    }
    // A duplicate key keeps the earlier entry and drops the reference just taken.
    const auto [place, added] = entries.insert({{file, masked}, Entry{texture, rule}});
    if (!added && texture != nullptr) {
        texture->Release();
    }
}
