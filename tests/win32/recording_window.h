// A window class whose procedure records every message it receives, for the tests of the
// window calls and the message loop.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/win32_platform.h"

struct ReceivedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<ReceivedMessage> received;
// When set, answers a message in place of DefWindowProcA (and its answer is returned).
inline LRESULT (*replyOverride)(HWND, UINT, WPARAM, LPARAM, bool* handled) = nullptr;

inline LRESULT CALLBACK RecordingWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    received.push_back({hwnd, message, wParam, lParam});
    if (replyOverride) {
        bool handled = false;
        LRESULT result = replyOverride(hwnd, message, wParam, lParam, &handled);
        if (handled) return result;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

inline const char* RecordingClassName()
{
    static const char* name = [] {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = RecordingWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "RecordingWindow";
        RegisterClassA(&windowClass);
        return "RecordingWindow";
    }();
    return name;
}

// The messages received so far, by identifier only.
inline std::vector<UINT> ReceivedIds()
{
    std::vector<UINT> ids;
    for (const ReceivedMessage& m : received)
        ids.push_back(m.message);
    return ids;
}

// Takes everything out of the queue (WM_QUIT included) without dispatching it.
inline void DrainQueue()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// Starts each test with an empty record and queue; destroys the windows a test made.
class RecordingWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordingClassName();
        DrainQueue();
        received.clear();
        replyOverride = nullptr;
    }
    void TearDown() override
    {
        replyOverride = nullptr;
        for (HWND hwnd : windows)
            DestroyWindow(hwnd);
        DrainQueue();
        received.clear();
    }
    HWND Create(DWORD style, int width, int height)
    {
        HWND hwnd = CreateWindowExA(0, RecordingClassName(), "Test window", style, CW_USEDEFAULT, CW_USEDEFAULT, width,
                                    height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        windows.push_back(hwnd);
        return hwnd;
    }
    std::vector<HWND> windows;
};
