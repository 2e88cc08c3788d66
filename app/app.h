// Placeholder until the application object is written.
#pragma once
#include "platform/win32/win32.h"
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
