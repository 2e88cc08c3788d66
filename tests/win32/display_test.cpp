// With a display (an X server such as Xvfb): the main window appears with its title, client
// size and icon, and input typed into it by xdotool arrives as window messages. Skipped
// without a display or without the X tools (xwininfo, xprop, xdotool).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <SDL.h>

#include "recording_window.h"

namespace {

const char title[] = "[Quindle] GlimvarToon for HLSL";

std::string Output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    pclose(pipe);
    return text;
}

// The number after "label" in text, or -1.
long long NumberAfter(const std::string& text, const std::string& label)
{
    size_t at = text.find(label);
    if (at == std::string::npos) return -1;
    return std::strtoll(text.c_str() + at + label.size(), nullptr, 0);
}

// Takes and dispatches messages until done says so, for up to 30 seconds: a busy machine
// maps windows and delivers events late.
template <typename Done>
void PumpUntil(Done done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    MSG msg;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

using Display = RecordingWindowTest;

TEST_F(Display, main_window_appears_and_receives_keys_and_mouse)
{
    if (!Win32HasDisplay()) GTEST_SKIP() << "no display";
    if (std::system("command -v xdotool xwininfo xprop >/dev/null 2>&1") != 0) GTEST_SKIP() << "no X tools";

    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = RecordingWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = LoadIconA(windowClass.hInstance, MAKEINTRESOURCEA(101));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    windowClass.lpszClassName = title;
    RegisterClassA(&windowClass);
    HWND hwnd =
        CreateWindowExA(0, title, title, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, CW_USEDEFAULT,
                        CW_USEDEFAULT, 800, 600, nullptr, nullptr, windowClass.hInstance, nullptr);
    windows.push_back(hwnd);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_NE(Win32SdlWindow(hwnd), nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(Win32SdlWindow(hwnd)) & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN), 0u)
        << "hidden until shown; no sizing border, so not resizable";
    // Titles: the system's CP949 text and wide text (a UTF-8 file name widened) alike.
    SetWindowTextA(hwnd, "[\xB1\xA4\xBF\xF8]");
    EXPECT_STREQ(SDL_GetWindowTitle(Win32SdlWindow(hwnd)), "[\xEA\xB4\x91\xEC\x9B\x90]");
    WCHAR wide[32] = {};
    ASSERT_GT(MultiByteToWideChar(CP_UTF8, 0, "\xEB\xAA\xA8\xEB\x8D\xB8.smd", -1, wide, 32), 0);
    SetWindowTextW(hwnd, wide);
    EXPECT_STREQ(SDL_GetWindowTitle(Win32SdlWindow(hwnd)), "\xEB\xAA\xA8\xEB\x8D\xB8.smd");
    SetWindowTextA(hwnd, title);
    ShowWindow(hwnd, SW_SHOWDEFAULT);

    std::string info;
    PumpUntil([&] {
        info = Output(std::string("xwininfo -name '") + title + "' 2>/dev/null");
        return info.find("IsViewable") != std::string::npos;
    });
    ASSERT_NE(info.find("IsViewable"), std::string::npos) << info;
    EXPECT_EQ(NumberAfter(info, "Width: "), 800);
    EXPECT_EQ(NumberAfter(info, "Height: "), 600);
    std::string id = std::to_string(NumberAfter(info, "Window id: "));
    std::string icon = Output("xprop -id " + id + " _NET_WM_ICON");
    EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon;

    received.clear();
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id + " key w space KP_Left Escape" + " mousemove --window " +
                           id + " --sync 100 50")
                              .c_str()),
              0);
    ASSERT_EQ(std::system("xdotool click 3"), 0);
    std::vector<WPARAM> keys;
    bool clicked = false;
    PumpUntil([&] {
        keys.clear();
        clicked = false;
        for (const ReceivedMessage& m : received) {
            if (m.message == WM_KEYDOWN) keys.push_back(m.wParam);
            if (m.message == WM_RBUTTONUP) clicked = true;
        }
        return keys.size() >= 4 && clicked;
    });
    // Num Lock is off: the keypad's 4 still arrives as VK_NUMPAD4.
    EXPECT_EQ(keys, (std::vector<WPARAM>{'W', VK_SPACE, VK_NUMPAD4, VK_ESCAPE}));
    bool moved = false, pressed = false;
    for (const ReceivedMessage& m : received) {
        if (m.message == WM_MOUSEMOVE && m.lParam == MAKELPARAM(100, 50)) moved = true;
        if (m.message == WM_RBUTTONDOWN && m.lParam == MAKELPARAM(100, 50) && m.wParam == MK_RBUTTON) pressed = true;
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(clicked);
}

}  // namespace
