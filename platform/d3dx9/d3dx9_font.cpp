// ID3DXFont on FreeType: D3DXCreateFontA finds the face and a Hangul fallback with
// fontconfig; DrawTextA decodes the CP949 text (DrawTextW takes code points as they are),
// renders the line into a coverage bitmap (text_rasterizer) and blends it in the text colour
// through the driver's overlay call.
// Supported formats: DT_TOP | DT_LEFT (one line from the rectangle's top-left, clipped to
// it), DT_NOCLIP, and DT_CALCRECT (the line measured, not drawn); other alignment flags are
// drawn as DT_TOP | DT_LEFT.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3d9/live_objects.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/text_rasterizer.h"

namespace {

// What a font holds besides its device, freed when the last reference goes.
struct FontState {
    Cp949Decoder decoder;
    TextRasterizer rasterizer;
    // Kept between draws so that drawing a line allocates nothing once they have grown.
    std::vector<char32_t> text;
    CoverageBitmap coverage;
};

class Font final : public RefCounted<ID3DXFont> {
public:
    explicit Font(IDirect3DDevice9* device_)
        : RefCounted("ID3DXFont"), device(device_), state(std::make_unique<FontState>())
    {
        device->AddRef();
    }

    bool Open(INT height, UINT weight, BOOL italic, LPCSTR faceName)
    {
        FontFile primary;
        FontFile fallback;
        return state->decoder.IsOpen() && FindFontFiles(faceName, int(weight), italic != FALSE, &primary, &fallback) &&
               state->rasterizer.Open(primary, fallback, height);
    }

    INT DrawTextA(LPD3DXSPRITE, LPCSTR pString, INT Count, LPRECT pRect, DWORD Format, D3DCOLOR Color) override
    {
        if (!state || !pString || !pRect) return 0;
        // Count -1 (any negative) runs to the zero byte; a count never reads past one.
        const size_t length = Count < 0 ? std::strlen(pString) : strnlen(pString, size_t(Count));
        if (length == 0) return 0;
        state->decoder.Decode(pString, length, &state->text);
        return DrawCodePoints(pRect, Format, Color);
    }

    INT DrawTextW(LPD3DXSPRITE, LPCWSTR pString, INT Count, LPRECT pRect, DWORD Format, D3DCOLOR Color) override
    {
        if (!state || !pString || !pRect) return 0;
        // As DrawTextA: a count never reads past the terminating zero.
        size_t length = 0;
        while ((Count < 0 || length < size_t(Count)) && pString[length] != 0) {
            ++length;
        }
        if (length == 0) return 0;
        state->text.resize(length);
        for (size_t i = 0; i < length; ++i) {
            const char32_t c = static_cast<char32_t>(pString[i]);
            state->text[i] = (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? kReplacementCharacter : c;
        }
        return DrawCodePoints(pRect, Format, Color);
    }

private:
    // Draws (or with DT_CALCRECT measures) the code points in state->text.
    INT DrawCodePoints(LPRECT pRect, DWORD Format, D3DCOLOR Color)
    {
        if (Format & DT_CALCRECT) {
            // The rectangle grows or shrinks to bound the line; nothing is drawn.
            pRect->right = pRect->left + state->rasterizer.LineWidth(state->text.data(), state->text.size());
            pRect->bottom = pRect->top + state->rasterizer.LineHeight();
            return state->rasterizer.LineHeight();
        }
        CoverageBitmap& coverage = state->coverage;
        state->rasterizer.Rasterize(state->text.data(), state->text.size(), pRect->left, pRect->top,
                                    (Format & DT_NOCLIP) ? nullptr : pRect, &coverage);
        if (!coverage.pixels.empty())
            DrawOverlayBitmap(device, coverage.x, coverage.y, coverage.width, coverage.height, coverage.pixels.data(),
                              coverage.width, Color);
        return state->rasterizer.LineHeight();
    }

    void Destroy() override
    {
        state.reset();
        device->Release();
        device = nullptr;
    }

    IDirect3DDevice9* device;          // one reference, given back by Destroy
    std::unique_ptr<FontState> state;  // null once destroyed
};

}  // namespace

HRESULT D3DXCreateFontA(LPDIRECT3DDEVICE9 pDevice, INT Height, UINT, UINT Weight, UINT, BOOL Italic, DWORD, DWORD,
                        DWORD, DWORD, LPCSTR pFaceName, LPD3DXFONT* ppFont)
{
    if (!ppFont) return D3DERR_INVALIDCALL;
    *ppFont = nullptr;
    if (!pDevice || Height == 0) return D3DERR_INVALIDCALL;
    Font* font = new Font(pDevice);
    if (!font->Open(Height, Weight, Italic, pFaceName)) {
        font->Release();
        return E_FAIL;
    }
    *ppFont = font;
    return D3D_OK;
}
