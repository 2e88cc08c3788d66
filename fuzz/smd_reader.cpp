// The SMD reader as the viewer runs it: the bytes as a reference file, then as an animation
// file, into one model store on a NULLREF device, then a few playback steps of whatever
// loaded. A material named "skin.bmp" finds a small texture beside the file.
#include "fuzz/fuzz_support.h"
#include "smd/smd_model.h"

namespace {

// A 2 x 2 24-bit BMP.
const uint8_t kSkinBmp[] = {
    'B', 'M', 70, 0, 0,   0, 0, 0, 0, 0, 54,  0,   0,   0,                       // file header
    40,  0,   0,  0, 2,   0, 0, 0, 2, 0, 0,   0,   1,   0,   24, 0, 0, 0, 0, 0,  // info header
    16,  0,   0,  0, 0,   0, 0, 0, 0, 0, 0,   0,   0,   0,   0,  0, 0, 0, 0, 0,
    255, 0,   0,  0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0,  0,  // two rows, padded
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IDirect3DDevice9* device = FuzzDevice();
    static const bool skinWritten = !WriteScratchFile("skin.bmp", kSkinBmp, sizeof(kSkinBmp)).empty();
    (void)skinWritten;
    const std::string path = WriteScratchFile("model.smd", data, size);

    SmdModel* model = new SmdModel;
    const bool reference = model->LoadReference(device, path.c_str());
    const bool animation = model->LoadAnimation(path.c_str());
    if (reference && animation) {
        for (int step = 0; step < 3; ++step) {
            model->AnimateAndDraw(device, D3DFILL_SOLID, 0, model->animations[0].frameCount, 0.6f, 0, 1, nullptr);
        }
    }
    delete model;
    return 0;
}
