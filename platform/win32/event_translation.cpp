// SDL events to Windows messages.
#include "platform/win32/event_translation.h"

namespace {

// Key-message lParam: repeat count 1; bit 29 while Alt is held; bit 30 when the key was
// already down (auto-repeat, and every release); bit 31 on release. The OEM scan code
// (bits 16 to 23) is not provided.
LPARAM KeyLParam(bool release, bool repeat, bool alt)
{
    DWORD bits = 1;
    if (alt) bits |= 1u << 29;
    if (repeat || release) bits |= 1u << 30;
    if (release) bits |= 1u << 31;
    return (LPARAM)bits;
}

// MK_ flags from the held buttons and the modifier keys.
WPARAM MouseKeyFlags(uint32_t buttons, uint16_t keyMods)
{
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    if (keyMods & KMOD_SHIFT) flags |= MK_SHIFT;
    if (keyMods & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

bool InsideClientArea(const WindowInputState& window, int x, int y)
{
    return !window.minimized && x >= 0 && y >= 0 && x < window.clientWidth && y < window.clientHeight;
}

// Whether a mouse event at (x, y) reaches the window: inside its client area, or anywhere
// while it has the mouse captured.
bool ReachesWindow(const WindowInputState& window, int x, int y)
{
    return window.captured || InsideClientArea(window, x, y);
}

MSG Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return msg;
}

void TranslateKey(const SDL_KeyboardEvent& key, WindowInputState* window, std::vector<MSG>* messages)
{
    int virtualKey = VirtualKeyFromSdl(key.keysym);
    if (virtualKey == 0) return;
    bool release = key.type == SDL_KEYUP;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    // With Alt held Windows sends the system-key messages instead.
    UINT message = release ? (alt ? WM_SYSKEYUP : WM_KEYUP) : (alt ? WM_SYSKEYDOWN : WM_KEYDOWN);
    messages->push_back(Message(window->hwnd, message, (WPARAM)virtualKey, KeyLParam(release, key.repeat != 0, alt)));
}

// A position or size in window units as drawable pixels.
int ToPixels(const WindowInputState& window, int units) { return static_cast<int>(units * window.pixelScale); }

void TranslateButton(const SDL_MouseButtonEvent& button, const EventContext& context, WindowInputState* window,
                     std::vector<MSG>* messages)
{
    const int x = ToPixels(*window, button.x);
    const int y = ToPixels(*window, button.y);
    bool press = button.type == SDL_MOUSEBUTTONDOWN;
    // The held set follows the physical buttons even when the message itself is dropped.
    if (press)
        window->heldButtons |= SDL_BUTTON(button.button);
    else
        window->heldButtons &= ~SDL_BUTTON(button.button);

    UINT message = 0;
    switch (button.button) {
    case SDL_BUTTON_LEFT: message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    if (!ReachesWindow(*window, x, y)) return;
    messages->push_back(
        Message(window->hwnd, message, MouseKeyFlags(window->heldButtons, context.keyMods), MAKELPARAM(x, y)));
}

void SendSize(WindowInputState* window, WPARAM kind, int width, int height, std::vector<MSG>* messages)
{
    messages->push_back(Message(window->hwnd, WM_SIZE, kind, MAKELPARAM(width, height)));
}

void TranslateWindowEvent(const SDL_WindowEvent& event, const EventContext& context, WindowInputState* window,
                          std::vector<MSG>* messages)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        const int width = ToPixels(*window, event.data1);
        const int height = ToPixels(*window, event.data2);
        bool changed = width != window->clientWidth || height != window->clientHeight;
        window->clientWidth = width;
        window->clientHeight = height;
        // A minimised window reports its real size when it is restored.
        if (changed && !window->minimized)
            SendSize(window, window->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, width, height, messages);
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        if (window->minimized) break;
        window->minimized = true;
        SendSize(window, SIZE_MINIMIZED, 0, 0, messages);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (window->maximized && !window->minimized) break;
        window->minimized = false;
        window->maximized = true;
        SendSize(window, SIZE_MAXIMIZED, window->clientWidth, window->clientHeight, messages);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (!window->minimized && !window->maximized) break;
        window->minimized = false;
        window->maximized = false;
        SendSize(window, SIZE_RESTORED, window->clientWidth, window->clientHeight, messages);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (window->active) break;
        window->active = true;
        messages->push_back(Message(window->hwnd, WM_ACTIVATE,
                                    MAKEWPARAM(context.clickPending ? WA_CLICKACTIVE : WA_ACTIVE, window->minimized),
                                    0));
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (!window->active) break;
        window->active = false;
        messages->push_back(Message(window->hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, window->minimized), 0));
        break;
    case SDL_WINDOWEVENT_CLOSE: messages->push_back(Message(window->hwnd, WM_CLOSE, 0, 0)); break;
    default: break;
    }
}

}  // namespace

int VirtualKeyFromSdl(const SDL_Keysym& keysym)
{
    // The numeric keypad by position, so that its digits keep their codes whatever the
    // Num Lock state.
    SDL_Scancode scancode = keysym.scancode;
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD1 + (scancode - SDL_SCANCODE_KP_1);
    switch (scancode) {
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    default: break;
    }

    // The OEM punctuation keys by the character they give, so that '+' is VK_OEM_PLUS where
    // a layout has it on a key of its own; by position where the layout gives none of them.
    switch (keysym.sym) {
    case SDLK_PLUS:
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    default: break;
    }

    // Letters follow the keyboard layout where it gives a Latin letter, and the key's
    // position otherwise (as Windows does for non-Latin layouts).
    SDL_Keycode sym = keysym.sym;
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    // The digit row by position: its codes are '0' to '9' on every layout.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return '0';
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return VK_F1 + (scancode - SDL_SCANCODE_F1);

    switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    default: return 0;
    }
}

void TranslateSdlEvent(const SDL_Event& event, const EventContext& context, WindowInputState* window,
                       std::vector<MSG>* messages)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(event.key, window, messages); break;
    case SDL_MOUSEMOTION: {
        const int x = ToPixels(*window, event.motion.x);
        const int y = ToPixels(*window, event.motion.y);
        if (!ReachesWindow(*window, x, y)) break;
        messages->push_back(
            Message(window->hwnd, WM_MOUSEMOVE, MouseKeyFlags(event.motion.state, context.keyMods), MAKELPARAM(x, y)));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateButton(event.button, context, window, messages); break;
    case SDL_MOUSEWHEEL: {
        if (window->minimized) break;
        int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches == 0) break;
        // lParam holds screen coordinates on Windows; here the client's, as no screen
        // position of the window is kept.
        messages->push_back(
            Message(window->hwnd, WM_MOUSEWHEEL,
                    MAKEWPARAM(MouseKeyFlags(window->heldButtons, context.keyMods), notches * WHEEL_DELTA),
                    MAKELPARAM(ToPixels(*window, context.mouseX), ToPixels(*window, context.mouseY))));
        break;
    }
    case SDL_WINDOWEVENT: TranslateWindowEvent(event.window, context, window, messages); break;
    case SDL_DROPFILE:
        if (window->acceptsFiles && event.drop.file)
            messages->push_back(Message(window->hwnd, WM_DROPFILES, (WPARAM)Win32CreateDrop(event.drop.file), 0));
        break;
    default:  // SDL_QUIT included: the window's close event stands for it
        break;
    }
}
