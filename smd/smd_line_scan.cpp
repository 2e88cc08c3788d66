// Reading a line number by number is slow because each number's start waits for the end of the
// one before. Here every number is found from its point instead: one sweep over the line's
// first 128 bytes finds the points and the white space, the eight bytes on either side of each
// point fill one 64-bit lane of eight, and all values are converted at once. The line is taken
// only when its numbers account for every byte that is not white space.
//
// The scan is written once, on the compiler's vector types, and compiled for each instruction
// set: with AVX-512 eight lanes are one register, with AVX2 two registers of four. Each
// instruction set gives the few steps those types cannot say well (the sweep, finding the
// points' bytes, counting digits, combining them, looking up powers of ten); its entry point
// is flattened, so that the whole scan is compiled for it.
#include "smd/smd_line_scan.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "smd/smd_decimal.h"
#include "smd/smd_scan.h"

namespace {

// The longest line, line break included, that the reader takes whole.
const size_t kLongestLine = 255;

// PassPlainNumberLines with Isa::LineBreaks, which gives the line breaks among 64 bytes, one bit
// a byte.
template <class Isa>
inline int PassLines(const char* text, size_t size, size_t* start, int maxLines)
{
    size_t lineStart = *start;
    int passed = 0;
    bool numberLines = true;
    // Each piece of 64 bytes holds the rest of the line at lineStart, or a part of it.
    for (size_t block = lineStart; numberLines && passed < maxLines && block < size; block += 64) {
        for (uint64_t breaks = Isa::LineBreaks(text + block); breaks != 0; breaks &= breaks - 1) {
            const size_t lineEnd = block + static_cast<size_t>(std::countr_zero(breaks)) + 1;
            numberLines = IsNumberStart(text[lineStart]) && lineEnd - lineStart <= kLongestLine;
            if (!numberLines) {
                break;
            }
            lineStart = lineEnd;
            if (++passed == maxLines) {
                break;
            }
        }
        numberLines = numberLines && block + 64 - lineStart < kLongestLine;
    }
    *start = lineStart;
    return passed;
}

// Line breaks found byte by byte, where no wide registers are known.
struct Bytewise {
    static uint64_t LineBreaks(const char* from)
    {
        uint64_t breaks = 0;
        for (int i = 0; i < 64; ++i) {
            breaks |= static_cast<uint64_t>(from[i] == '\n') << i;
        }
        return breaks;
    }
};

}  // namespace

#if defined(__x86_64__)
// GCC 12 warns that the undefined pass-through operands inside the AVX-512 intrinsics may be used
// uninitialized; they are not. And the lane sets are passed only between functions that are
// inlined into each entry point, so its note that passing them changes the calling convention
// does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#pragma GCC diagnostic ignored "-Wpsabi"
#else
#include <immintrin.h>
#endif

