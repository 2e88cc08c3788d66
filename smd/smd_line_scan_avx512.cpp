// Reading a line number by number is slow because each number's start waits for the end of the
// one before. Here every number is found from its point instead: one sweep over the line's
// first 128 bytes finds the points, each number's digits are gathered from the eight bytes on
// either side of its point, and all values are converted at once, eight to a register. The
// line is taken only when its numbers account for every byte that is not white space.
#include "smd/smd_line_scan_avx512.h"

#include <cstdint>

#include "smd/smd_decimal.h"
#include "smd/smd_scan.h"

#if defined(__x86_64__)
// GCC 12 warns that the undefined pass-through operands inside the AVX-512 intrinsics may be used
// uninitialized; they are not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#define SMD_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512cd,avx512vl,avx512vbmi,avx512vbmi2,popcnt")))

namespace {

const int kMaxValues = 8;

// Byte constants: i, i / 8 (the lane of byte i), and the offsets of a lane's bytes from its
// point on either side.
struct alignas(64) ByteTable {
    signed char bytes[64];
};
constexpr ByteTable MakeTable(int kind)
{
    ByteTable table{};
    for (int i = 0; i < 64; ++i) {
        const int values[] = {i, i / 8, i % 8 - 8, i % 8 + 1};
        table.bytes[i] = static_cast<signed char>(values[kind]);
    }
    return table;
}
constexpr ByteTable kByteIndex = MakeTable(0);
constexpr ByteTable kLaneOfByte = MakeTable(1);
constexpr ByteTable kBeforePoint = MakeTable(2);
constexpr ByteTable kAfterPoint = MakeTable(3);

SMD_AVX512 inline __m512i Load(const void* from) { return _mm512_loadu_si512(from); }

// isspace in the C locale: ' ' and the codes 9 to 13.
SMD_AVX512 inline __mmask64 SpaceBytes(__m512i bytes)
{
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' ')) |
           _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('\t')), _mm512_set1_epi8('\r' - '\t'));
}

// Per 64-bit lane: the number its eight digit values write, the first byte the most significant.
SMD_AVX512 inline __m512i EightDigitsValue(__m512i digits)
{
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A));
    const __m512i quads = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
    return _mm512_add_epi64(_mm512_mul_epu32(quads, _mm512_set1_epi64(10000)), _mm512_srli_epi64(quads, 32));
}

// The bytes of low:high that index picks; an index with its top bit set (before the line or
// past byte 127) gives a zero byte.
SMD_AVX512 inline __m512i Gather(__m512i low, __m512i high, __m512i index)
{
    return _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(index), low, index, high);
}

