// Window creation, sizing, showing and destruction: the messages the procedure receives
// synchronously, and the state the window reports.
#include <string>

#include "recording_window.h"

namespace {

// No extended style and no menu, which the sizing test relies on when it passes GetMenu and
// GWL_EXSTYLE to AdjustWindowRectEx.
const DWORD mainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

using WindowCalls = RecordingWindowTest;

// What WM_CREATE pointed at, copied while the pointer was valid.
CREATESTRUCTA seenCreate;
// lpszName points into memory that is valid only during WM_CREATE, so the text is copied into a
// string.
std::string seenName;

// Handles only WM_CREATE, returning 0 so creation goes on; every other message falls through to
// DefWindowProcA.
LRESULT KeepCreateStruct(HWND, UINT message, WPARAM, LPARAM lParam, bool* handled)
{
    if (message == WM_CREATE) {
        seenCreate = *(const CREATESTRUCTA*)lParam;
        seenName = seenCreate.lpszName;
        *handled = true;
    }
    return 0;
}

TEST_F(WindowCalls, creation_sends_nccreate_create_and_size_before_returning)
{
    replyOverride = KeepCreateStruct;
    HWND hwnd = Create(mainWindowStyle, 800, 600);
    ASSERT_NE(hwnd, nullptr);
    // All three messages are sent, and recorded, before CreateWindowExA returns.
    EXPECT_EQ(ReceivedIds(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE}));
    for (const ReceivedMessage& m : received)
        EXPECT_EQ(m.hwnd, hwnd);
    EXPECT_EQ(seenCreate.cx, 800);
    EXPECT_EQ(seenCreate.cy, 600);
    EXPECT_EQ(seenCreate.style, (LONG)mainWindowStyle);
    EXPECT_EQ(seenName, "Test window");
    // WM_SIZE packs the client width in the low word of lParam and the height in the high word.
    EXPECT_EQ(received[2].wParam, (WPARAM)SIZE_RESTORED);
    EXPECT_EQ(LOWORD(received[2].lParam), 800);
    EXPECT_EQ(HIWORD(received[2].lParam), 600);

    // Created hidden, with the style it was given and the size as its client area.
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE), (LONG)mainWindowStyle);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_EXSTYLE), 0);
    EXPECT_EQ(GetMenu(hwnd), nullptr);
    RECT client = {};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    // The client area equals the requested 800 by 600, so the frame is not taken out of it.
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_NOREMOVE)) << "everything was sent, nothing queued";
}

TEST_F(WindowCalls, creation_fails_for_unknown_class_and_when_the_procedure_refuses)
{
    // An unknown class fails before any procedure exists, so nothing is recorded.
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(received.empty());

    // Returning -1 from WM_CREATE refuses creation, and CreateWindowExA returns null.
    replyOverride = [](HWND, UINT message, WPARAM, LPARAM, bool* handled) -> LRESULT {
        *handled = message == WM_CREATE;
        return -1;
    };
    EXPECT_EQ(Create(mainWindowStyle, 100, 100), nullptr);
    // The refused window is destroyed like any other.
    EXPECT_EQ(ReceivedIds(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowCalls, class_registration_needs_a_procedure_and_a_new_name)
{
    WNDCLASSA windowClass = {};
    windowClass.lpszClassName = "ClassWithoutProcedure";
    // A class without a procedure is refused, as is a null class.
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    EXPECT_EQ(RegisterClassA(nullptr), 0);
    windowClass.lpfnWndProc = RecordingWindowProc;
    windowClass.lpszClassName = "recordingwindow";  // class names ignore case
    // The lower-case name matches the class already registered by RecordingClassName, so this
    // fails as a duplicate.
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    windowClass.lpszClassName = "AnotherRecordingWindow";
    EXPECT_NE(RegisterClassA(&windowClass), 0);
}

TEST_F(WindowCalls, set_window_pos_sends_size_only_when_the_size_changes)
{
    HWND hwnd = Create(mainWindowStyle, 800, 600);
    received.clear();

    // The same size, as the viewer's own resize does: nothing to report.
    RECT rect = {0, 0, 800, 600};
    // AdjustWindowRectEx leaves 800 by 600 unchanged, so the window size passed to SetWindowPos is
    // the client size.
    ASSERT_TRUE(AdjustWindowRectEx(&rect, GetWindowLongA(hwnd, GWL_STYLE), GetMenu(hwnd) != nullptr,
                                   GetWindowLongA(hwnd, GWL_EXSTYLE)));
    EXPECT_EQ(rect.right - rect.left, 800) << "the frame is outside the client area";
    EXPECT_EQ(rect.bottom - rect.top, 600);
    // The size already matches, so no WM_SIZE is sent.
    EXPECT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOMOVE));
    EXPECT_TRUE(received.empty());

    // 40000 is above 32767 but fits an unsigned 16-bit word, so HIWORD reads back 40000 and not a
    // negative height.
    EXPECT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 1024, 40000, SWP_NOZORDER | SWP_NOMOVE));
    ASSERT_EQ(ReceivedIds(), (std::vector<UINT>{WM_SIZE}));
    EXPECT_EQ(LOWORD(received[0].lParam), 1024);
    EXPECT_EQ(HIWORD(received[0].lParam), 40000) << "the size is unsigned";
    RECT client = {};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 1024);

    received.clear();
    // SWP_NOSIZE makes the 5 by 5 be ignored, so nothing is sent.
    EXPECT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 5, 5, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(received.empty());
}

