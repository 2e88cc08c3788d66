// Text decoded with iconv into code points: code page 949 (Korean, a superset of EUC-KR), the
// encoding of the system's own text, and UTF-8, the encoding of file names as the system gives
// them. The font stand-in draws the code points; the window title and the message box take
// them as UTF-8. Bytes that are not a valid sequence each become U+FFFD and decoding goes on
// after them.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <vector>

constexpr char32_t kReplacementCharacter = 0xFFFD;

class TextDecoder {
public:
    // encoding: an iconv name ("CP949", "UTF-8").
    explicit TextDecoder(const char* encoding);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // False when iconv offers no such converter.
    bool IsOpen() const { return converter != iconv_t(-1); }
    // Replaces *text with the code points of the count bytes. Reuses *text's storage.
    // Without a converter, ASCII bytes are themselves and every other byte is U+FFFD.
    void Decode(const char* bytes, size_t count, std::vector<char32_t>* text);

private:
    iconv_t converter;
};

class Cp949Decoder : public TextDecoder {
public:
    Cp949Decoder() : TextDecoder("CP949") {}
};

class Utf8Decoder : public TextDecoder {
public:
    Utf8Decoder() : TextDecoder("UTF-8") {}
};

// Appends code point c as UTF-8; a value that is no Unicode scalar value (a surrogate, or
// beyond U+10FFFF) as U+FFFD.
void AppendUtf8(char32_t c, std::string* utf8);

// The count bytes as UTF-8.
std::string Cp949ToUtf8(const char* bytes, size_t count);
