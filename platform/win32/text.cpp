// Text decoded with iconv (the system's CP949 text, UTF-8 file names): code points for the
// font stand-in, UTF-8 for SDL (window title, message box) and the terminal.
#include <bit>
#include <cstring>
#include <memory>

#include "platform/win32/cp949_decoder.h"
#include "platform/win32/win32_core.h"

// Decode hands iconv the vector's storage as its output, so the UTF-32LE bytes iconv writes must
// already be native char32_t values.
static_assert(std::endian::native == std::endian::little, "UTF-32LE is decoded straight into char32_t");

TextDecoder::TextDecoder(const char* encoding) : converter(iconv_open("UTF-32LE", encoding)) {}

TextDecoder::~TextDecoder()
{
    if (IsOpen()) iconv_close(converter);
}

void TextDecoder::Decode(const char* bytes, size_t count, std::vector<char32_t>* text)
{
    // Every code point takes at least one byte, so count code points always suffice.
    text->resize(count);
    // Without a converter, ASCII bytes pass through and every other byte becomes one replacement:
    // "A\xB0" gives 'A', U+FFFD.
    if (!IsOpen()) {
        for (size_t i = 0; i < count; ++i)
            (*text)[i] = static_cast<unsigned char>(bytes[i]) < 0x80 ? char32_t(bytes[i]) : kReplacementCharacter;
        return;
    }
    // Resets the converter's state so that nothing left from an earlier call affects this input.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = count;
    char* out = reinterpret_cast<char*>(text->data());
    size_t outLeft = count * sizeof(char32_t);
    while (inLeft > 0) {
        // A result other than -1 means all the input was converted, so the loop ends.
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != size_t(-1)) break;
        if (outLeft < sizeof(char32_t)) break;  // cannot happen: see above
        // An invalid or incomplete sequence: one replacement for its first byte, then go on.
        const char32_t replacement = kReplacementCharacter;
        std::memcpy(out, &replacement, sizeof replacement);
        out += sizeof(char32_t);
        outLeft -= sizeof(char32_t);
        ++in;
        --inLeft;
        // The state is reset again after the skipped byte, so the next sequence starts clean.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    // The slots iconv left unused are cut off: 3 bytes holding one two-byte character and 'A'
    // leave outLeft 4, so the size becomes 3 - 4/4 = 2.
    text->resize(count - outLeft / sizeof(char32_t));
}

void AppendUtf8(char32_t c, std::string* utf8)
{
    // Surrogates and values past U+10FFFF have no UTF-8 form, so they are written as U+FFFD.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = kReplacementCharacter;
    }
    // U+AC00 takes the three-byte branch: 0xEA, 0xB0, 0x80.
    if (c < 0x80) {
        *utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
        *utf8 += static_cast<char>(0xC0 | (c >> 6));
        *utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *utf8 += static_cast<char>(0xE0 | (c >> 12));
        *utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *utf8 += static_cast<char>(0xF0 | (c >> 18));
        *utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Cp949ToUtf8(const char* bytes, size_t count)
{
    Cp949Decoder decoder;
    std::vector<char32_t> codePoints;
    decoder.Decode(bytes, count, &codePoints);
    std::string utf8;
    // Each code point needs at least one byte, so this is a lower bound on the final size.
    utf8.reserve(codePoints.size());
    for (char32_t c : codePoints) {
        AppendUtf8(c, &utf8);
    }
    return utf8;
}

std::string Win32TextToUtf8(const char* text) { return text ? Cp949ToUtf8(text, std::strlen(text)) : std::string(); }

std::string Win32WideTextToUtf8(const WCHAR* text)
{
    std::string utf8;
    for (const WCHAR* c = text; c != nullptr && *c != 0; ++c) {
        // Each WCHAR is taken as a whole code point, with no surrogate pairs joined; a lone UTF-16
        // surrogate becomes U+FFFD.
        AppendUtf8(static_cast<char32_t>(*c), &utf8);
    }
    return utf8;
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR bytes, int byteCount, LPWSTR wide, int wideCount)
{
    if (bytes == nullptr || byteCount == 0 || byteCount < -1 || wideCount < 0 || (wideCount > 0 && wide == nullptr)) {
        return 0;
    }
    std::unique_ptr<TextDecoder> decoder;
    if (codePage == 949) {
        decoder = std::make_unique<Cp949Decoder>();
    } else if (codePage == CP_UTF8) {
        decoder = std::make_unique<Utf8Decoder>();
    } else {
        return 0;
    }
    // With -1 the terminating zero is converted too, and counts.
    const size_t count = byteCount < 0 ? std::strlen(bytes) + 1 : static_cast<size_t>(byteCount);
    std::vector<char32_t> codePoints;
    decoder->Decode(bytes, count, &codePoints);
    // With byteCount -1 this includes the terminating zero.
    const int needed = static_cast<int>(codePoints.size());
    if (wideCount == 0) {
        return needed;
    }
    // Too small a buffer gets nothing written and returns 0, not the count needed.
    if (needed > wideCount) {
        return 0;
    }
    for (int i = 0; i < needed; ++i) {
        wide[i] = static_cast<WCHAR>(codePoints[static_cast<size_t>(i)]);
    }
    return needed;
}