SMD_AVX512 bool ScanWithAvx512(const char* line, size_t length, int* index, float* values, int valueCount)
{
    const char* cursor = line;
    if (!ScanInt(&cursor, index)) {
        return false;
    }
    const int start = static_cast<int>(cursor - line);  // the byte after the index
    if (start >= 64) {
        return false;
    }
    // The bytes after the line read as zero.
    const __mmask64 inLineLow = length >= 64 ? ~UINT64_C(0) : (UINT64_C(1) << length) - 1;
    const __mmask64 inLineHigh = length >= 128 ? ~UINT64_C(0) : length > 64 ? (UINT64_C(1) << (length - 64)) - 1 : 0;
    const __m512i low = _mm512_maskz_mov_epi8(inLineLow, Load(line));
    const __m512i high = _mm512_maskz_mov_epi8(inLineHigh, Load(line + 64));
    const __mmask64 spaceLow = SpaceBytes(low);
    const __mmask64 spaceHigh = SpaceBytes(high);
    if (((spaceLow >> start) & 1) == 0) {
        return false;
    }

    // The positions of the first points, one to a byte.
    const __m512i pointCharacter = _mm512_set1_epi8('.');
    // (Before the index's end there are only white space, a sign and digits.)
    const __mmask64 pointLow = _mm512_cmpeq_epi8_mask(low, pointCharacter);
    const __mmask64 pointHigh = _mm512_cmpeq_epi8_mask(high, pointCharacter);
    const int lowPoints = __builtin_popcountll(pointLow);
    if (lowPoints + __builtin_popcountll(pointHigh) < valueCount) {
        return false;
    }
    const __m512i byteIndex = Load(kByteIndex.bytes);
    const __m512i lowPositions = _mm512_maskz_compress_epi8(pointLow, byteIndex);
    const __m512i highPositions =
        _mm512_maskz_compress_epi8(pointHigh, _mm512_add_epi8(byteIndex, _mm512_set1_epi8(64)));
    const __mmask64 fromHigh = _mm512_cmpge_epu8_mask(byteIndex, _mm512_set1_epi8(static_cast<char>(lowPoints)));
    const __m512i select =
        _mm512_mask_add_epi8(byteIndex, fromHigh, byteIndex, _mm512_set1_epi8(static_cast<char>(64 - lowPoints)));
    const __m512i positions = _mm512_permutex2var_epi8(lowPositions, select, highPositions);

    // Lane k (eight bytes) works on point k: the eight bytes before it and the eight after it.
    const __m512i point = _mm512_permutexvar_epi8(Load(kLaneOfByte.bytes), positions);
    const __m512i before = Gather(low, high, _mm512_add_epi8(point, Load(kBeforePoint.bytes)));
    const __m512i after = Gather(low, high, _mm512_add_epi8(point, Load(kAfterPoint.bytes)));
    const __m512i zeroCharacter = _mm512_set1_epi8('0');
    const __m512i nine = _mm512_set1_epi8(9);
    const __m512i beforeDigits = _mm512_sub_epi8(before, zeroCharacter);
    const __m512i afterDigits = _mm512_sub_epi8(after, zeroCharacter);
    const __m512i beforeNonDigits = _mm512_movm_epi8(_mm512_cmpgt_epu8_mask(beforeDigits, nine));
    const __m512i afterNonDigits = _mm512_movm_epi8(_mm512_cmpgt_epu8_mask(afterDigits, nine));

    // Integer digits: the digit bytes next to the point (8 when all are). Places: the digit
    // bytes after the point (-1 when all are, as the lowest set bit of zero is taken to be -1).
    const __m512i integerDigits = _mm512_srli_epi64(_mm512_lzcnt_epi64(beforeNonDigits), 3);
    const __m512i lowestNonDigit =
        _mm512_and_si512(afterNonDigits, _mm512_sub_epi64(_mm512_setzero_si512(), afterNonDigits));
    const __m512i places =
        _mm512_srai_epi64(_mm512_sub_epi64(_mm512_set1_epi64(63), _mm512_lzcnt_epi64(lowestNonDigit)), 3);
    const __m512i integerBits = _mm512_slli_epi64(integerDigits, 3);
    const __m512i placeBits = _mm512_slli_epi64(places, 3);
    const __m512i sixtyFour = _mm512_set1_epi64(64);

    // The number must be "[-]digits.digits" with white space (or the line's end) after it.
    const __m512i minus = _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(before, _mm512_set1_epi8('-')));
    const __m512i negative = _mm512_srli_epi64(_mm512_sllv_epi64(minus, integerBits), 63);
    const __m512i ends = _mm512_movm_epi8(SpaceBytes(after) | _mm512_cmpeq_epi8_mask(after, _mm512_setzero_si512()));
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i seven = _mm512_set1_epi64(7);
    const __mmask8 lanes = static_cast<__mmask8>((1u << valueCount) - 1);
    __mmask8 plain = _mm512_mask_test_epi64_mask(lanes, _mm512_srlv_epi64(ends, placeBits), one);
    plain &= _mm512_cmpge_epi64_mask(integerDigits, one) & _mm512_cmple_epi64_mask(integerDigits, seven);
    plain &= _mm512_cmpge_epi64_mask(places, one) & _mm512_cmple_epi64_mask(places, seven);

    // The digits on each side as integers, joined into the mantissa (at most 14 digits) and
    // scaled as the number-by-number scan scales it; values near a point halfway between two
    // floats are left to that scan.
    const __m512i integerShift = _mm512_sub_epi64(sixtyFour, integerBits);
    const __m512i integerValue =
        EightDigitsValue(_mm512_sllv_epi64(_mm512_srlv_epi64(beforeDigits, integerShift), integerShift));
    const __m512i fractionValue =
        EightDigitsValue(_mm512_sllv_epi64(afterDigits, _mm512_sub_epi64(sixtyFour, placeBits)));
    const __m512i powerOfTen = _mm512_permutexvar_epi64(places, Load(kIntegerPowersOfTen));
    const __m512i mantissa = _mm512_add_epi64(_mm512_mullo_epi64(integerValue, powerOfTen), fractionValue);
    const __m512d reciprocal = _mm512_permutexvar_pd(places, _mm512_loadu_pd(kReciprocalPowersOfTen));
    const __m512d scaled = _mm512_mul_pd(_mm512_cvtepu64_pd(mantissa), reciprocal);
    const __m512i droppedBits = _mm512_set1_epi64(static_cast<long long>(kDroppedBits));
    const __m512i windowStart = _mm512_set1_epi64(static_cast<long long>(kHalfDropped - 4));
    const __m512i dropped = _mm512_and_si512(_mm512_castpd_si512(scaled), droppedBits);
    plain &= _mm512_cmpgt_epu64_mask(_mm512_sub_epi64(dropped, windowStart), _mm512_set1_epi64(8));
    if (plain != lanes) {
        return false;
    }

    // Between the index and the last number's end, every byte that is not white space must
    // belong to a number (and the last number's end must lie among the bytes read).
    const __m512i pointAt = _mm512_and_si512(point, _mm512_set1_epi64(0xFF));
    const __m512i wordEnd = _mm512_add_epi64(pointAt, _mm512_add_epi64(places, one));
    const __m512i lastEnd = _mm512_permutexvar_epi64(_mm512_set1_epi64(valueCount - 1), wordEnd);
    const int end = static_cast<int>(_mm_cvtsi128_si64(_mm512_castsi512_si128(lastEnd)));
    if (end > 127) {
        return false;
    }
    const __m512i wordLength =
        _mm512_add_epi64(_mm512_add_epi64(integerDigits, negative), _mm512_add_epi64(places, one));
    const int64_t wordBytes = _mm512_mask_reduce_add_epi64(lanes, wordLength);
    const uint64_t fromStart = ~UINT64_C(0) << start;
    const uint64_t beforeEndLow = end >= 64 ? ~UINT64_C(0) : (UINT64_C(1) << end) - 1;
    const uint64_t beforeEndHigh = end > 64 ? (UINT64_C(1) << (end - 64)) - 1 : 0;
    const int nonSpace =
        __builtin_popcountll(~spaceLow & fromStart & beforeEndLow) + __builtin_popcountll(~spaceHigh & beforeEndHigh);
    if (nonSpace != wordBytes) {
        return false;
    }

    const __m256 rounded = _mm512_cvtpd_ps(scaled);
    const __m256i signs = _mm256_slli_epi32(_mm512_cvtepi64_epi32(negative), 31);
    _mm256_mask_storeu_ps(values, lanes, _mm256_xor_ps(rounded, _mm256_castsi256_ps(signs)));
    return true;
}

bool Avx512Available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512cd") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
}

}  // namespace

bool PlainNumberLineScanAvailable()
{
    static const bool available = Avx512Available();
    return available;
}

bool ScanPlainNumberLine(const char* line, size_t length, int* index, float* values, int valueCount)
{
    return PlainNumberLineScanAvailable() && valueCount <= kMaxValues &&
           ScanWithAvx512(line, length, index, values, valueCount);
}

#else

bool PlainNumberLineScanAvailable() { return false; }

bool ScanPlainNumberLine(const char*, size_t, int*, float*, int) { return false; }

#endif
