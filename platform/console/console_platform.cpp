// The platform as a console program has it: no windows, no HAL device (its GL context would
// need SDL and EGL) and no message box on the display: what the SDL platform supplies to the
// shared libraries, for a program that links glim_platform_console instead; see
// platform/CMakeLists.txt.
#include "platform/d3d9/gl_context.h"
#include "platform/win32/win32_core.h"

// No window is ever created here, so no handle names one (as for a destroyed window).
BOOL GetClientRect(HWND, LPRECT) { return FALSE; }

// CreateDevice(D3DDEVTYPE_HAL) then fails with D3DERR_NOTAVAILABLE and this reason on stderr.
std::unique_ptr<GlContext> CreateGlContext(HWND, std::string* error)
{
    *error = "this program has no HAL device (NULLREF only)";
    return nullptr;
}

// MessageBoxA writes the caption and text to stderr.
bool Win32ShowSystemMessageBox(HWND, const std::string&, const std::string&, UINT) { return false; }
