// Line scanning equivalent to the C library's "%s", "%d" and "%f": numbers through
// std::from_chars, because the reader scans millions of them and sscanf spends most of its time
// parsing its format.
#include "smd/smd_scan.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "smd/smd_model.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten that a float holds exactly: a short decimal's digits are divided by one.
constexpr float kFloatTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};

const char* SkipSpace(const char* p)
{
    while (IsSpace(*p)) {
        ++p;
    }
    return p;
}

// sscanf itself, for the forms the scanner leaves to it: the end of the number, or null.
const char* ScanFloatWithLibrary(const char* start, float* value)
{
    int consumed = 0;
    if (std::sscanf(start, "%f%n", value, &consumed) != 1) {
        return nullptr;
    }
    return start + consumed;
}

}  // namespace

bool ScanWord(const char* line, char* word, const char** rest)
{
    const char* p = SkipSpace(line);
    int length = 0;
    while (p[length] != '\0' && !IsSpace(p[length]) && length < SMD_NAME_SIZE - 1) {
        word[length] = p[length];
        ++length;
    }
    word[length] = '\0';
    if (rest != nullptr) {
        *rest = p + length;
    }
    return length > 0;
}

bool ScanFirstWord(const char* line, size_t length, char* word)
{
    size_t at = 0;
    while (at < length && IsSpace(line[at])) {
        ++at;
    }
    if (at == length || line[at] == '\0') {
        word[0] = '\0';
        return false;
    }
#if defined(__SSE2__)
    // The word ends at the first white space or zero byte; the line break is one of them.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
    const __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
    const __m128i ends = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_setzero_si128())),
        _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8('\r' - '\t')), fromTab));
    const unsigned endBits = static_cast<unsigned>(_mm_movemask_epi8(ends));
    if (endBits != 0) {
        const int wordLength = __builtin_ctz(endBits);
        const __m128i inWord = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(wordLength)),
                                              _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(word), _mm_and_si128(bytes, inWord));
        return true;
    }
#endif
    return ScanWord(line + at, word, nullptr);
}

bool ScanInt(const char** cursor, int* value)
{
    const char* p = SkipSpace(*cursor);
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    const char* end = p;
    while (IsDigit(*end)) {
        ++end;
    }
    if (end == p) {
        return false;
    }
    // Up to 9 digits fit without overflow; beyond 64 bits the magnitude saturates like one just
    // beyond the int range.
    uint64_t magnitude = 0;
    if (end - p <= 9) {
        for (const char* digit = p; digit < end; ++digit) {
            magnitude = 10 * magnitude + static_cast<uint64_t>(*digit - '0');
        }
    } else if (std::from_chars(p, end, magnitude).ec != std::errc()) {
        magnitude = UINT64_MAX;
    }
    const uint64_t limit = negative ? static_cast<uint64_t>(INT_MAX) + 1 : static_cast<uint64_t>(INT_MAX);
    const int64_t clamped = static_cast<int64_t>(magnitude < limit ? magnitude : limit);
    *value = static_cast<int>(negative ? -clamped : clamped);
    *cursor = end;
    return true;
}

// Its digits m < 2^24 and the power of ten 10^k (k <= 7) are both exact floats, so one float
// division gives the correctly rounded value, as from_chars does.
const char* ScanShortDecimal(const char* p, float* value)
{
    if (!IsDigit(*p)) {
        return nullptr;
    }
    uint32_t digits = 0;
    int count = 0;
    for (; IsDigit(*p) && count <= 7; ++p, ++count) {
        digits = 10 * digits + static_cast<uint32_t>(*p - '0');
    }
    int fraction = 0;
    if (*p == '.') {
        for (++p; IsDigit(*p) && count <= 7; ++p, ++count, ++fraction) {
            digits = 10 * digits + static_cast<uint32_t>(*p - '0');
        }
    }
    if (count > 7 || *p == 'e' || *p == 'E') {
        return nullptr;
    }
    *value = static_cast<float>(digits) / kFloatTens[fraction];
    return p;
}

namespace {

// The bytes below byte count of a word: count 0 to 7.
uint64_t LowBytes(int count) { return (UINT64_C(1) << (8 * count)) - 1; }

// The value of up to eight digit values (0 to 9) a byte each, the first byte the most significant.
uint32_t EightDigitsValue(uint64_t digits)
{
    digits = digits * 10 + (digits >> 8);
    return static_cast<uint32_t>(((digits & UINT64_C(0x000000FF000000FF)) * (100 + (UINT64_C(1000000) << 32)) +
                                  ((digits >> 16) & UINT64_C(0x000000FF000000FF)) * (1 + (UINT64_C(10000) << 32))) >>
                                 32);
}

}  // namespace

