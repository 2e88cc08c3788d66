// SDL events to window messages: keys, mouse, size, activation, close and dropped files.
#include <gtest/gtest.h>

#include "platform/win32/event_translation.h"

namespace {

// Tests compare messages[i].hwnd against this value, so a wrong or missing window handle in a
// translated message shows up as a mismatch.
HWND const window = (HWND)0x1000;  // only carried into the messages

// Starts each test from a focused window that has already reported its client size. For example, a
// later SIZE_CHANGED of 800x600 on the default state gives no message, because that size is
// already the stored one.
WindowInputState ActiveWindow(int width = 800, int height = 600)
{
    WindowInputState state;
    state.hwnd = window;
    state.clientWidth = width;
    state.clientHeight = height;
    state.active = true;
    return state;
}

// TranslateSdlEvent appends zero or more MSGs for one event and may update *state. A fresh vector
// per call lets a test count exactly what one event produced, and the default context is a
// value-initialised EventContext.
std::vector<MSG> Translate(const SDL_Event& event, WindowInputState* state, EventContext context = {})
{
    std::vector<MSG> messages;
    TranslateSdlEvent(event, context, state, &messages);
    return messages;
}

// The pressed or released state follows the event type, as SDL sets it. Repeat and modifiers
// default to none, so a case only spells out what it tests.
SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint8 repeat = 0, Uint16 mod = KMOD_NONE)
{
    SDL_Event event = {};
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

// buttons is an SDL button mask such as SDL_BUTTON_RMASK, which the translation turns into MK_
// flags in wParam.
SDL_Event Motion(int x, int y, Uint32 buttons)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = buttons;
    return event;
}

// Only the button and its position are filled in; the click count and the pressed state stay zero.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y)
{
    SDL_Event event = {};
    event.type = type;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// For SIZE_CHANGED, data1 and data2 carry the new width and height; for the other kinds they stay
// zero.
SDL_Event WindowEvent(Uint8 kind, int data1 = 0, int data2 = 0)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// The cases pin down how the key is chosen. A symbol the layout gives is used when it has a
// virtual key: the French Q yields 'A', and the German '+' yields VK_OEM_PLUS. Otherwise the
// scancode's position decides: Cyrillic 0x0443 on E yields 'E', and a semicolon on the comma key
// yields VK_OEM_COMMA. Keypad digits always go by scancode, and right shift folds into VK_SHIFT.
TEST(KeyTranslation, keys_give_their_virtual_key_codes)
{
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        int virtualKey;
    };
    const Case cases[] = {
        {SDL_SCANCODE_W, SDLK_w, 'W'},
        {SDL_SCANCODE_A, SDLK_a, 0x41},
        {SDL_SCANCODE_Z, SDLK_z, 0x5A},
        {SDL_SCANCODE_Q, SDLK_a, 'A'},  // a French layout: the letter the key makes
        {SDL_SCANCODE_E, 0x0443, 'E'},  // a Cyrillic layout: the key's position
        {SDL_SCANCODE_1, SDLK_1, '1'},
        {SDL_SCANCODE_0, SDLK_0, '0'},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, VK_RIGHT},
        {SDL_SCANCODE_UP, SDLK_UP, VK_UP},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, VK_DOWN},
        {SDL_SCANCODE_F1, SDLK_F1, VK_F1},
        {SDL_SCANCODE_F12, SDLK_F12, VK_F12},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, VK_SHIFT},
        // The keypad digits by position, whatever Num Lock makes of them.
        {SDL_SCANCODE_KP_4, SDLK_KP_4, VK_NUMPAD4},
        {SDL_SCANCODE_KP_4, SDLK_LEFT, VK_NUMPAD4},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, VK_NUMPAD5},
        {SDL_SCANCODE_KP_6, SDLK_RIGHT, VK_NUMPAD6},
        {SDL_SCANCODE_KP_7, SDLK_HOME, VK_NUMPAD7},
        {SDL_SCANCODE_KP_8, SDLK_UP, VK_NUMPAD8},
        {SDL_SCANCODE_KP_9, SDLK_PAGEUP, VK_NUMPAD9},
        {SDL_SCANCODE_KP_0, SDLK_INSERT, VK_NUMPAD0},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN},
        {SDL_SCANCODE_TAB, SDLK_TAB, VK_TAB},
        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, VK_PRIOR},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, VK_NEXT},
        {SDL_SCANCODE_HOME, SDLK_HOME, VK_HOME},
        {SDL_SCANCODE_COMMA, SDLK_COMMA, VK_OEM_COMMA},
        {SDL_SCANCODE_PERIOD, SDLK_PERIOD, VK_OEM_PERIOD},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, VK_OEM_PLUS},
        {SDL_SCANCODE_MINUS, SDLK_MINUS, VK_OEM_MINUS},
        {SDL_SCANCODE_RIGHTBRACKET, SDLK_PLUS, VK_OEM_PLUS},  // a German layout's own '+' key
        {SDL_SCANCODE_SLASH, SDLK_MINUS, VK_OEM_MINUS},       // and its '-' key
        {SDL_SCANCODE_M, SDLK_COMMA, VK_OEM_COMMA},           // a French layout's ',' key
        {SDL_SCANCODE_COMMA, SDLK_SEMICOLON, VK_OEM_COMMA},   // by position when no layout gives it
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, VK_ADD},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, VK_SUBTRACT},
    };
    // A fresh state per case keeps one key's translation from affecting the next.
    for (const Case& c : cases) {
        WindowInputState state = ActiveWindow();
        std::vector<MSG> messages = Translate(Key(SDL_KEYDOWN, c.scancode, c.sym), &state);
        // The scancode name in the failure output identifies which case broke.
        ASSERT_EQ(messages.size(), 1u) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(messages[0].hwnd, window);
        EXPECT_EQ(messages[0].message, (UINT)WM_KEYDOWN);
        EXPECT_EQ(messages[0].wParam, (WPARAM)c.virtualKey) << SDL_GetScancodeName(c.scancode);
    }

    WindowInputState state = ActiveWindow();
    EXPECT_TRUE(Translate(Key(SDL_KEYDOWN, SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK), &state).empty())
        << "a key without a code sends nothing";
}