namespace {

// kLanes 64-bit lanes, seen as bytes, 16- and 32-bit words and doubles.
template <int kLanes>
struct Lanes {
    typedef uint8_t U8 __attribute__((vector_size(8 * kLanes)));
    typedef uint64_t U64 __attribute__((vector_size(8 * kLanes)));
    typedef int64_t I64 __attribute__((vector_size(8 * kLanes)));
    typedef double F64 __attribute__((vector_size(8 * kLanes)));
    typedef float F32 __attribute__((vector_size(4 * kLanes)));
};

// The points and the white space among a line's first 128 bytes, one bit a byte; bytes past
// the line are neither.
struct LineBits {
    uint64_t points[2];
    uint64_t spaces[2];
};

// The bytes of a line, as a mask of its first 128.
LineBits InLineBytes(size_t length)
{
    const uint64_t low = length >= 64 ? ~UINT64_C(0) : (UINT64_C(1) << length) - 1;
    const uint64_t high = length >= 128 ? ~UINT64_C(0) : length > 64 ? (UINT64_C(1) << (length - 64)) - 1 : 0;
    return {{low, high}, {low, high}};
}

// The index, read before any wide register is live (the call would have to save them), and
// the byte after it. Indices of one or two digits at the line's start, the most common, are read
// here; any other form as the number-by-number scan reads it.
inline bool ReadIndex(const char* line, int* index, int* start)
{
    const unsigned first = static_cast<unsigned char>(line[0]) - '0';
    const unsigned second = static_cast<unsigned char>(line[1]) - '0';
    if (first <= 9 && second > 9) {
        *index = static_cast<int>(first);
        *start = 1;
        return true;
    }
    if (first <= 9 && static_cast<unsigned>(static_cast<unsigned char>(line[2]) - '0') > 9) {
        *index = static_cast<int>(10 * first + second);
        *start = 2;
        return true;
    }
    const char* cursor = line;
    if (!ScanInt(&cursor, index)) {
        return false;
    }
    *start = static_cast<int>(cursor - line);
    return *start < 64;
}

// Whether the byte after the index is white space.
inline bool SpaceAt(const LineBits& bits, int start) { return ((bits.spaces[0] >> start) & 1) != 0; }

// One group of lanes read: per number its value, its length in bytes and its places, and
// whether it is plain.
template <int kLanes, typename L = Lanes<kLanes>>
struct Numbers {
    typename L::F32 values;
    typename L::I64 plain;
    typename L::I64 length;
    typename L::I64 places;
};

// The numbers around a group of points: before holds the eight bytes before each point, after
// the eight after it. The number must be "[-]digits.digits" with white space (or the line's
// end) after it: 1 to 7 digits on each side, and one of the bytes 0, 9 to 13 and 32 where the
// places end. Its digits on each side are read as integers, joined into the mantissa (at most
// 14 digits, exact in a double) and scaled as the number-by-number scan scales it; values near a
// point halfway between two floats are left to that scan.
template <class Isa, typename L = Lanes<Isa::kLanes>>
inline Numbers<Isa::kLanes> ReadNumbers(const typename L::U64& before, const typename L::U64& after)
{
    typedef typename L::U8 U8;
    typedef typename L::U64 U64;
    typedef typename L::I64 I64;
    typedef typename L::F64 F64;
    const U8 beforeDigits = (U8)before - '0';
    const U8 afterDigits = (U8)after - '0';
    I64 integerDigits;
    I64 places;
    Isa::CountDigits((U64)(beforeDigits > 9), (U64)(afterDigits > 9), &integerDigits, &places);
    const U64 integerBits = (U64)(integerDigits * 8) & 63;
    const U64 placeBits = (U64)(places * 8) & 63;

    const U64 minus = (U64)((U8)before == '-');
    const I64 negative = (I64)((minus << integerBits) >> 63);
    const U64 ending = (after >> placeBits) & 0xFF;
    const uint64_t endingBytes = (UINT64_C(1) << 0) | (UINT64_C(0x1F) << 9) | (UINT64_C(1) << 32);
    U64 bad = (U64)((U64)(integerDigits - 1) > 6) | (U64)((U64)(places - 1) > 6);
    bad |= (ending >> 6) | (~(endingBytes >> (ending & 63)) & 1);

    U64 integerValue;
    U64 fractionValue;
    Isa::DigitsValue((U64)beforeDigits >> ((64 - integerBits) & 63) << ((64 - integerBits) & 63), &integerValue);
    Isa::DigitsValue((U64)afterDigits << ((64 - placeBits) & 63), &fractionValue);
    U64 power;
    F64 reciprocal;
    Isa::LookUpScales(places, &power, &reciprocal);
    // All the digits as one integer, below 10^14 (2^47), and that as a double, exactly, from its bits.
    U64 mantissa;
    Isa::Multiply32(integerValue, power, &mantissa);
    mantissa += fractionValue;
    const F64 scaled = ((F64)(mantissa | UINT64_C(0x4330000000000000)) - 0x1p52) * reciprocal;
    const I64 window = ((I64)scaled & static_cast<int64_t>(kDroppedBits)) - static_cast<int64_t>(kHalfDropped - 4);
    bad |= (U64)((U64)window <= 8);

    Numbers<Isa::kLanes> numbers;
    numbers.plain = (I64)(bad == 0);
    numbers.length = integerDigits + places + 1 + negative;
    numbers.places = places;
    const U64 sign = (U64)negative << 63;
    numbers.values = __builtin_convertvector((F64)((U64)scaled | sign), typename L::F32);
    return numbers;
}

// The numbers of a line whose index ends at byte start and whose last number's point is at
// lastPoint, from the bytes around their points in groups of kLanes (see ReadNumbers): all must be plain, and between
// the index and the last number's end every byte that is not white space must belong to a number (and that end must lie
// among the bytes read). Spare lanes repeat the last number. *valuesEnd: the byte after the last number.
template <class Isa, int kValues, typename L = Lanes<Isa::kLanes>>
inline bool ConvertNumbers(const LineBits& bits, int start, int lastPoint, const typename L::U64* before,
                           const typename L::U64* after, float* values, size_t* valuesEnd)
{
    const int kLanes = Isa::kLanes;
    const int kGroups = 8 / kLanes;
    Numbers<kLanes> numbers[kGroups];
    typename L::I64 plain = {};
    typename L::I64 wordLengths = {};
#pragma GCC unroll 2
    for (int group = 0; group < kGroups; ++group) {
        numbers[group] = ReadNumbers<Isa>(before[group], after[group]);
        plain = group == 0 ? numbers[group].plain : plain & numbers[group].plain;
        wordLengths += numbers[group].length;
    }
    if (!Isa::AllSet(plain)) {
        return false;
    }
    int64_t wordBytes = Isa::Sum(wordLengths);
    const int end = lastPoint + 1 + static_cast<int>(numbers[(kValues - 1) / kLanes].places[(kValues - 1) % kLanes]);
    if (end > 127) {
        return false;
    }
    wordBytes -= (8 - kValues) * numbers[kGroups - 1].length[kLanes - 1];
    const uint64_t fromStart = ~UINT64_C(0) << start;
    const uint64_t beforeEndLow = end >= 64 ? ~UINT64_C(0) : (UINT64_C(1) << end) - 1;
    const uint64_t beforeEndHigh = end > 64 ? (UINT64_C(1) << (end - 64)) - 1 : 0;
    const int nonSpace =
        std::popcount(~bits.spaces[0] & fromStart & beforeEndLow) + std::popcount(~bits.spaces[1] & beforeEndHigh);
    if (nonSpace != wordBytes) {
        return false;
    }
    *valuesEnd = static_cast<size_t>(end);
    float read[8];
#pragma GCC unroll 2
    for (int group = 0; group < kGroups; ++group) {
        std::memcpy(read + group * kLanes, &numbers[group].values, sizeof numbers[group].values);
    }
    std::memcpy(values, read, sizeof(float) * kValues);
    return true;
}

uint64_t Load8(const char* from)
{
    uint64_t bytes = 0;
    std::memcpy(&bytes, from, sizeof bytes);
    return bytes;
}

// The eight bytes before the point at byte at, those before the line as zeros.
uint64_t BytesBefore(const char* line, int at)
{
    const int from = at < 8 ? 0 : at - 8;
    return Load8(line + from) << (8 * (8 - at + from));
}

#define SMD_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define SMD_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt")))

// AVX2: the steps on two registers of four lanes.
struct Avx2 {
    static const int kLanes = 4;
    typedef Lanes<4> L;