// The digits before the point end at the lowest byte that is not a digit, those after it at the
// next one (or at byte 8, when p[8] is not a digit either). Any other form, including the ones
// ScanShortDecimal refuses, goes to it.
const char* ScanShortDecimalPadded(const char* p, float* value)
{
    uint64_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    const uint64_t digits = bytes ^ UINT64_C(0x3030303030303030);
    // A byte's top bit is set where it is not a digit; a carry can reach only bytes above one.
    const uint64_t nonDigits = (digits | (digits + UINT64_C(0x7676767676767676))) & UINT64_C(0x8080808080808080);
    const int integerDigits = std::countr_zero(nonDigits) >> 3;
    if (integerDigits == 0 || integerDigits == 8 || p[integerDigits] != '.') {
        return ScanShortDecimal(p, value);
    }
    const uint64_t afterPoint = nonDigits & (nonDigits - 1);
    const int end = afterPoint != 0 ? std::countr_zero(afterPoint) >> 3 : 8;
    if (end == 8 && IsDigit(p[8])) {
        return ScanShortDecimal(p, value);
    }
    if (p[end] == 'e' || p[end] == 'E') {
        return nullptr;
    }
    const int count = end - 1;  // at most 7: exact in a float, as ScanShortDecimal requires
    const uint64_t packed =
        (digits & LowBytes(integerDigits)) | ((digits >> 8) & LowBytes(count) & ~LowBytes(integerDigits));
    *value = static_cast<float>(EightDigitsValue(packed << (8 * (8 - count)))) / kFloatTens[count - integerDigits];
    return p + end;
}

namespace {

// "%f" from cursor: white space, an optional sign, then the number, read by std::from_chars,
// which rounds as sscanf does. The forms that from_chars reads otherwise or not at all go to
// sscanf itself: hexadecimal, an exponent without digits, values beyond the float range and
// anything from_chars refuses. Returns the end of the number, or null when there is none.
const char* ScanFloatAt(const char* cursor, const char* limit, float* value)
{
    const char* start = SkipSpace(cursor);
    const char* p = start;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    if (*p == '+' || *p == '-' || (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
        return ScanFloatWithLibrary(start, value);
    }
    float parsed = 0.0f;
    if (const char* end = ScanShortDecimal(p, &parsed)) {
        *value = negative ? -parsed : parsed;
        return end;
    }
    const std::from_chars_result result = std::from_chars(p, limit, parsed, std::chars_format::general);
    if (result.ec != std::errc() || *result.ptr == 'e' || *result.ptr == 'E') {
        return ScanFloatWithLibrary(start, value);
    }
    *value = negative ? -parsed : parsed;
    return result.ptr;
}

}  // namespace

bool ScanFloat(const char** cursor, const char* limit, float* value)
{
    const char* end = ScanFloatAt(*cursor, limit, value);
    if (end == nullptr) {
        return false;
    }
    *cursor = end;
    return true;
}

bool ScanWordNumber(const char* line, char* word, int* number)
{
    const char* rest = nullptr;
    if (!ScanWord(line, word, &rest)) {
        return false;
    }
    return ScanInt(&rest, number);
}

bool ScanNodeLine(const char* line, int* index, char* name, int* parent, const char** wholeName, size_t* wholeLength)
{
    const char* p = line;
    if (!ScanInt(&p, index)) {
        return false;
    }
    p = SkipSpace(p);
    if (*p != '"') {
        return false;
    }
    ++p;
    const char* closing = std::strchr(p, '"');
    if (closing == nullptr || closing == p) {
        return false;
    }
    size_t length = static_cast<size_t>(closing - p);
    if (wholeName != nullptr && wholeLength != nullptr) {
        *wholeName = p;
        *wholeLength = length;
    }
    if (length > SMD_NAME_SIZE - 1) {
        length = SMD_NAME_SIZE - 1;
    }
    std::memcpy(name, p, length);
    name[length] = '\0';
    p = closing + 1;
    return ScanInt(&p, parent);
}

bool ScanIndexAndFloats(const char* line, const char* limit, int* index, float* values, int valueCount)
{
    const char* p = line;
    if (!ScanInt(&p, index)) {
        return false;
    }
    for (int i = 0; i < valueCount; ++i) {
        p = ScanFloatAt(p, limit, &values[i]);
        if (p == nullptr) {
            return false;
        }
    }
    return true;
}
