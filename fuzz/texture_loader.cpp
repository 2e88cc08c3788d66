// The BMP / TGA / PNG / JPEG texture loader: the decoder on the bytes, then the loader on
// the same bytes as a file, building the mip chain on a NULLREF device.
#include <span>

#include "fuzz/fuzz_support.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IDirect3DDevice9* device = FuzzDevice();

    BgraImage image;
    if (DecodeImageFile(std::span<const uint8_t>(data, size), &image, nullptr) &&
        image.pixels.size() != size_t(image.width) * image.height * 4) {
        std::fprintf(stderr, "fuzz: %ux%u image with %zu bytes of pixels\n", image.width, image.height,
                     image.pixels.size());
        std::abort();
    }

    const std::string path = WriteScratchFile("texture.img", data, size);
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileA(device, path.c_str(), &texture))) {
        texture->Release();
    }
    return 0;
}
