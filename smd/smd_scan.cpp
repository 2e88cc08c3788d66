// Line scanning equivalent to the C library's "%s", "%d" and "%f", written out because the
// reader scans millions of numbers and sscanf spends most of its time parsing its format.
#include "smd/smd_scan.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "smd/smd_model.h"

namespace {

// The white space of isspace in the C locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* SkipSpace(const char* p) {
    while (IsSpace(*p)) {
        ++p;
    }
    return p;
}

// Powers of ten that a double holds exactly.
const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool ScanFloatWithLibrary(const char** cursor, const char* start, float* value) {
    int consumed = 0;
    if (std::sscanf(start, "%f%n", value, &consumed) != 1) {
        return false;
    }
    *cursor = start + consumed;
    return true;
}

}  // namespace

bool ScanWord(const char* line, char* word, const char** rest) {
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

bool ScanInt(const char** cursor, int* value) {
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

// The decimal mantissa goes into a 64-bit integer and is scaled by an exact power of ten in
// double precision, which rounds correctly (both operands exact). Rounding that double to
// float gives the correctly rounded float unless the double lies exactly halfway between two
// floats; that case, and every form outside the common one, goes to sscanf.
bool ScanFloat(const char** cursor, float* value) {
    const char* start = SkipSpace(*cursor);
    const char* p = start;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint64_t mantissa = 0;
    int significantDigits = 0;
    int exponent = 0;
    bool anyDigit = false;
    bool tooManyDigits = false;
    while (IsDigit(*p)) {
        anyDigit = true;
        if (mantissa != 0 || *p != '0') {
            if (significantDigits < 19) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
                ++significantDigits;
            } else {
                tooManyDigits = true;
            }
        }
        ++p;
    }
    if (anyDigit && (*p == 'x' || *p == 'X')) {
        return ScanFloatWithLibrary(cursor, start, value);  // hexadecimal
    }
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            anyDigit = true;
            if (mantissa != 0 || *p != '0') {
                if (significantDigits < 19) {
                    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
                    ++significantDigits;
                } else {
                    tooManyDigits = true;
                }
            }
            if (!tooManyDigits) {
                --exponent;
            }
            ++p;
        }
    }
    if (!anyDigit) {
        if (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N') {
            return ScanFloatWithLibrary(cursor, start, value);  // infinity, NaN
        }
        return false;
    }
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-') {
            negativeExponent = *q == '-';
            ++q;
        }
        if (!IsDigit(*q)) {
            return ScanFloatWithLibrary(cursor, start, value);
        }
        int written = 0;
        while (IsDigit(*q)) {
            if (written < 100000) {
                written = written * 10 + (*q - '0');
            }
            ++q;
        }
        exponent += negativeExponent ? -written : written;
        p = q;
    }
    if (tooManyDigits) {
        return ScanFloatWithLibrary(cursor, start, value);
    }
    if (mantissa == 0) {
        *value = negative ? -0.0f : 0.0f;
        *cursor = p;
        return true;
    }
    if (mantissa > (UINT64_C(1) << 53) || exponent < -22 || exponent > 22) {
        return ScanFloatWithLibrary(cursor, start, value);
    }
    double scaled = static_cast<double>(mantissa);
    scaled = exponent < 0 ? scaled / kPowersOfTen[-exponent] : scaled * kPowersOfTen[exponent];
    if (scaled < FLT_MIN || scaled > FLT_MAX) {
        return ScanFloatWithLibrary(cursor, start, value);
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &scaled, sizeof bits);
    // The 29 bits a float drops from a double's mantissa: exactly one half means a tie.
    if ((bits & ((UINT64_C(1) << 29) - 1)) == (UINT64_C(1) << 28)) {
        return ScanFloatWithLibrary(cursor, start, value);
    }
    const float rounded = static_cast<float>(scaled);
    *value = negative ? -rounded : rounded;
    *cursor = p;
    return true;
}

bool ScanWordNumber(const char* line, char* word, int* number) {
    const char* rest = nullptr;
    if (!ScanWord(line, word, &rest)) {
        return false;
    }
    return ScanInt(&rest, number);
}

bool ScanNodeLine(const char* line, int* index, char* name, int* parent) {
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
    if (length > SMD_NAME_SIZE - 1) {
        length = SMD_NAME_SIZE - 1;
    }
    std::memcpy(name, p, length);
    name[length] = '\0';
    p = closing + 1;
    return ScanInt(&p, parent);
}

bool ScanIndexAndFloats(const char* line, int* index, float* values, int valueCount) {
    const char* p = line;
    if (!ScanInt(&p, index)) {
        return false;
    }
    for (int i = 0; i < valueCount; ++i) {
        if (!ScanFloat(&p, &values[i])) {
            return false;
        }
    }
    return true;
}
