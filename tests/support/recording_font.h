// A font that records every line DrawTextA and DrawTextW receive, for checks of the on-screen
// text: wide lines are recorded as UTF-8.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/cp949_decoder.h"

class RecordingFont final : public ID3DXFont {
public:
    struct Line {
        std::string text;
        RECT rect;
        D3DCOLOR color;
        bool wide = false;  // drawn with DrawTextW
    };

    ULONG AddRef() override { return 1; }
    ULONG Release() override
    {
        ++releases;
        return 0;
    }
    // Measuring (DT_CALCRECT) gives every byte kByteWidth pixels and records nothing.
    static const int kByteWidth = 10;
    INT DrawTextA(LPD3DXSPRITE, LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR color) override
    {
        if (format & DT_CALCRECT) {
            const size_t bytes = count < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(count));
            rect->right = rect->left + kByteWidth * static_cast<LONG>(bytes);
            rect->bottom = rect->top + 20;
            return 20;
        }
        lines.push_back({text, *rect, color});
        lastCount = count;
        lastFormat = format;
        return rect->bottom - rect->top;
    }

    // Measures and records the UTF-8 form, kByteWidth pixels a byte as DrawTextA.
    INT DrawTextW(LPD3DXSPRITE sprite, LPCWSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR color) override
    {
        std::string utf8;
        for (INT i = 0; (count < 0 || i < count) && text[i] != 0; ++i) {
            AppendUtf8(static_cast<char32_t>(text[i]), &utf8);
        }
        const INT height = DrawTextA(sprite, utf8.c_str(), -1, rect, format, color);
        if (!(format & DT_CALCRECT)) {
            lines.back().wide = true;
            lastCount = count;
        }
        return height;
    }

    std::vector<Line> lines;
    INT lastCount = 0;
    DWORD lastFormat = 0xFFFFFFFF;
    int releases = 0;
};
