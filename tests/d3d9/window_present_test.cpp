// With a display (an X server such as Xvfb): a device on a real window presents its back
// buffer into the window the right way up. Skipped without a display.
#include <epoxy/gl.h>

#include "platform/win32/win32_platform.h"
#include "tests/d3d9/device_fixture.h"

namespace {

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(WindowPresentTest, present_shows_row_zero_of_the_back_buffer_at_the_top_of_the_window)
{
    if (!Win32HasDisplay()) {
        GTEST_SKIP() << "no display";
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "DriverPresentWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "DriverPresentWindow", "present", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(Win32SdlWindow(window), nullptr);
    ShowWindow(window, SW_SHOW);

    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS parameters = HeadlessPresentParameters(0, 0);  // the client size
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(
        direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
        D3D_OK);
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(parameters.BackBufferWidth, static_cast<UINT>(client.right));
    EXPECT_EQ(parameters.BackBufferHeight, static_cast<UINT>(client.bottom));

    // Top half red, bottom half blue.
    const LONG width = static_cast<LONG>(parameters.BackBufferWidth);
    const LONG height = static_cast<LONG>(parameters.BackBufferHeight);
    const D3DRECT top = {0, 0, width, height / 2};
    const D3DRECT bottom = {0, height / 2, width, height};
    device->Clear(1, &top, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
    device->Clear(1, &bottom, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // The window's framebuffer keeps GL's rows: row 0 is its bottom. Mesa's software
    // rasteriser keeps the window's back buffer across the swap, so it shows what was sent.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    uint8_t bottomPixel[4] = {};
    uint8_t topPixel[4] = {};
    glReadPixels(width / 2, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottomPixel);
    glReadPixels(width / 2, height - 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, topPixel);
    EXPECT_EQ(topPixel[0], 255);
    EXPECT_EQ(topPixel[2], 0);
    EXPECT_EQ(bottomPixel[0], 0);
    EXPECT_EQ(bottomPixel[2], 255);

    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3d->Release(), 0u);
    DestroyWindow(window);
}
