// The message box on the display: SDL's simple message box, parented to the owner's window.
#include <cstdlib>
#include <string>

#include "platform/win32/win32_internal.h"

namespace {

// SDL's X11 box sets the locale from the environment while it is up and draws its text in
// that locale's character set: under LANG=C every non-ASCII character would be lost. The
// box is given a UTF-8 locale, and the environment is put back afterwards.
class Utf8LocaleWhileShown {
public:
    Utf8LocaleWhileShown()
    {
        const char* value = std::getenv("LC_ALL");
        hadValue = value != nullptr;
        if (hadValue) saved = value;
        setenv("LC_ALL", "C.UTF-8", 1);
    }
    ~Utf8LocaleWhileShown()
    {
        if (hadValue)
            setenv("LC_ALL", saved.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    Utf8LocaleWhileShown(const Utf8LocaleWhileShown&) = delete;
    Utf8LocaleWhileShown& operator=(const Utf8LocaleWhileShown&) = delete;

private:
    bool hadValue = false;
    std::string saved;
};

}  // namespace

bool Win32ShowSystemMessageBox(HWND owner, const std::string& utf8Text, const std::string& utf8Caption, UINT type)
{
    if (!Win32HasDisplay()) return false;
    UINT icon = type & 0xF0;  // MB_ICONERROR 0x10, MB_ICONWARNING 0x30
    Uint32 flags = icon == 0x10   ? SDL_MESSAGEBOX_ERROR
                   : icon == 0x30 ? SDL_MESSAGEBOX_WARNING
                                  : SDL_MESSAGEBOX_INFORMATION;
    Utf8LocaleWhileShown locale;
    return SDL_ShowSimpleMessageBox(flags, utf8Caption.c_str(), utf8Text.c_str(), Win32SdlWindow(owner)) == 0;
}
