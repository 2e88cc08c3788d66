// Line scanning equivalent to the C library's "%s", "%d" and "%f", written out because the
// reader scans millions of numbers and sscanf spends most of its time parsing its format.
#include "smd/smd_scan.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "smd/smd_decimal.h"
#include "smd/smd_model.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

// Whether a double lies within four units of its last place of a point halfway between two
// floats, where a product with a rounded power of ten may round to the wrong float.
bool NearHalfway(double scaled)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &scaled, sizeof bits);
    return (bits & kDroppedBits) - (kHalfDropped - 4) <= 8;
}

// The value of eight digits given as bytes 0..9, the first in the lowest byte.
uint64_t EightDigitsValue(uint64_t v)
{
    v = v * 10 + (v >> 8);
    v = ((v & UINT64_C(0x000000FF000000FF)) * UINT64_C(0x000F424000000064) +
         ((v >> 16) & UINT64_C(0x000000FF000000FF)) * UINT64_C(0x0000271000000001)) >>
        32;
    return v & 0xFFFFFFFF;
}

// Appends the run of decimal digits at p to *mantissa (which wraps beyond 19 digits; callers
// count the digits) and returns the end of the run. Eight bytes at a time while they lie
// before limit: the digits are found and combined with a few multiplications.
const char* ReadDigits(const char* p, const char* limit, uint64_t* mantissa)
{
    uint64_t m = *mantissa;
    while (limit - p >= 8) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, p, sizeof chunk);
        // A byte below '0' sets its top bit in values, a byte above '9' in the sum; borrows and
        // carries only move toward later bytes, past the first non-digit.
        const uint64_t values = chunk - UINT64_C(0x3030303030303030);
        const uint64_t nonDigits = (values | (chunk + UINT64_C(0x4646464646464646))) & UINT64_C(0x8080808080808080);
        const int count = nonDigits == 0 ? 8 : __builtin_ctzll(nonDigits) / 8;
        if (count == 0) {
            *mantissa = m;
            return p;
        }
        m = m * kIntegerPowersOfTen[count] + EightDigitsValue(values << (8 * (8 - count)));
        p += count;
        if (count < 8) {
            *mantissa = m;
            return p;
        }
    }
    while (IsDigit(*p)) {
        m = m * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    *mantissa = m;
    return p;
}

// Any decimal form: digits, point, digits, exponent. Returns the end of the number, or null when
// sscanf must decide (no digits, hexadecimal, infinity, NaN, an exponent without digits, or
// more than 19 digits).
const char* ScanAnyDecimal(const char* p, const char* limit, uint64_t* mantissa, int* exponent)
{
    const char* integerStart = p;
    p = ReadDigits(p, limit, mantissa);
    int digits = static_cast<int>(p - integerStart);
    int places = 0;
    if (digits > 0 && (*p == 'x' || *p == 'X')) {
        return nullptr;
    }
    if (*p == '.') {
        ++p;
        const char* fractionStart = p;
        p = ReadDigits(p, limit, mantissa);
        places = static_cast<int>(p - fractionStart);
        digits += places;
    }
    if (digits == 0 || digits > 19) {
        return nullptr;
    }
    *exponent = -places;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-') {
            negativeExponent = *q == '-';
            ++q;
        }
        if (!IsDigit(*q)) {
            return nullptr;
        }
        int written = 0;
        while (IsDigit(*q)) {
            if (written < 100000) {
                written = written * 10 + (*q - '0');
            }
            ++q;
        }
        *exponent += negativeExponent ? -written : written;
        p = q;
    }
    return p;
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
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!IsDigit(*p)) {
        return false;
    }
    int64_t magnitude = 0;
    while (IsDigit(*p)) {
        if (magnitude <= INT64_C(1) << 40) {
            magnitude = magnitude * 10 + (*p - '0');
        }
        ++p;
    }
    if (negative) {
        *value = magnitude > -static_cast<int64_t>(INT_MIN) ? INT_MIN : static_cast<int>(-magnitude);
    } else {
        *value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
    }
    *cursor = p;
    return true;
}

namespace {

// The mantissa m (at most 19 digits) is scaled by 10^e in double precision: m * 10^e for e >= 0
// (exact operands, one correct rounding), m * (1 / 10^-e) otherwise (within two units of the
// last place). Rounding that double to float gives the correctly rounded float unless the double
// lies at, or for the reciprocal within a few units of, a point halfway between two floats;
// those few cases divide exactly instead, and a double exactly halfway, like every form outside
// the common ones, goes to sscanf. start is the number's sign or first digit, p its first
// digit. Returns the end of the number, or null when nothing was read.
const char* ScanAnyFloat(const char* start, const char* p, const char* limit, bool negative, float* value)
{
    uint64_t mantissa = 0;
    int exponent = 0;
    const char* end = ScanAnyDecimal(p, limit, &mantissa, &exponent);
    if (end == nullptr) {
        return ScanFloatWithLibrary(start, value);
    }
    if (mantissa == 0) {
        *value = negative ? -0.0f : 0.0f;
        return end;
    }
    if (mantissa > (UINT64_C(1) << 53) || exponent < -22 || exponent > 22) {
        return ScanFloatWithLibrary(start, value);
    }
    double scaled = static_cast<double>(mantissa);
    uint64_t bits = 0;
    if (exponent >= 0) {
        scaled *= kPowersOfTen[exponent];
    } else {
        scaled *= kReciprocalPowersOfTen[-exponent];
        if (NearHalfway(scaled)) {
            scaled = static_cast<double>(mantissa) / kPowersOfTen[-exponent];
        }
    }
    if (scaled < FLT_MIN || scaled > FLT_MAX) {
        return ScanFloatWithLibrary(start, value);
    }
    std::memcpy(&bits, &scaled, sizeof bits);
    if ((bits & kDroppedBits) == kHalfDropped) {
        return ScanFloatWithLibrary(start, value);
    }
    const float rounded = static_cast<float>(scaled);
    *value = negative ? -rounded : rounded;
    return end;
}

// "%f" from cursor: white space, an optional sign, then the number.
inline const char* ScanFloatAt(const char* cursor, const char* limit, float* value)
{
    const char* start = SkipSpace(cursor);
    const char* p = start;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    return ScanAnyFloat(start, p, limit, negative, value);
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
