// The message queue: posting, peeking, taking, dispatching, quitting and waiting.
#include "recording_window.h"

namespace {

using MessageLoop = RecordingWindowTest;

// Caption and system menu only, with no menu bar, so creation and sizing send nothing beyond what
// the record checks.
const DWORD style = WS_CAPTION | WS_SYSMENU;

TEST_F(MessageLoop, posted_messages_come_out_in_order_and_reach_the_procedure)
{
    HWND hwnd = Create(style, 320, 200);
    // Create sends WM_NCCREATE, WM_CREATE and WM_SIZE straight to the procedure, so the record is
    // cleared to hold only what the two posts dispatch.
    received.clear();
    ASSERT_TRUE(PostMessageA(hwnd, WM_KEYDOWN, 'W', 1));
    ASSERT_TRUE(PostMessageA(hwnd, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(5, 7)));

    MSG msg = {};
    // A look without removal returns the head of the queue, the first post; the repeat shows the
    // message is still there.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_KEYDOWN);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "PM_NOREMOVE leaves it queued";
    EXPECT_EQ(msg.message, (UINT)WM_KEYDOWN);

    ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, (WPARAM)'W');
    // The test expects TranslateMessage to report no translation for this key-down; dispatch still
    // delivers it unchanged.
    EXPECT_FALSE(TranslateMessage(&msg));
    DispatchMessageA(&msg);
    ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
    DispatchMessageA(&msg);
    // DispatchMessageA calls the procedure before returning, so each dispatch adds exactly one
    // record, in queue order.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, (UINT)WM_KEYDOWN);
    EXPECT_EQ(received[1].message, (UINT)WM_MOUSEMOVE);
    EXPECT_EQ(received[1].lParam, MAKELPARAM(5, 7));
    // Both posts were taken, so the queue is empty and the look fails.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// GetKeyState follows the key messages as they are taken from the queue, not as posted.
TEST_F(MessageLoop, key_state_follows_the_key_messages_taken)
{
    HWND hwnd = Create(style, 320, 200);
    MSG msg = {};
    // Empties the queue so no leftover key message can change the key state when it is taken.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // The low bit of GetKeyState is the toggle; recording it first keeps the test independent of
    // Shift's earlier history.
    const SHORT toggledBefore = GetKeyState(VK_SHIFT) & 1;
    ASSERT_TRUE(PostMessageA(hwnd, WM_KEYDOWN, VK_SHIFT, 1));
    // A non-negative value means the high bit is clear, so the key still reads as up after the
    // post.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "a posted message counts once it is taken";
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // Looking without removal does not count as taking, so the key stays up.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // A negative value means the high bit is set, so Shift is down, and this first press flips the
    // toggle bit.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_NE(GetKeyState(VK_SHIFT) & 1, toggledBefore);

    // Auto-repeat keeps it down and toggles nothing; the release lets it up.
    ASSERT_TRUE(PostMessageA(hwnd, WM_KEYDOWN, VK_SHIFT, 1 | (1 << 30)));
    // Bit 30 of lParam marks the key as already down, so this key-down is an auto-repeat.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_NE(GetKeyState(VK_SHIFT) & 1, toggledBefore);
    // The lParam sets bit 31 (release) and bit 30 (was down) with a repeat count of 1, the form of
    // a key release.
    ASSERT_TRUE(PostMessageA(hwnd, WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC0000001u)));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_TAB), 0) << "other keys are untouched";
}

// The quit code 7 posted between two key messages must come out last and unchanged.
TEST_F(MessageLoop, quit_comes_after_the_messages_posted_before_it_with_its_code)
{
    HWND hwnd = Create(style, 320, 200);
    PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
    PostQuitMessage(7);
    PostMessageA(hwnd, WM_KEYUP, VK_ESCAPE, 1);

    MSG msg = {};
    // GetMessageA returns TRUE for every message other than WM_QUIT.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, (UINT)WM_KEYDOWN);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, (UINT)WM_KEYUP) << "WM_QUIT waits until the queue is otherwise empty";
    // On WM_QUIT GetMessageA returns 0, and wParam carries the code given to PostQuitMessage.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, (WPARAM)7);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "taken once";
}

