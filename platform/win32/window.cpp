// Placeholder until this file is written.
#include "platform/win32/win32.h"
HMODULE GetModuleHandleA(LPCSTR) { return nullptr; }
