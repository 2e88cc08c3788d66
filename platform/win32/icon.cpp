// The program's icon, drawn in code: a red creature face with horns, big eyes and fangs.
#include <cmath>

#include "platform/win32/win32_internal.h"

namespace {

const int iconSize = 32;

float Distance(float x, float y, float cx, float cy) { return std::hypot(x - cx, y - cy); }

// ARGB colour of the pixel whose centre is (x, y); 0 is transparent.
uint32_t IconPixel(float x, float y)
{
    const uint32_t outline = 0xFF5A0A0A, red = 0xFFD42A22, white = 0xFFFFFFFF, black = 0xFF101010;
    // Pupils, then eyes.
    if (Distance(x, y, 12.0f, 14.5f) < 2.0f || Distance(x, y, 21.0f, 14.5f) < 2.0f) return black;
    if (Distance(x, y, 11.5f, 14.0f) < 4.0f || Distance(x, y, 20.5f, 14.0f) < 4.0f) return white;
    // Two fangs hanging from the mouth line.
    if (y >= 22.0f && y < 25.0f && ((x >= 12.0f && x < 14.0f) || (x >= 18.0f && x < 20.0f))) return white;
    // Mouth: a curved line in the lower half of the head.
    float mouth = Distance(x, y, 16.0f, 12.0f);
    if (y > 19.0f && mouth > 9.0f && mouth < 10.5f && std::fabs(x - 16.0f) < 7.0f) return outline;
    // Head with a dark rim.
    float head = Distance(x, y, 16.0f, 17.0f);
    if (head < 12.0f) return red;
    if (head < 13.5f) return outline;
    // Horns: triangles rising from the top of the head.
    for (float side : {-1.0f, 1.0f}) {
        float hx = (x - 16.0f) * side;  // mirrored so that one test draws both
        float height = 9.0f - y;        // the tip at y 1, the base at y 9
        if (height > 0.0f && height < 8.0f && hx > 4.0f + height * 0.5f && hx < 12.0f - height * 0.45f) return red;
    }
    return 0;
}

}  // namespace

SDL_Surface* Win32CreateAppIcon()
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, iconSize, iconSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    for (int y = 0; y < iconSize; ++y) {
        auto* row = (uint32_t*)((uint8_t*)surface->pixels + y * surface->pitch);
        for (int x = 0; x < iconSize; ++x)
            row[x] = IconPixel(x + 0.5f, y + 0.5f);
    }
    return surface;
}