TEST_F(MessageLoop, quit_ignores_the_filter_and_destroy_posts_it_through_the_procedure)
{
    HWND hwnd = Create(style, 320, 200);
    // Only WM_DESTROY is marked handled, where the quit is posted; DefWindowProcA answers the
    // rest, and its WM_CLOSE handling destroys the window.
    replyOverride = [](HWND, UINT message, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (message == WM_DESTROY) PostQuitMessage(0);
        *handled = message == WM_DESTROY;
        return 0;
    };
    PostMessageA(hwnd, WM_CLOSE, 0, 0);

    // The viewer's loop: look, take, dispatch, until WM_QUIT.
    MSG msg = {};
    int dispatched = 0;
    // Looking first ends the loop on an empty queue instead of waiting; the break on 0 leaves
    // WM_QUIT in msg without dispatching it.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (GetMessageA(&msg, nullptr, 0, 0) == 0) break;
        DispatchMessageA(&msg);
        ++dispatched;
    }
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, (WPARAM)0);
    // Only WM_CLOSE was taken from the queue; WM_DESTROY and WM_NCDESTROY were sent from inside
    // its dispatch.
    EXPECT_EQ(dispatched, 1);
    // The record was not cleared after Create, so the three creation messages come first.
    EXPECT_EQ(ReceivedIds(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));

    PostQuitMessage(3);
    // The range WM_KEYDOWN to WM_KEYUP leaves out WM_QUIT's number, yet the pending quit is still
    // returned.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
}

TEST_F(MessageLoop, filters_select_by_window_and_message_range)
{
    HWND first = Create(style, 320, 200);
    HWND second = Create(style, 320, 200);
    PostMessageA(first, WM_KEYDOWN, 'A', 1);
    PostMessageA(second, WM_MOUSEMOVE, 0, 0);
    // A null window makes this a message for the thread, addressed to no window.
    PostMessageA(nullptr, WM_COMMAND, 1, 0);

    MSG msg = {};
    // The window filter passes over the first window's message ahead of it in the queue.
    ASSERT_TRUE(PeekMessageA(&msg, second, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_MOUSEMOVE);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(DispatchMessageA(&msg), 0) << "a message without a window goes nowhere";
    // Only the first window's WM_KEYDOWN remains, and it lies below WM_MOUSEMOVE, outside this
    // range.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MBUTTONUP, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, first, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, (WPARAM)'A');
}

TEST_F(MessageLoop, bad_arguments_give_minus_one_or_false)
{
    HWND hwnd = Create(style, 320, 200);
    // From here hwnd is a destroyed handle, and each call on it must fail without reaching the
    // procedure.
    DestroyWindow(hwnd);
    MSG msg = {};
    // A dead window filter or a null MSG makes GetMessageA return -1 instead of blocking.
    EXPECT_EQ(GetMessageA(&msg, hwnd, 0, 0), -1);
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
    msg.hwnd = hwnd;
    EXPECT_EQ(DispatchMessageA(&msg), 0);
}

// Without a display nothing can arrive while the only thread waits: a wait ends at once,
// with the post made since the last look at the queue or with failure, and a GetMessageA
// whose filter leaves the queued messages returns -1 instead of waiting for good.
TEST_F(MessageLoop, waits_without_a_display_end_at_once)
{
    // With a display open, a wait can block for real events, so the expectations below would not
    // hold.
    if (Win32HasDisplay()) {
        GTEST_SKIP() << "a display is open: waits block for its events";
    }
    HWND hwnd = Create(style, 320, 200);
    MSG msg = {};
    // This look counts as the last look at the queue, and nothing is queued for the window.
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_NOREMOVE));
    // Nothing has been posted since that look, so WaitMessage fails at once instead of blocking.
    EXPECT_FALSE(WaitMessage()) << "nothing posted since the last look";

    PostMessageA(hwnd, WM_KEYDOWN, 'S', 1);
    EXPECT_TRUE(WaitMessage()) << "a post since the last look";
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, (WPARAM)'S');

    PostMessageA(hwnd, WM_MOUSEMOVE, 0, 0);
    // The filter asks only for WM_KEYDOWN while the queue holds only WM_MOUSEMOVE, so GetMessageA
    // gives -1 rather than waiting forever.
    EXPECT_EQ(GetMessageA(&msg, hwnd, WM_KEYDOWN, WM_KEYDOWN), -1);
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_MOUSEMOVE) << "the message the filter left stays queued";
}

}  // namespace