// lParam keeps a repeat count of 1 in the low word and a zero scan code in bits 16 to 23. Bit 30
// is set on repeats and releases, bit 31 on releases, and bit 29 when Alt is held; Alt also
// switches to WM_SYS messages. For example, a release with right Alt gives 0x80000000 | 0x40000000
// | 0x20000000 | 1 = 0xE0000001.
TEST(KeyTranslation, key_lparam_marks_repeats_and_releases)
{
    struct Case {
        Uint32 type;
        Uint8 repeat;
        Uint16 mod;
        UINT message;
        LPARAM lParam;
    };
    const Case cases[] = {
        {SDL_KEYDOWN, 0, KMOD_NONE, WM_KEYDOWN, 0x00000001},
        {SDL_KEYDOWN, 1, KMOD_NONE, WM_KEYDOWN, 0x40000001},  // auto-repeat: the key was down
        {SDL_KEYUP, 0, KMOD_NONE, WM_KEYUP, (LPARAM)0xC0000001u},
        {SDL_KEYDOWN, 0, KMOD_NUM, WM_KEYDOWN, 0x00000001},
        {SDL_KEYDOWN, 0, KMOD_LALT, WM_SYSKEYDOWN, 0x20000001},
        {SDL_KEYUP, 0, KMOD_RALT, WM_SYSKEYUP, (LPARAM)0xE0000001u},
    };
    for (const Case& c : cases) {
        WindowInputState state = ActiveWindow();
        // The key is fixed to W so that only the type, the repeat and the modifiers vary between
        // cases.
        std::vector<MSG> messages = Translate(Key(c.type, SDL_SCANCODE_W, SDLK_w, c.repeat, c.mod), &state);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].message, c.message);
        EXPECT_EQ(messages[0].wParam, (WPARAM)'W');
        EXPECT_EQ(messages[0].lParam, c.lParam);
        EXPECT_EQ(LOWORD(messages[0].lParam), 1) << "repeat count";
    }
}

