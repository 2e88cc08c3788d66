// Read-back of the presented frame and the box filter of supersampled renders.
#include "tools/snapshot/frame_picture.h"

#include "platform/d3d9/d3d9_driver.h"

// With factor 1 or less the frame is read straight into picture; otherwise it is read at full size
// into a temporary and filtered into picture, so picture is left as it was when the read fails.
bool ReadFramePicture(IDirect3DDevice9* device, int factor, Picture* picture)
{
    if (factor <= 1) {
        return ReadPresentedFrame(device, &picture->rgba, &picture->width, &picture->height);
    }
    Picture full;
    if (!ReadPresentedFrame(device, &full.rgba, &full.width, &full.height)) {
        return false;
    }
    BoxFilterDown(full, factor, picture);
    return true;
}

void BoxFilterDown(const Picture& source, int factor, Picture* target)
{
    // Integer division drops the leftover edge: a 1030-pixel-wide source at factor 4 gives 257
    // pixels, and its last 2 columns are never read.
    target->width = source.width / factor;
    target->height = source.height / factor;
    target->rgba.assign(static_cast<size_t>(target->width) * target->height * 4, 0);
    const unsigned samples = static_cast<unsigned>(factor * factor);
    for (int y = 0; y < target->height; ++y) {
        for (int x = 0; x < target->width; ++x) {
            unsigned weighted[3] = {0, 0, 0};
            unsigned plain[3] = {0, 0, 0};
            unsigned alpha = 0;
            for (int sy = 0; sy < factor; ++sy) {
                const uint8_t* row =
                    &source.rgba[(static_cast<size_t>(y * factor + sy) * source.width + x * factor) * 4];
                for (int sx = 0; sx < factor; ++sx) {
                    const uint8_t* p = row + sx * 4;
                    for (int c = 0; c < 3; ++c) {
                        weighted[c] += p[c] * p[3];
                        plain[c] += p[c];
                    }
                    alpha += p[3];
                }
            }
            uint8_t* out = &target->rgba[(static_cast<size_t>(y) * target->width + x) * 4];
            // Example: a 2x2 block of one opaque red pixel and three fully transparent black ones
            // has alpha 255 and weighted red 65025, so red comes out (65025 + 127) / 255 = 255
            // instead of being darkened toward black.
            for (int c = 0; c < 3; ++c) {
                // Rounded to nearest; a block with no coverage at all keeps its plain average.
                out[c] = static_cast<uint8_t>(alpha > 0 ? (weighted[c] + alpha / 2) / alpha
                                                        : (plain[c] + samples / 2) / samples);
            }
            // The same block's alpha is (255 + 2) / 4 = 64, about a quarter covered.
            out[3] = static_cast<uint8_t>((alpha + samples / 2) / samples);
        }
    }
}
