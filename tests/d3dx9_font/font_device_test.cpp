// ID3DXFont on a real HAL device (EGL surfaceless without a display): text drawn through
// DrawTextA and read back from the presented frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3d9/d3d9_headless.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 80;
// Red is 0 and green equals blue, so the pixel checks below hold even for blended edge pixels
// drawn over black.
constexpr D3DCOLOR kCyan = D3DCOLOR_ARGB(255, 0, 255, 255);
// "[광원]X:500.000000" in CP949.
const char kLightLine[] = "[\xb1\xa4\xbf\xf8]X:500.000000";

// The rgba bytes are row-major with 4 bytes per pixel, so At(x, y) starts at (y * width + x) * 4.
// Lit ignores alpha, so the black clear colour reads as unlit.
struct Frame {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    bool Lit(int x, int y) const { return At(x, y)[0] + At(x, y)[1] + At(x, y)[2] > 0; }
};

// AddRef followed by Release leaves the count as it was and returns the current value.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

class FontOnDevice : public ::testing::Test {
protected:
    // The live-object count is taken before anything is created, so that TearDown can show any
    // object the font or device leaves behind.
    void SetUp() override
    {
        liveAtStart = GetLiveObjectReport().liveObjects;
        ASSERT_EQ(CreateHeadlessDevice(D3DDEVTYPE_HAL, kWidth, kHeight, &direct3d, &device), D3D_OK);
        ASSERT_EQ(D3DXCreateFontA(device, 20, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial", &font),
                  D3D_OK);
    }
    void TearDown() override
    {
        // Objects are released in reverse order of creation before the live count is compared with
        // the one taken at the start.
        if (font) font->Release();
        if (device) device->Release();
        if (direct3d) direct3d->Release();
        EXPECT_EQ(GetLiveObjectReport().liveObjects, liveAtStart) << "objects left alive";
        EXPECT_EQ(GetLiveObjectReport().overReleases, 0);
    }

    // Clears to black, draws one line, presents and reads the frame back.
    Frame DrawLine(const char* text, RECT rect, DWORD format, INT* height = nullptr)
    {
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
        // A null sprite and a count of -1 draw the whole zero-terminated string; the returned
        // height is handed out only when asked for.
        const INT drawn = font->DrawTextA(nullptr, text, -1, &rect, format, kCyan);
        if (height) *height = drawn;
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        Frame frame;
        EXPECT_TRUE(ReadPresentedFrame(device, &frame.rgba, &frame.width, &frame.height));
        return frame;
    }

    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXFont* font = nullptr;
    int liveAtStart = 0;
};

TEST_F(FontOnDevice, a_cp949_line_lights_pixels_in_its_colour_only_inside_the_rectangle)
{
    // The rectangle is narrower than the line, so the clip shows at the right edge too.
    const RECT rect{10, 20, 120, 40};
    INT height = 0;
    const Frame frame = DrawLine(kLightLine, rect, DT_TOP | DT_LEFT, &height);
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    EXPECT_EQ(height, 20);

    int inside = 0;
    int outside = 0;
    int hangul = 0;  // the two syllables follow the opening bracket
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!frame.Lit(x, y)) continue;
            const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            (in ? inside : outside) += 1;
            // Columns 18 to 49 are where the test expects the two double-byte characters after the
            // bracket.
            if (in && x >= 18 && x < 50) ++hangul;
            EXPECT_EQ(frame.At(x, y)[0], 0) << "red at " << x << "," << y;
            EXPECT_EQ(frame.At(x, y)[1], frame.At(x, y)[2]) << "green and blue differ at " << x << "," << y;
        }
    }
    EXPECT_GT(inside, 200);
    EXPECT_GT(hangul, 50);
    EXPECT_EQ(outside, 0);
    // The clipped line reaches the right edge of the rectangle.
    bool litAtRightEdge = false;
    for (int y = rect.top; y < rect.bottom; ++y)
        litAtRightEdge |= frame.Lit(rect.right - 4, y) || frame.Lit(rect.right - 1, y);
    EXPECT_TRUE(litAtRightEdge);
}

TEST_F(FontOnDevice, noclip_draws_past_the_rectangle)
{
    // The rectangle is only 20 by 10 pixels, so with DT_NOCLIP most of the line must land outside
    // it.
    const RECT rect{10, 20, 30, 30};
    const Frame frame = DrawLine(kLightLine, rect, DT_NOCLIP);
    int outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (frame.Lit(x, y) && !(x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)) ++outside;
    EXPECT_GT(outside, 200);
}

