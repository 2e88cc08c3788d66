/*
 * Shows progress on stderr: the constructor records the total, whether stderr is a terminal and
 * the start time, Show redraws the bar in place after the first second, and the destructor blanks
 * the line if anything was drawn.
 */
#include "tools/snapshot/progress_bar.h"

#include <cstdio>
#include <string>

#include <unistd.h>

static const DWORD kQuietMilliseconds = 1000;
static const int kBarWidth = 30;

ProgressBar::ProgressBar(int count) : total(count), terminal(isatty(STDERR_FILENO) != 0), start(timeGetTime()) {}

void ProgressBar::Show(int done)
{
    if (!terminal || total <= 0 || timeGetTime() - start < kQuietMilliseconds) {
        return;
    }
    // Total 60, done 15: 30 * 15 / 60 = 7 of 30 filled.
    const int filled = kBarWidth * done / total;
    std::fprintf(stderr, "\r[%s%s] %d/%d", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kBarWidth - filled), ' ').c_str(), done, total);
    std::fflush(stderr);
    drawn = true;
}

ProgressBar::~ProgressBar()
{
    if (drawn) {
        std::fprintf(stderr, "\r%*s\r", kBarWidth + 24, "");
    }
}