// lParam packs client x in the low word and y in the high word. wParam combines the MK_ flag of
// each held button with Shift and Control taken from context.keyMods, whichever side is held.
TEST(MouseTranslation, moves_and_buttons_pack_client_coordinates_and_key_flags)
{
    WindowInputState state = ActiveWindow();
    std::vector<MSG> down = Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 200), &state);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].message, (UINT)WM_RBUTTONDOWN);
    EXPECT_EQ(down[0].wParam, (WPARAM)MK_RBUTTON);
    EXPECT_EQ(down[0].lParam, MAKELPARAM(100, 200));

    // Despite its name, this context also holds right Control, which must map to MK_CONTROL just
    // as left Shift maps to MK_SHIFT.
    EventContext shiftHeld;
    shiftHeld.keyMods = KMOD_LSHIFT | KMOD_RCTRL;
    // The point (799, 599) is the last pixel inside an 800x600 client area, so it must still be
    // delivered.
    std::vector<MSG> move = Translate(Motion(799, 599, SDL_BUTTON_RMASK), &state, shiftHeld);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].message, (UINT)WM_MOUSEMOVE);
    EXPECT_EQ(move[0].wParam, (WPARAM)(MK_RBUTTON | MK_SHIFT | MK_CONTROL));
    EXPECT_EQ(LOWORD(move[0].lParam), 799);
    EXPECT_EQ(HIWORD(move[0].lParam), 599);

    std::vector<MSG> up = Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 3, 4), &state);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].message, (UINT)WM_RBUTTONUP);
    EXPECT_EQ(up[0].wParam, (WPARAM)0) << "the released button is no longer held";

    const struct {
        Uint8 button;
        UINT downMessage, upMessage;
        WPARAM flag;
    } others[] = {{SDL_BUTTON_LEFT, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                  {SDL_BUTTON_MIDDLE, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON}};
    for (const auto& other : others) {
        // The same state serves both the press and the release, so held-button bookkeeping carries
        // over between them.
        std::vector<MSG> press = Translate(Button(SDL_MOUSEBUTTONDOWN, other.button, 1, 1), &state);
        std::vector<MSG> release = Translate(Button(SDL_MOUSEBUTTONUP, other.button, 1, 1), &state);
        ASSERT_EQ(press.size(), 1u);
        ASSERT_EQ(release.size(), 1u);
        EXPECT_EQ(press[0].message, other.downMessage);
        EXPECT_EQ(press[0].wParam, other.flag);
        EXPECT_EQ(release[0].message, other.upMessage);
    }
    // The X1 button has no message in this translation, so pressing it gives nothing.
    EXPECT_TRUE(Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1), &state).empty());
}

// The client area is 60000x50000, so both points are inside it. The check is that 40000 and 32768
// are packed zero-extended, so lParam stays positive and is not read as a negative signed word.
TEST(MouseTranslation, coordinates_above_32767_stay_unsigned)
{
    WindowInputState state = ActiveWindow(60000, 50000);
    std::vector<MSG> move = Translate(Motion(40000, 32768, 0), &state);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(LOWORD(move[0].lParam), 40000);
    EXPECT_EQ(HIWORD(move[0].lParam), 32768);
    EXPECT_GT(move[0].lParam, 0);
}

// No capture: what happens outside the client area is not delivered, but the buttons
// released there are no longer counted as held.
TEST(MouseTranslation, events_outside_the_client_area_are_dropped)
{
    // The press inside the area records the right button in state.heldButtons, which the release
    // below must clear.
    WindowInputState state = ActiveWindow(800, 600);
    ASSERT_EQ(Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10), &state).size(), 1u);
    // With width 800 the valid x values are 0 to 799, so -1 and 800 (and likewise -1 and 600 for
    // y) are the first points outside each edge.
    const int outside[][2] = {{-1, 10}, {10, -1}, {800, 10}, {10, 600}, {-5000, -5000}};
    for (const auto& point : outside)
        EXPECT_TRUE(Translate(Motion(point[0], point[1], SDL_BUTTON_RMASK), &state).empty())
            << point[0] << "," << point[1];
    // The release at x = 900 is outside and sends nothing, but it still clears the held button.
    EXPECT_TRUE(Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 900, 10), &state).empty());
    EXPECT_EQ(state.heldButtons, 0u);

    // A minimised window drops even a move that lies inside its stored client size.
    WindowInputState minimized = ActiveWindow();
    minimized.minimized = true;
    EXPECT_TRUE(Translate(Motion(10, 10, 0), &minimized).empty());
}

// With the mouse captured (SetCapture) the moves and the release outside the client area
// arrive, left of and above it as negative client coordinates.
TEST(MouseTranslation, a_captured_mouse_reports_outside_the_client_area)
{
    // Once captured is set, the bounds check no longer filters moves or button releases.
    WindowInputState state = ActiveWindow(800, 600);
    state.captured = true;
    const std::vector<MSG> left = Translate(Motion(-30, -40, SDL_BUTTON_LMASK), &state);
    ASSERT_EQ(left.size(), 1u);
    // GET_X_LPARAM sign-extends the low word, so -30 packed as a 16-bit value reads back as -30.
    EXPECT_EQ(GET_X_LPARAM(left[0].lParam), -30);
    EXPECT_EQ(GET_Y_LPARAM(left[0].lParam), -40);
    const std::vector<MSG> release = Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 900, 700), &state);
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(release[0].message, static_cast<UINT>(WM_LBUTTONUP));
    // x = 900 lies beyond the 800-pixel width and is still delivered unchanged.
    EXPECT_EQ(GET_X_LPARAM(release[0].lParam), 900);
}

