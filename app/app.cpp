// Placeholder until the application object is written.
#include "app/app.h"
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