TEST_F(WindowCalls, first_show_sends_showwindow_activate_and_size)
{
    HWND hwnd = Create(mainWindowStyle, 800, 600);
    received.clear();

    // ShowWindow returns the earlier visibility: FALSE, since the window was created hidden.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWDEFAULT)) << "it was hidden";
    // The first show sends these three in order; WM_SIZE repeats the unchanged 800 by 600 client
    // size.
    ASSERT_EQ(ReceivedIds(), (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SIZE}));
    EXPECT_EQ(received[0].wParam, (WPARAM)TRUE);
    EXPECT_EQ(received[1].wParam, (WPARAM)WA_ACTIVE);
    EXPECT_EQ(received[2].lParam, MAKELPARAM(800, 600));
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);

    received.clear();
    // Showing an already visible window returns TRUE and sends nothing.
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW)) << "it was visible";
    EXPECT_TRUE(received.empty());
}

TEST_F(WindowCalls, close_through_def_window_proc_destroys_the_window)
{
    HWND hwnd = Create(mainWindowStyle, 800, 600);
    // Queues a message for the window, which its destruction must remove.
    PostMessageA(hwnd, WM_KEYDOWN, VK_SPACE, 1);
    received.clear();

    // DefWindowProcA answers WM_CLOSE by destroying the window, so the destroy messages follow
    // inside the same send.
    EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(ReceivedIds(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));

    // The handle is dead: calls on it fail, and what was queued for it is gone.
    EXPECT_FALSE(DestroyWindow(hwnd));
    // GetWindowLongA gives 0 for a dead handle.
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE), 0);
    EXPECT_FALSE(PostMessageA(hwnd, WM_COMMAND, 0, 0));
    MSG msg;
    // The WM_KEYDOWN queued earlier for the window went with it, leaving the queue empty.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // The dead handle maps to no window any more.
    EXPECT_EQ(Win32SdlWindow(hwnd), nullptr);
}

TEST_F(WindowCalls, destroying_from_inside_create_leaves_no_window)
{
    // handled stays false, so DefWindowProcA still answers WM_CREATE; destroying the window inside
    // WM_CREATE makes CreateWindowExA return null.
    replyOverride = [](HWND hwnd, UINT message, WPARAM, LPARAM, bool*) -> LRESULT {
        if (message == WM_CREATE) DestroyWindow(hwnd);
        return 0;
    };
    EXPECT_EQ(Create(mainWindowStyle, 100, 100), nullptr);
    EXPECT_EQ(ReceivedIds(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

}  // namespace
