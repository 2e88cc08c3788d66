// A font that records every line DrawTextA receives, for checks of the on-screen text.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"

class RecordingFont final : public ID3DXFont {
public:
    struct Line {
        std::string text;
        RECT rect;
        D3DCOLOR color;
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

    std::vector<Line> lines;
    INT lastCount = 0;
    DWORD lastFormat = 0xFFFFFFFF;
    int releases = 0;
};