    // The digit bytes next to the point on either side, from the non-digit bytes (all ones):
    // the bytes below the lowest non-digit are counted, with the bytes before the point reversed
    // so that the one next to it comes first.
    SMD_AVX2 static void CountDigits(const L::U64& beforeNonDigits, const L::U64& afterNonDigits, L::I64* integerDigits,
                                     L::I64* places)
    {
        const __m256i nearestFirst = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4,
                                                      3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
        *integerDigits = BytesBelowLowest((L::U64)_mm256_shuffle_epi8((__m256i)beforeNonDigits, nearestFirst));
        *places = BytesBelowLowest(afterNonDigits);
    }

    // Per lane: the bytes below its lowest non-zero byte (8 when there is none).
    SMD_AVX2 static L::I64 BytesBelowLowest(const L::U64& bytes)
    {
        const L::U64 below = ~bytes & (bytes - 1) & UINT64_C(0x0101010101010101);
        return (L::I64)_mm256_sad_epu8((__m256i)below, _mm256_setzero_si256());
    }

    // Per lane: the number its eight digit values write, the first byte the most significant.
    SMD_AVX2 static void DigitsValue(const L::U64& digits, L::U64* value)
    {
        const __m256i pairs = _mm256_maddubs_epi16((__m256i)digits, _mm256_set1_epi16(0x010A));
        const __m256i quads = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
        *value =
            (L::U64)_mm256_add_epi64(_mm256_mul_epu32(quads, _mm256_set1_epi64x(10000)), _mm256_srli_epi64(quads, 32));
    }

