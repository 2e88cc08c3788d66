// The window system's CP949 text as UTF-8, for SDL and the terminal.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/win32/win32_core.h"

std::string Win32TextToUtf8(const char* text)
{
    std::string utf8;
    if (!text) return utf8;
    iconv_t converter = iconv_open("UTF-8", "CP949");
    if (converter == (iconv_t)-1) return text;  // no converter installed: ASCII still reads right

    char* in = const_cast<char*>(text);
    size_t inLeft = std::strlen(text);
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, out - buffer);
        if (result == (size_t)-1 && errno != E2BIG) {
            // A byte that starts no CP949 character, or a pair cut off by the end.
            utf8 += '?';
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return utf8;
}
