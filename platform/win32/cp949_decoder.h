// Code page 949 (Korean, a superset of EUC-KR), the encoding of the system's text, decoded
// with iconv. The font stand-in draws the code points; the window title and the message box
// take them as UTF-8. Bytes that are not a valid CP949 sequence each become U+FFFD and
// decoding goes on after them.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <vector>

constexpr char32_t kReplacementCharacter = 0xFFFD;

class Cp949Decoder {
public:
    Cp949Decoder();
    ~Cp949Decoder();
    Cp949Decoder(const Cp949Decoder&) = delete;
    Cp949Decoder& operator=(const Cp949Decoder&) = delete;

    // False when iconv offers no CP949 converter.
    bool IsOpen() const { return converter != iconv_t(-1); }
    // Replaces *text with the code points of the count bytes. Reuses *text's storage.
    // Without a converter, ASCII bytes are themselves and every other byte is U+FFFD.
    void Decode(const char* bytes, size_t count, std::vector<char32_t>* text);

private:
    iconv_t converter;
};

// The count bytes as UTF-8.
std::string Cp949ToUtf8(const char* bytes, size_t count);
