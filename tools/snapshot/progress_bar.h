// A progress bar on the terminal for renders of many frames: drawn on stderr only when it is a
// terminal and once the work has taken a second, so that quick runs and logs stay clean.
#pragma once

#include "platform/win32/win32.h"

class ProgressBar {
public:
    explicit ProgressBar(int total);
    // done of total finished.
    void Show(int done);
    // Clears the line the bar was drawn on.
    ~ProgressBar();

private:
    int total;
    bool terminal;
    bool drawn = false;
    DWORD start;
};