TEST_F(FontOnDevice, calcrect_measures_the_line_that_noclip_draws_and_draws_nothing)
{
    // The measuring rectangle starts at 1 by 1; DT_CALCRECT keeps left and top and sets bottom to
    // top plus line height (20 + 20 = 40), and right to the end of the text.
    RECT measured{10, 20, 11, 21};
    INT height = 0;
    const Frame none = DrawLine(kLightLine, measured, DT_CALCRECT, &height);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_FALSE(none.Lit(x, y)) << x << "," << y;
    EXPECT_EQ(height, 20);
    font->DrawTextA(nullptr, kLightLine, -1, &measured, DT_CALCRECT, kCyan);
    EXPECT_EQ(measured.left, 10);
    EXPECT_EQ(measured.top, 20);
    EXPECT_EQ(measured.bottom, 40);
    EXPECT_GT(measured.right, 10 + 100);
    // The drawn line ends where the measure says (its last glyph's ink may stop a little short).
    const Frame frame = DrawLine(kLightLine, RECT{10, 20, 11, 21}, DT_NOCLIP);
    int rightmost = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (frame.Lit(x, y) && x > rightmost) rightmost = x;
    // The rightmost lit pixel must lie left of the measured right edge but no more than 8 pixels
    // short of it.
    EXPECT_LT(rightmost, measured.right);
    EXPECT_GT(rightmost, measured.right - 8);
    // A longer line measures wider.
    RECT longer{10, 20, 11, 21};
    font->DrawTextA(nullptr, "[\xb1\xa4\xbf\xf8]X:500.000000 and more", -1, &longer, DT_CALCRECT, kCyan);
    EXPECT_GT(longer.right, measured.right);
    // The same text as code points (DrawTextW) measures the same.
    RECT wide{10, 20, 11, 21};
    // Offset 6 skips the opening bracket, the four escaped bytes and the closing bracket, so the
    // remaining ASCII tail is widened byte by byte and joined to a prefix that has its own
    // brackets.
    const std::wstring wideLine =
        L"[\uAD11\uC6D0]" + std::wstring(kLightLine + 6, kLightLine + std::strlen(kLightLine));
    font->DrawTextW(nullptr, wideLine.c_str(), -1, &wide, DT_CALCRECT, kCyan);
    EXPECT_EQ(wide.right, measured.right);
}

TEST_F(FontOnDevice, draw_text_arguments_that_draw_nothing)
{
    RECT rect{0, 0, 100, 20};
    // A null text, a null rectangle, a count of 0 and an empty string each return 0. A count of
    // 1000 on "ab" stops at the zero and still returns the line height, 20.
    EXPECT_EQ(font->DrawTextA(nullptr, nullptr, -1, &rect, 0, kCyan), 0);
    EXPECT_EQ(font->DrawTextA(nullptr, "abc", -1, nullptr, 0, kCyan), 0);
    EXPECT_EQ(font->DrawTextA(nullptr, "abc", 0, &rect, 0, kCyan), 0);
    EXPECT_EQ(font->DrawTextA(nullptr, "", -1, &rect, 0, kCyan), 0);
    // A count beyond the terminating zero stops at it.
    EXPECT_EQ(font->DrawTextA(nullptr, "ab", 1000, &rect, 0, kCyan), 20);
    EXPECT_EQ(font->DrawTextW(nullptr, nullptr, -1, &rect, 0, kCyan), 0);
    EXPECT_EQ(font->DrawTextW(nullptr, L"", -1, &rect, 0, kCyan), 0);
    EXPECT_EQ(font->DrawTextW(nullptr, L"ab", 1000, &rect, 0, kCyan), 20);
}

TEST_F(FontOnDevice, the_font_holds_one_device_reference_until_released)
{
    // withFont already includes the fixture font's reference; the second font adds exactly one,
    // and Release returning 0 shows that the test held its only reference.
    const ULONG withFont = References(device);
    ID3DXFont* second = nullptr;
    ASSERT_EQ(D3DXCreateFontA(device, -16, 0, FW_NORMAL, 1, FALSE, HANGUL_CHARSET, 0, 0, 0, "Arial", &second), D3D_OK);
    EXPECT_EQ(References(device), withFont + 1);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(References(device), withFont);
}

TEST_F(FontOnDevice, creation_refuses_bad_arguments_and_leaves_no_font)
{
    // The output is first set to a non-null dummy so that the test can see failed creation write
    // null into it; a null device, a height of 0 and a null output pointer are each refused.
    ID3DXFont* other = reinterpret_cast<ID3DXFont*>(0x1);
    EXPECT_EQ(D3DXCreateFontA(nullptr, 20, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, 0, 0, 0, "Arial", &other),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(other, nullptr);
    other = reinterpret_cast<ID3DXFont*>(0x1);
    EXPECT_EQ(D3DXCreateFontA(device, 0, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, 0, 0, 0, "Arial", &other),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(D3DXCreateFontA(device, 20, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, 0, 0, 0, "Arial", nullptr),
              D3DERR_INVALIDCALL);
}

}  // namespace
