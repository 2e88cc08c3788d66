// Scanning of one SMD line, with the results of the C library's formatted scanning:
// "%79s" for a word, "%d" and "%f" for numbers, and the node format.
#pragma once

#include <cstddef>

// The white space of isspace in the C locale.
inline bool IsSpace(char c)
{
    // '\t', '\n', '\v', '\f' and '\r' are the codes 9 to 13: one comparison covers them.
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

// The first character of a number line's index: a digit or a minus.
inline bool IsNumberStart(char c) { return (c >= '0' && c <= '9') || c == '-'; }

// Skips leading white space and copies the next word, cut at 79 characters, into word
// (80 bytes). False, with word empty, when the line holds only white space.
bool ScanWord(const char* line, char* word, const char** rest);

// ScanWord on the length bytes at line, which end with the line's break, read where they lie:
// the 16 bytes from the word's start must be readable. Words of up to 15 characters are stored
// 16 bytes at once, the zeros after them included.
bool ScanFirstWord(const char* line, size_t length, char* word);

// "%d": white space, an optional sign, decimal digits. Values beyond the int range
// saturate at INT_MIN or INT_MAX. Advances *cursor past what was read.
bool ScanInt(const char** cursor, int* value);

// "%f": the decimal forms read exactly as scanf would round them; anything unusual
// (hexadecimal, infinity, NaN, very long mantissas) is handed to sscanf itself. The bytes from
// *cursor up to limit must be readable (the text's terminating zero lies before limit).
bool ScanFloat(const char** cursor, const char* limit, float* value);

// "%f" for the common short form "digits[.digits]" with at most 7 digits in all, not followed by
// an exponent, at p (no white space or sign before it): the end of the number, with the value
// sscanf gives; null for any other form.
const char* ScanShortDecimal(const char* p, float* value);

// ScanShortDecimal on text that has at least nine readable bytes from p: the bytes are looked at
// eight at a time instead of one by one. Same ends and values.
const char* ScanShortDecimalPadded(const char* p, float* value);

// "%s %d": a word and an integer.
bool ScanWordNumber(const char* line, char* word, int* number);

// Node line: index, white space, "name", white space, parent. The name (one or more
// characters up to the next double quote) is cut at 79 characters; *wholeName and
// *wholeLength, when given, say where the whole name lies in line.
bool ScanNodeLine(const char* line, int* index, char* name, int* parent, const char** wholeName = nullptr,
                  size_t* wholeLength = nullptr);

// "%d" followed by valueCount "%f": bone lines (6 values) and vertex lines (8 values).
bool ScanIndexAndFloats(const char* line, const char* limit, int* index, float* values, int valueCount);
