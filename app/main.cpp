// The viewer's process entry: Linux's main hands over to WinMain, as the Windows loader would.
#include "app/app.h"

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT); }
