// ID3DXFont on FreeType: D3DXCreateFontA finds the face and a Hangul fallback with
// fontconfig; DrawTextA decodes the CP949 text, renders the line into a coverage bitmap
// (text_rasterizer) and blends it in the text colour through the driver's overlay call.
// Supported formats: DT_TOP | DT_LEFT (one line from the rectangle's top-left, clipped to
// it) and DT_NOCLIP; other alignment flags are drawn as DT_TOP | DT_LEFT.
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/text_rasterizer.h"

namespace {

class Font final : public ID3DXFont {
public:
    explicit Font(IDirect3DDevice9* device_) : device(device_) { device->AddRef(); }

    ULONG AddRef() override { return ++references; }
    ULONG Release() override {
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }

    bool Open(INT height, UINT weight, BOOL italic, LPCSTR faceName) {
        FontFile primary;
        FontFile fallback;
        return decoder.IsOpen() && FindFontFiles(faceName, int(weight), italic != FALSE, &primary, &fallback) &&
               rasterizer.Open(primary, fallback, height);
    }

    INT DrawTextA(LPD3DXSPRITE, LPCSTR pString, INT Count, LPRECT pRect, DWORD Format, D3DCOLOR Color) override {
        if (!pString || !pRect) return 0;
        // Count -1 (any negative) runs to the zero byte; a count never reads past one.
        const size_t length = Count < 0 ? std::strlen(pString) : strnlen(pString, size_t(Count));
        if (length == 0) return 0;
        decoder.Decode(pString, length, &text);
        rasterizer.Rasterize(text.data(), text.size(), pRect->left, pRect->top,
                             (Format & DT_NOCLIP) ? nullptr : pRect, &coverage);
        if (!coverage.pixels.empty())
            DrawOverlayBitmap(device, coverage.x, coverage.y, coverage.width, coverage.height,
                              coverage.pixels.data(), coverage.width, Color);
        return rasterizer.LineHeight();
    }

private:
    ~Font() override { device->Release(); }

    ULONG references = 1;
    IDirect3DDevice9* device;  // one reference, released with the font
    Cp949Decoder decoder;
    TextRasterizer rasterizer;
    // Kept between draws so that drawing a line allocates nothing once they have grown.
    std::vector<char32_t> text;
    CoverageBitmap coverage;
};

}  // namespace

HRESULT D3DXCreateFontA(LPDIRECT3DDEVICE9 pDevice, INT Height, UINT, UINT Weight, UINT, BOOL Italic, DWORD, DWORD,
                        DWORD, DWORD, LPCSTR pFaceName, LPD3DXFONT* ppFont) {
    if (!ppFont) return D3DERR_INVALIDCALL;
    *ppFont = nullptr;
    if (!pDevice || Height == 0) return D3DERR_INVALIDCALL;
    Font* font = new (std::nothrow) Font(pDevice);
    if (!font) return E_OUTOFMEMORY;
    if (!font->Open(Height, Weight, Italic, pFaceName)) {
        font->Release();
        return E_FAIL;
    }
    *ppFont = font;
    return D3D_OK;
}
