// Huge pages for the heap's large blocks. Most of the memory a snapshot touches at start is
// taken with malloc inside the GL driver (texture storage, render buffers, the shader
// compiler's work), and every fresh 4 KB page of it costs a fault. glibc asks the kernel for
// huge pages on its mapped blocks and heap only when glibc.malloc.hugetlb=1 is in the
// environment when the process starts, so the program starts itself once more with it.
#pragma once

// Replaces the process with the same program and arguments with that setting, where the kernel
// offers huge pages and the environment neither has glibc settings of its own (which are kept
// as they are, and which stop a second start) nor preloads a library. Returns only where the
// program goes on unchanged.
void RestartWithHugePageHeap(char** argv);