    SMD_AVX2 static bool AllSet(const L::I64& mask) { return _mm256_movemask_pd((__m256d)mask) == 0xF; }

    SMD_AVX2 static uint64_t LineBreaks(const char* from)
    {
        const __m256i lineFeed = _mm256_set1_epi8('\n');
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
        return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lineFeed))) |
               static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lineFeed))))
                   << 32;
    }

    static SMD_AVX2 __attribute__((flatten)) int PassLines(const char* text, size_t size, size_t* start, int maxLines)
    {
        return ::PassLines<Avx2>(text, size, start, maxLines);
    }

    SMD_AVX2 static int64_t Sum(const L::I64& v)
    {
        const __m128i pairs =
            _mm_add_epi64(_mm256_castsi256_si128((__m256i)v), _mm256_extracti128_si256((__m256i)v, 1));
        return _mm_cvtsi128_si64(_mm_add_epi64(pairs, _mm_unpackhi_epi64(pairs, pairs)));
    }

    // 10^places in the low 32 bits, permuted from the powers, and its reciprocal, gathered from
    // its table (places is 0 to 8; the power is wrong for 8, which no plain number has).
    SMD_AVX2 static void LookUpScales(const L::I64& places, L::U64* power, L::F64* reciprocal)
    {
        const __m256i powers = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kIntegerPowersOfTen));
        *power = (L::U64)_mm256_permutevar8x32_epi32(powers, (__m256i)places);
        *reciprocal = (L::F64)_mm256_i64gather_pd(kReciprocalPowersOfTen, (__m256i)places, 8);
    }

    // The products of the low 32 bits of each lane.
    SMD_AVX2 static void Multiply32(const L::U64& a, const L::U64& b, L::U64* product)
    {
        *product = (L::U64)_mm256_mul_epu32((__m256i)a, (__m256i)b);
    }

    // The sweep 32 bytes at a time; the points taken one by one from their bits and the bytes
    // around them loaded from the line.
    template <int kValues>
    static SMD_AVX2 __attribute__((flatten)) bool Scan(const char* line, size_t length, int* index, float* values,
                                                       size_t* valuesEnd)
    {
        int start = 0;
        if (!ReadIndex(line, index, &start)) {
            return false;
        }
        LineBits bits = InLineBytes(length);
        const __m256i spaceByNibble = _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0,
                                                       ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0);
#pragma GCC unroll 2
        for (int half = 0; half < 2; ++half) {
            uint64_t points = 0;
            uint64_t spaces = 0;
#pragma GCC unroll 2
            for (int part = 0; part < 2; ++part) {
                const __m256i bytes =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 64 * half + 32 * part));
                // White space is the byte that its low four bits pick from a table of the six.
                const __m256i space = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(spaceByNibble, bytes), bytes);
                const __m256i point = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('.'));
                points |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(point))) << (32 * part);
                spaces |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(space))) << (32 * part);
            }
            bits.points[half] &= points;
            bits.spaces[half] &= spaces;
        }
        if (!SpaceAt(bits, start)) {
            return false;
        }

        // The first points, in order. (Before the index's end there are only white space, a sign
        // and digits.) In a plain line the third point lies at byte 11 or later, so only the first
        // two numbers may start within eight bytes of the line's start.
        uint64_t low = bits.points[0];
        uint64_t high = bits.points[1];
        if (std::popcount(low) + std::popcount(high) < kValues) {
            return false;
        }
        int at[8];
