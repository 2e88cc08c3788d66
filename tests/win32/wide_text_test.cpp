// MultiByteToWideChar: the system's own text (code page 949) and names of files (UTF-8) as code
// points, with U+FFFD for bytes that are no valid sequence.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_internal.h"

namespace {

// Converts into a 64-slot buffer and copies each WCHAR into a char32_t; the single expected
// element for the case beyond the basic plane shows each WCHAR here holds a whole code point, and
// a failed conversion gives count 0 and an empty string.
std::u32string Widen(UINT codePage, const std::string& bytes)
{
    WCHAR wide[64] = {};
    // An explicit byte count means no terminating zero is read, written or counted.
    const int count = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide, 64);
    return std::u32string(wide, wide + count);
}

TEST(WideText, code_page_949_and_utf8_each_decode_their_own_bytes)
{
    const struct {
        const char* name;
        UINT codePage;
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"ASCII is the same in both", CP_UTF8, "Ref.smd", U"Ref.smd"},
        {"Hangul in UTF-8", CP_UTF8, "\xEB\xAA\xA8\xEB\x8D\xB8", U"\uBAA8\uB378"},
        {"kana in UTF-8", CP_UTF8, "\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB", U"\u30E2\u30C7\u30EB"},
        {"beyond the basic plane", CP_UTF8, "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"Hangul in CP949", 949, "\xB1\xA4\xBF\xF8", U"\uAD11\uC6D0"},
        {"CP949 bytes read as UTF-8", CP_UTF8, "\xB1\xA4", U"\uFFFD\uFFFD"},
        {"a cut UTF-8 sequence at the end", CP_UTF8, "a\xEB\xAA", U"a\uFFFD\uFFFD"},
        {"an overlong form", CP_UTF8, "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"an encoded surrogate", CP_UTF8, "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
    };
    // Each failure is labelled with its case name, so one bad decoding does not hide the others.
    for (const auto& c : cases) {
        EXPECT_EQ(Widen(c.codePage, c.bytes), c.expected) << c.name;
    }
}

TEST(WideText, counts_the_terminating_zero_with_minus_one_and_refuses_what_does_not_fit)
{
    WCHAR wide[8] = {};
    // With length -1 the zero is converted and counted: the one code point of the multibyte
    // sequence, 'x' and the zero make 3; a null buffer with size 0 asks only for that count.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xEB\xAA\xA8x", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xEB\xAA\xA8x", -1, wide, 8), 3);
    EXPECT_EQ(std::u32string(wide, wide + 3), std::u32string(U"\uBAA8x", 3));
    // "abcd" plus its zero needs 5 slots, one more than the 4 given, so nothing is reported
    // converted.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcd", -1, wide, 4), 0) << "the zero does not fit";
    // Only UTF-8 and code page 949 are offered, so 1252 fails.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 8), 0) << "a code page not offered";
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 8), 0);
}

}  // namespace
