// One frame of on-screen text without the device: the seven HUD lines decoded from CP949
// and rendered into coverage bitmaps, with warm glyph caches (the steady state of the
// viewer), and the first frame that renders every glyph.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "platform/d3dx9/text_rasterizer.h"

namespace {

constexpr int kCellHeight = 20;

// The HUD as the viewer formats it, in CP949.
const char* const kHudLines[] = {
    "FPS: 1234.567890",
    "[CAMERA]X:0.000000, Y:100.000000, Z:-200.000000",
    "[\xb1\xa4\xbf\xf8]X:500.000000, Y:500.000000, Z:-500.000000",
    "[Camera\xc0\xcc\xb5\xbf] W/A/S/D [Roll] Q/E [\xa1\xe8\xa1\xe9] R/F",
    "[Camera\xc8\xb8\xc0\xfc] \xb8\xb6\xbf\xec\xbd\xba R \xb9\xf6\xc6\xb0",
    "[Light\xc0\xcc\xb5\xbf] [X\xc0\xcc\xb5\xbf]NUM8/NUM5 [Y\xc0\xcc\xb5\xbf]NUM4/NUM6 [Z\xc0\xcc\xb5\xbf]NUM7/NUM9",
    "[WIRE/SOLID] SPACE BAR",
};

struct HudText {
    Cp949Decoder decoder;
    TextRasterizer rasterizer;
    std::vector<char32_t> text;
    CoverageBitmap bitmap;

    bool Open()
    {
        FontFile primary;
        FontFile fallback;
        return FindFontFiles("Arial", 700, false, &primary, &fallback) &&
               rasterizer.Open(primary, fallback, kCellHeight);
    }
    void DrawFrame()
    {
        int y = 10;
        for (const char* line : kHudLines) {
            const size_t bytes = std::strlen(line);
            decoder.Decode(line, bytes, &text);
            const RECT rect{1, y, LONG(bytes) * kCellHeight, y + kCellHeight};
            rasterizer.Rasterize(text.data(), text.size(), 1, y, &rect, &bitmap);
            benchmark::DoNotOptimize(bitmap.pixels.data());
            y += 20;
        }
    }
};

void BM_HudFrameWarm(benchmark::State& state)
{
    HudText hud;
    if (!hud.Open()) {
        state.SkipWithError("no font");
        return;
    }
    hud.DrawFrame();
    for (auto _ : state)
        hud.DrawFrame();
    state.counters["glyphs_rendered"] = double(hud.rasterizer.RenderedGlyphCount());
}
BENCHMARK(BM_HudFrameWarm);

void BM_HudFrameCold(benchmark::State& state)
{
    for (auto _ : state) {
        HudText hud;
        if (!hud.Open()) {
            state.SkipWithError("no font");
            return;
        }
        hud.DrawFrame();
    }
}
BENCHMARK(BM_HudFrameCold)->Unit(benchmark::kMillisecond);

}  // namespace