#pragma GCC unroll 8
        for (int k = 0; k < kValues; ++k) {
            const bool inLow = low != 0;
            at[k] = inLow ? std::countr_zero(low) : 64 + std::countr_zero(high);
            low &= low - 1;
            high = inLow ? high : high & (high - 1);
        }
        if (at[2] < 8) {
            return false;
        }
#pragma GCC unroll 8
        for (int k = kValues; k < 8; ++k) {
            at[k] = at[kValues - 1];
        }
        const uint64_t bytesBefore[8] = {BytesBefore(line, at[0]), BytesBefore(line, at[1]), Load8(line + at[2] - 8),
                                         Load8(line + at[3] - 8),  Load8(line + at[4] - 8),  Load8(line + at[5] - 8),
                                         Load8(line + at[6] - 8),  Load8(line + at[7] - 8)};
        const uint64_t bytesAfter[8] = {Load8(line + at[0] + 1), Load8(line + at[1] + 1), Load8(line + at[2] + 1),
                                        Load8(line + at[3] + 1), Load8(line + at[4] + 1), Load8(line + at[5] + 1),
                                        Load8(line + at[6] + 1), Load8(line + at[7] + 1)};
        const L::U64 before[2] = {{bytesBefore[0], bytesBefore[1], bytesBefore[2], bytesBefore[3]},
                                  {bytesBefore[4], bytesBefore[5], bytesBefore[6], bytesBefore[7]}};
        const L::U64 after[2] = {{bytesAfter[0], bytesAfter[1], bytesAfter[2], bytesAfter[3]},
                                 {bytesAfter[4], bytesAfter[5], bytesAfter[6], bytesAfter[7]}};
        return ConvertNumbers<Avx2, kValues>(bits, start, at[kValues - 1], before, after, values, valuesEnd);
    }
};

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

// AVX-512: the steps on one register of eight lanes.
struct Avx512 {
    static const int kLanes = 8;
    typedef Lanes<8> L;

    // The digit bytes next to the point on either side, from the leading and the lowest
    // non-digit bytes (all ones); 8 places when none follows them is -1 here, as the lowest set
    // bit of zero is taken to be -1.
    SMD_AVX512 static void CountDigits(const L::U64& beforeNonDigits, const L::U64& afterNonDigits,
                                       L::I64* integerDigits, L::I64* places)
    {
        *integerDigits = (L::I64)_mm512_srli_epi64(_mm512_lzcnt_epi64((__m512i)beforeNonDigits), 3);
        const L::U64 lowest = afterNonDigits & -afterNonDigits;
        *places =
            (L::I64)_mm512_srai_epi64(_mm512_sub_epi64(_mm512_set1_epi64(63), _mm512_lzcnt_epi64((__m512i)lowest)), 3);
    }

    SMD_AVX512 static void DigitsValue(const L::U64& digits, L::U64* value)
    {
        const __m512i pairs = _mm512_maddubs_epi16((__m512i)digits, _mm512_set1_epi16(0x010A));
        const __m512i quads = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
        *value =
            (L::U64)_mm512_add_epi64(_mm512_mul_epu32(quads, _mm512_set1_epi64(10000)), _mm512_srli_epi64(quads, 32));
    }

    SMD_AVX512 static bool AllSet(const L::I64& mask) { return _mm512_movepi64_mask((__m512i)mask) == 0xFF; }

