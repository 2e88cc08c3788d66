// The DDS reader: its description must stay inside the bytes it was given, its start must be
// described as the whole file is, and both texture loaders (2D and cube) must read any file
// without fault on a NULLREF device.
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/dds_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IDirect3DDevice9* device = FuzzDevice();

    DdsDescription description;
    const bool parsed = ParseDds(std::span<const uint8_t>(data, size), &description, nullptr);
    // From its first half alone (a copy, so that a read past it is caught), with the whole
    // size, the file is described as it is whole, or refused.
    const std::vector<uint8_t> start(data, data + size / 2);
    DdsDescription fromStart;
    if (ParseDdsStart(start, size, &fromStart, nullptr) &&
        (!parsed || fromStart.width != description.width || fromStart.height != description.height ||
         fromStart.levelCount != description.levelCount || fromStart.format != description.format ||
         fromStart.faceCount != description.faceCount)) {
        std::fprintf(stderr, "fuzz: the file's start is described otherwise than the whole file\n");
        std::abort();
    }
    if (parsed) {
        for (uint32_t face = 0; face < description.faceCount; ++face) {
            for (uint32_t level = 0; level < description.levelCount; ++level) {
                const DdsSurface& surface = description.surfaces[face][level];
                if (surface.offset > size || surface.size > size - surface.offset) {
                    std::fprintf(stderr, "fuzz: face %u level %u lies outside the file\n", face, level);
                    std::abort();
                }
            }
        }
    }

    const std::string path = WriteScratchFile("texture.dds", data, size);
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileA(device, path.c_str(), &texture))) {
        texture->Release();
    }
    IDirect3DCubeTexture9* cube = nullptr;
    if (SUCCEEDED(D3DXCreateCubeTextureFromFileA(device, path.c_str(), &cube))) {
        cube->Release();
    }
    return 0;
}
