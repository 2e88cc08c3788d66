// The VTF reader: its description must stay inside the bytes it was given, its start must be
// described as the whole file is, and the texture loader must read any file without fault on
// a NULLREF device.
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/vtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IDirect3DDevice9* device = FuzzDevice();

    VtfDescription description;
    const bool parsed = ParseVtf(std::span<const uint8_t>(data, size), &description, nullptr);
    // From its first half alone (a copy, so that a read past it is caught), with the whole
    // size, the file is described as it is whole, or refused.
    const std::vector<uint8_t> start(data, data + size / 2);
    VtfDescription fromStart;
    if (ParseVtfStart(start, size, &fromStart, nullptr) &&
        (!parsed || fromStart.width != description.width || fromStart.height != description.height ||
         fromStart.levelCount != description.levelCount || fromStart.loadedFormat != description.loadedFormat ||
         fromStart.surfaces[0].offset != description.surfaces[0].offset)) {
        std::fprintf(stderr, "fuzz: the file's start is described otherwise than the whole file\n");
        std::abort();
    }
    if (parsed) {
        for (uint32_t level = 0; level < description.levelCount; ++level) {
            const VtfSurface& surface = description.surfaces[level];
            if (surface.offset > size || surface.size > size - surface.offset ||
                uint64_t(surface.pitch) * surface.rows != surface.size) {
                std::fprintf(stderr, "fuzz: level %u lies outside the file\n", level);
                std::abort();
            }
        }
    }

    const std::string path = WriteScratchFile("texture.vtf", data, size);
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileA(device, path.c_str(), &texture))) {
        texture->Release();
    }
    D3DXIMAGE_INFO info;
    D3DXGetImageInfoFromFileA(path.c_str(), &info);
    return 0;
}