    SMD_AVX512 static uint64_t LineBreaks(const char* from)
    {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(from), _mm512_set1_epi8('\n'));
    }

    static SMD_AVX512 __attribute__((flatten)) int PassLines(const char* text, size_t size, size_t* start, int maxLines)
    {
        return ::PassLines<Avx512>(text, size, start, maxLines);
    }

    SMD_AVX512 static int64_t Sum(const L::I64& v) { return _mm512_reduce_add_epi64((__m512i)v); }

    SMD_AVX512 static void LookUpScales(const L::I64& places, L::U64* power, L::F64* reciprocal)
    {
        const __m512i powers =
            _mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(kIntegerPowersOfTen)));
        *power = (L::U64)_mm512_permutexvar_epi64((__m512i)places, powers);
        *reciprocal = (L::F64)_mm512_permutexvar_pd((__m512i)places, _mm512_loadu_pd(kReciprocalPowersOfTen));
    }

    SMD_AVX512 static void Multiply32(const L::U64& a, const L::U64& b, L::U64* product)
    {
        *product = (L::U64)_mm512_mul_epu32((__m512i)a, (__m512i)b);
    }

    // The bytes of low:high that index picks; an index with its top bit set (before the line or
    // past byte 127) gives a zero byte.
    SMD_AVX512 static __m512i Gather(__m512i low, __m512i high, __m512i index)
    {
        return _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(index), low, index, high);
    }

    // The sweep 64 bytes at a time; the points' positions compressed into one register and the
    // bytes around them gathered from the line's registers. A line of at most 64 bytes (a bone
    // line, as a rule) has all its points in the first register: its positions need no second
    // compress and no merge, and its own instance leaves them out.
    template <int kValues>
    static SMD_AVX512 __attribute__((flatten)) bool Scan(const char* line, size_t length, int* index, float* values,
                                                         size_t* valuesEnd)
    {
        return length <= 64 ? ScanIn<kValues, 1>(line, length, index, values, valuesEnd)
                            : ScanIn<kValues, 2>(line, length, index, values, valuesEnd);
    }

    template <int kValues, int kRegisters>
    static SMD_AVX512 inline bool ScanIn(const char* line, size_t length, int* index, float* values, size_t* valuesEnd)
    {
        int start = 0;
        if (!ReadIndex(line, index, &start)) {
            return false;
        }
        const LineBits inLine = InLineBytes(length);
        const __m512i low = _mm512_maskz_loadu_epi8(inLine.points[0], line);
        const __m512i high = _mm512_maskz_loadu_epi8(inLine.points[1], line + 64);
        const __m512i point = _mm512_set1_epi8('.');
        // White space is the byte that its low four bits pick from a table of the six.
        const __m512i spaceByNibble =
            _mm512_broadcast_i32x4(_mm_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0));
        const __mmask64 pointLow = _mm512_cmpeq_epi8_mask(low, point);
        const __mmask64 pointHigh = _mm512_cmpeq_epi8_mask(high, point);
        const LineBits bits = {{pointLow, pointHigh},
                               {_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(spaceByNibble, low), low),
                                _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(spaceByNibble, high), high)}};
        if (!SpaceAt(bits, start)) {
            return false;
        }
        const int lowPoints = std::popcount(pointLow);
        if (lowPoints + std::popcount(pointHigh) < kValues) {
            return false;
        }
        // The positions of the first points, one to a byte; spare lanes repeat the last.
        const __m512i byteIndex = _mm512_load_si512(kByteIndex.bytes);
        __m512i positions = _mm512_maskz_compress_epi8(pointLow, byteIndex);
        if constexpr (kRegisters == 2) {
            const __m512i highPositions =
                _mm512_maskz_compress_epi8(pointHigh, _mm512_add_epi8(byteIndex, _mm512_set1_epi8(64)));
            const __mmask64 fromHigh =
                _mm512_cmpge_epu8_mask(byteIndex, _mm512_set1_epi8(static_cast<char>(lowPoints)));
            const __m512i select = _mm512_mask_add_epi8(byteIndex, fromHigh, byteIndex,
                                                        _mm512_set1_epi8(static_cast<char>(64 - lowPoints)));
            positions = _mm512_permutex2var_epi8(positions, select, highPositions);
        }
        const int lastPoint = _mm_extract_epi8(_mm512_castsi512_si128(positions), kValues - 1);
        const __m512i lanes = _mm512_min_epu8(_mm512_load_si512(kLaneOfByte.bytes), _mm512_set1_epi8(kValues - 1));

        // Lane k works on point k: the eight bytes before it and the eight after it.
        const __m512i points = _mm512_permutexvar_epi8(lanes, positions);
        const L::U64 before = (L::U64)Gather(low, high, _mm512_add_epi8(points, _mm512_load_si512(kBeforePoint.bytes)));
        const L::U64 after = (L::U64)Gather(low, high, _mm512_add_epi8(points, _mm512_load_si512(kAfterPoint.bytes)));
        return ConvertNumbers<Avx512, kValues>(bits, start, lastPoint, &before, &after, values, valuesEnd);
    }
};