// On a high-density screen sizes and positions come in drawable pixels.
TEST(MouseTranslation, a_pixel_scale_gives_sizes_and_positions_in_drawable_pixels)
{
    // 1600x1200 is an 800x600 logical client area at scale 2. Positions and sizes are multiplied
    // by the scale: (100, 50) becomes (200, 100), and a 500x400 size becomes 1000x800. The state
    // keeps the scaled size, so later size comparisons use the same units.
    WindowInputState state = ActiveWindow(1600, 1200);
    state.pixelScale = 2.0f;
    const std::vector<MSG> move = Translate(Motion(100, 50, 0), &state);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].lParam, MAKELPARAM(200, 100));
    const std::vector<MSG> size = Translate(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 400), &state);
    ASSERT_EQ(size.size(), 1u);
    EXPECT_EQ(size[0].lParam, MAKELPARAM(1000, 800));
    EXPECT_EQ(state.clientWidth, 1000);
}

// Each notch of y is worth 120, so y = -2 gives -240, and a flipped direction negates the sign.
// The delta goes in the high word of wParam and the MK_ flags in the low word. The position comes
// from context.mouseX and context.mouseY.
TEST(MouseTranslation, wheel_notches_are_wheel_delta_each_forward_positive)
{
    const struct {
        int y;
        Uint32 direction;
        int delta;  // 0: no message
    } rows[] = {{1, SDL_MOUSEWHEEL_NORMAL, 120},
                {-2, SDL_MOUSEWHEEL_NORMAL, -240},
                {1, SDL_MOUSEWHEEL_FLIPPED, -120},
                {0, SDL_MOUSEWHEEL_NORMAL, 0}};
    for (const auto& row : rows) {
        WindowInputState state = ActiveWindow();
        SDL_Event event = {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = row.y;
        event.wheel.direction = row.direction;
        EventContext context;
        context.mouseX = 30;
        context.mouseY = 40;
        context.keyMods = KMOD_SHIFT;
        const std::vector<MSG> messages = Translate(event, &state, context);
        // A zero y must produce no message at all, rather than a wheel message with a delta of
        // zero.
        if (row.delta == 0) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << row.y;
        EXPECT_EQ(messages[0].message, static_cast<UINT>(WM_MOUSEWHEEL));
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(messages[0].wParam), row.delta);
        EXPECT_EQ(LOWORD(messages[0].wParam), MK_SHIFT);
        EXPECT_EQ(messages[0].lParam, MAKELPARAM(30, 40));
    }
}

// The state remembers minimising, so a second MINIMIZED event is dropped. A size that arrives
// while minimised only updates the stored size, and the restore then reports 640x480 instead of
// the 800x600 the window had before.
TEST(WindowTranslation, minimise_reports_zero_by_zero_and_restore_the_real_size)
{
    WindowInputState state = ActiveWindow(800, 600);
    std::vector<MSG> minimized = Translate(WindowEvent(SDL_WINDOWEVENT_MINIMIZED), &state);
    ASSERT_EQ(minimized.size(), 1u);
    EXPECT_EQ(minimized[0].message, (UINT)WM_SIZE);
    EXPECT_EQ(minimized[0].wParam, (WPARAM)SIZE_MINIMIZED);
    EXPECT_EQ(minimized[0].lParam, 0);
    EXPECT_TRUE(Translate(WindowEvent(SDL_WINDOWEVENT_MINIMIZED), &state).empty()) << "said once";
    // A size reported while minimised is kept for the restore.
    EXPECT_TRUE(Translate(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480), &state).empty());

    std::vector<MSG> restored = Translate(WindowEvent(SDL_WINDOWEVENT_RESTORED), &state);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].wParam, (WPARAM)SIZE_RESTORED);
    EXPECT_EQ(restored[0].lParam, MAKELPARAM(640, 480));
    EXPECT_TRUE(Translate(WindowEvent(SDL_WINDOWEVENT_RESTORED), &state).empty());
}