template <class Isa>
bool ScanWith(const char* line, size_t length, int* index, float* values, int valueCount, size_t* valuesEnd)
{
    return valueCount == 8 ? Isa::template Scan<8>(line, length, index, values, valuesEnd)
                           : valueCount == 6 && Isa::template Scan<6>(line, length, index, values, valuesEnd);
}

bool Avx512Supported()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

bool Avx2Supported()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}

struct Scanners {
    PlainNumberLineScanner list[2];
    int count = 0;
    PlainNumberLineScan chosen = nullptr;  // the reader's
    PlainNumberLinesPass pass = nullptr;   // the reader's; null: byte by byte
};

Scanners FindScanners()
{
    __builtin_cpu_init();
    Scanners found;
    const char* choice = std::getenv("GLIM_SMD_SCAN");
    const bool portable = choice != nullptr && std::strcmp(choice, "portable") == 0;
    if (Avx512Supported()) {
        found.list[found.count++] = {"AVX-512", ScanWith<Avx512>, Avx512::PassLines};
        if (!portable) {
            found.chosen = ScanWith<Avx512>;
            found.pass = Avx512::PassLines;
        }
    }
    if (Avx2Supported()) {
        found.list[found.count++] = {"AVX2", ScanWith<Avx2>, Avx2::PassLines};
        if (found.chosen == nullptr) {
            found.chosen = ScanWith<Avx2>;
            found.pass = Avx2::PassLines;
        }
    }
    return found;
}

const Scanners& TheScanners()
{
    static const Scanners scanners = FindScanners();
    return scanners;
}

// The reader's variants, chosen when the program starts; every line goes through them, so they
// are plain pointers rather than statics guarded on each call. Before they are set (a load while
// static objects are made) lines are scanned number by number and passed over byte by byte.
const PlainNumberLineScan chosenScan = TheScanners().chosen;
const PlainNumberLinesPass chosenPass = TheScanners().pass;

}  // namespace

int PlainNumberLineScanners(const PlainNumberLineScanner** scanners)
{
    *scanners = TheScanners().list;
    return TheScanners().count;
}

bool ScanPlainNumberLine(const char* line, size_t length, int* index, float* values, int valueCount, size_t* valuesEnd)
{
    return chosenScan != nullptr && chosenScan(line, length, index, values, valueCount, valuesEnd);
}

int PassPlainNumberLines(const char* text, size_t size, size_t* start, int maxLines)
{
    return (chosenPass != nullptr ? chosenPass : PassLines<Bytewise>)(text, size, start, maxLines);
}

#else

int PlainNumberLineScanners(const PlainNumberLineScanner** scanners)
{
    *scanners = nullptr;
    return 0;
}

bool ScanPlainNumberLine(const char*, size_t, int*, float*, int, size_t*) { return false; }

int PassPlainNumberLines(const char* text, size_t size, size_t* start, int maxLines)
{
    return PassLines<Bytewise>(text, size, start, maxLines);
}

#endif