// A size change is reported only when it differs from the stored client size. After MAXIMIZED,
// later size changes carry SIZE_MAXIMIZED rather than SIZE_RESTORED, because the state remembers
// the maximised mode.
TEST(WindowTranslation, size_changes_report_new_sizes_only)
{
    WindowInputState state = ActiveWindow(800, 600);
    EXPECT_TRUE(Translate(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), &state).empty())
        << "the size the window already reported";
    std::vector<MSG> resized = Translate(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 700), &state);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].wParam, (WPARAM)SIZE_RESTORED);
    EXPECT_EQ(resized[0].lParam, MAKELPARAM(1024, 700));

    std::vector<MSG> maximized = Translate(WindowEvent(SDL_WINDOWEVENT_MAXIMIZED), &state);
    ASSERT_EQ(maximized.size(), 1u);
    EXPECT_EQ(maximized[0].wParam, (WPARAM)SIZE_MAXIMIZED);
    std::vector<MSG> grown = Translate(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1920, 1050), &state);
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0].wParam, (WPARAM)SIZE_MAXIMIZED);
}

// Activation is sent only when state.active changes. context.clickPending selects WA_CLICKACTIVE,
// and a minimised window sets the high word of wParam to 1.
TEST(WindowTranslation, focus_gives_activation_of_the_right_kind)
{
    WindowInputState state = ActiveWindow();
    std::vector<MSG> lost = Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), &state);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].message, (UINT)WM_ACTIVATE);
    EXPECT_EQ(lost[0].wParam, (WPARAM)WA_INACTIVE);
    EXPECT_TRUE(Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), &state).empty()) << "already inactive";

    EventContext click;
    click.clickPending = true;
    std::vector<MSG> clicked = Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), &state, click);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0].wParam, (WPARAM)WA_CLICKACTIVE);
    EXPECT_TRUE(state.active);

    // The result is discarded; this only makes the window inactive again, so the next focus gain
    // is a real change.
    Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), &state);
    state.minimized = true;
    std::vector<MSG> gained = Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), &state);
    ASSERT_EQ(gained.size(), 1u);
    EXPECT_EQ(LOWORD(gained[0].wParam), WA_ACTIVE);
    EXPECT_EQ(HIWORD(gained[0].wParam), 1) << "the minimised flag";
}

// Only the window's close button gives a message. SDL_QUIT and SHOWN give none.
TEST(WindowTranslation, close_button_gives_close_and_quit_is_ignored)
{
    WindowInputState state = ActiveWindow();
    std::vector<MSG> close = Translate(WindowEvent(SDL_WINDOWEVENT_CLOSE), &state);
    ASSERT_EQ(close.size(), 1u);
    EXPECT_EQ(close[0].message, (UINT)WM_CLOSE);
    EXPECT_EQ(close[0].hwnd, window);

    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(Translate(quit, &state).empty());
    EXPECT_TRUE(Translate(WindowEvent(SDL_WINDOWEVENT_SHOWN), &state).empty());
}

// Without acceptsFiles the drop is discarded. With it, wParam carries an HDROP whose queries
// behave as follows. Index 0xFFFFFFFF returns the file count, 1. A null buffer returns the path
// length without the terminator, 25. A 6-byte buffer gets 5 characters plus a zero and returns 5.
// Index 1 is past the count and returns 0. DragFinish releases the handle.
TEST(DropTranslation, a_dropped_file_reaches_only_a_window_that_accepts_files)
{
    char file[] = "/home/user/models/hero.qc";
    SDL_Event drop = {};
    drop.type = SDL_DROPFILE;
    drop.drop.file = file;

    WindowInputState state = ActiveWindow();
    EXPECT_TRUE(Translate(drop, &state).empty());

    state.acceptsFiles = true;
    std::vector<MSG> dropped = Translate(drop, &state);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].message, (UINT)WM_DROPFILES);
    EXPECT_EQ(dropped[0].hwnd, window);
    HDROP handle = (HDROP)dropped[0].wParam;
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(DragQueryFileA(handle, 0xFFFFFFFFu, nullptr, 0), 1u);
    EXPECT_EQ(DragQueryFileA(handle, 0, nullptr, 0), sizeof file - 1);
    char path[64] = {};
    EXPECT_EQ(DragQueryFileA(handle, 0, path, sizeof path), sizeof file - 1);
    EXPECT_STREQ(path, file);
    char cut[6] = {};
    EXPECT_EQ(DragQueryFileA(handle, 0, cut, sizeof cut), 5u);
    EXPECT_STREQ(cut, "/home");
    EXPECT_EQ(DragQueryFileA(handle, 1, path, sizeof path), 0u);
    DragFinish(handle);
}

}  // namespace
