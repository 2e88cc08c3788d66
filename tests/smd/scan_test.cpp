// Line scanning gives exactly what the C library's "%s", "%d" and "%f" give.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "smd/smd_line_scan.h"
#include "smd/smd_scan.h"

namespace {

// Both scanners on the same text: same success, same bits, same characters consumed. The text
// is scanned twice: ending the readable bytes (the general path) and followed by 32 readable
// bytes of digits after its terminating zero (the 16-byte path).
void ExpectFloatLikeScanf(const std::string& text)
{
    float expected = 0.0f;
    int expectedLength = 0;
    const bool expectedRead = std::sscanf(text.c_str(), "%f%n", &expected, &expectedLength) == 1;
    std::string padded = text;
    padded += '\0';
    padded += std::string(32, '7');
    const char* limits[] = {text.c_str() + text.size() + 1, padded.c_str() + padded.size()};
    const char* starts[] = {text.c_str(), padded.c_str()};
    for (int variant = 0; variant < 2; ++variant) {
        float actual = 0.0f;
        const char* cursor = starts[variant];
        const bool actualRead = ScanFloat(&cursor, limits[variant], &actual);
        ASSERT_EQ(expectedRead, actualRead) << "'" << text << "' variant " << variant;
        if (expectedRead) {
            uint32_t expectedBits = 0;
            uint32_t actualBits = 0;
            std::memcpy(&expectedBits, &expected, 4);
            std::memcpy(&actualBits, &actual, 4);
            EXPECT_EQ(expectedBits, actualBits)
                << "'" << text << "' variant " << variant << ": " << expected << " vs " << actual;
            EXPECT_EQ(expectedLength, cursor - starts[variant]) << "'" << text << "' variant " << variant;
        }
    }
    // The short form read eight bytes at a time ends and rounds as when read byte by byte.
    float byteByByte = 0.0f;
    float eightAtATime = 0.0f;
    const char* byteByByteEnd = ScanShortDecimal(padded.c_str(), &byteByByte);
    const char* eightAtATimeEnd = ScanShortDecimalPadded(padded.c_str(), &eightAtATime);
    ASSERT_EQ(byteByByteEnd, eightAtATimeEnd) << "'" << text << "'";
    if (byteByByteEnd != nullptr) {
        EXPECT_EQ(0, std::memcmp(&byteByByte, &eightAtATime, sizeof(float))) << "'" << text << "'";
    }
}

}  // namespace

TEST(SmdScan, floats_match_scanf_on_every_form)
{
    const char* cases[] = {
        "0",
        "-0",
        "0.000000",
        "1.000000",
        "-0.946777",
        "  \t 4.642112 ",
        ".5",
        "5.",
        "+3.25",
        "1e3",
        "1.5E-3",
        "-2.5e+2x",
        "1e",
        "1e+",
        "1.0-2.0",
        ".",
        "-",
        "+.e1",
        "abc",
        "",
        "   ",
        "inf",
        "-INFINITY",
        "nan",
        "0x1.8p3",
        "0X10",
        "1e39",
        "1e-39",
        "1e-46",
        "3.4028235e38",
        "16777217",
        "16777216.5",
        "0.1",
        "123456789012345678901234567890",
        "0.000000000000000000000000000001234",
        "20.680813",
        "7.068654",
        "-0.000001",
        "99999999999999999999e-10",
        "1.00000005960464477539062500001",
        "1.0000000596046447753906250",
        "2.0000001192092895507812500",
        "0.30000001192092896",
        "0.163313 0.268688 0.540615",
        "12345678",
        "123456789",
        "12345678901234567",
        "1234567.1234567e-3",
        "1.2345678x",
        ("7.\xff"
         "5"),
        "3.1415926/",
        "-0.000000:",
        "00000000000000000000001.5",
        "12345678.12345678 ",
        "123456789.5",
        "1.123456789",
        "0.",
        "0.600000",
        "1234567.",
        "1234.567",
        "1234.5678",
        "9.999999 ",
        "1.e5",
        "-.5",
        "5.5.5",
        "1e5",
        "0x1p3",
        "99999999.99999999",
        "0.00000001",
        "1234567890123456.",
        ".1234567890123456",
    };
    for (const char* text : cases) {
        ExpectFloatLikeScanf(text);
    }
}

TEST(SmdScan, random_decimals_match_scanf)
{
    std::mt19937_64 random(12345);
    std::uniform_int_distribution<int> digitCount(1, 12);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-40, 40);
    char text[96];
    for (int i = 0; i < 200000; ++i) {
        std::string integerPart;
        std::string fraction;
        for (int d = digitCount(random) - 1; d >= 0; --d) {
            integerPart += static_cast<char>('0' + digit(random));
        }
        for (int d = digitCount(random); d > 0; --d) {
            fraction += static_cast<char>('0' + digit(random));
        }
        if (i % 3 == 0) {
            std::snprintf(text, sizeof text, "-%s.%se%d", integerPart.c_str(), fraction.c_str(), exponent(random));
        } else {
            std::snprintf(text, sizeof text, "%s.%s", i % 2 == 0 ? "0" : integerPart.c_str(), fraction.c_str());
        }
        ExpectFloatLikeScanf(text);
        if (HasFailure()) {
            return;
        }
    }
}

TEST(SmdScan, decimals_near_halfway_between_floats_match_scanf)
{
    std::mt19937 random(777);
    std::uniform_real_distribution<float> magnitude(-3.0f, 6.0f);
    char text[64];
    for (int i = 0; i < 50000; ++i) {
        const float f = std::pow(10.0f, magnitude(random));
        const double halfway = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e30f))) / 2.0;
        for (int digits = 6; digits <= 17; ++digits) {
            std::snprintf(text, sizeof text, "%.*f", digits, halfway);
            ExpectFloatLikeScanf(text);
        }
        std::snprintf(text, sizeof text, "%.17g", std::nextafter(halfway, 0.0));
        ExpectFloatLikeScanf(text);
        if (HasFailure()) {
            return;
        }
    }
}

TEST(SmdScan, integers_words_and_node_lines)
{
    const char* cursor = " -12x";
    int value = 0;
    ASSERT_TRUE(ScanInt(&cursor, &value));
    EXPECT_EQ(-12, value);
    EXPECT_STREQ("x", cursor);
    cursor = "99999999999999999999";
    ASSERT_TRUE(ScanInt(&cursor, &value));
    EXPECT_EQ(INT_MAX, value);
    cursor = "-99999999999999999999";
    ASSERT_TRUE(ScanInt(&cursor, &value));
    EXPECT_EQ(INT_MIN, value);
    cursor = "- 1";
    EXPECT_FALSE(ScanInt(&cursor, &value));

    char word[80];
    EXPECT_FALSE(ScanWord(" \t\r\n", word, nullptr));
    EXPECT_STREQ("", word);
    const std::string longWord(100, 'w');
    const char* rest = nullptr;
    ASSERT_TRUE(ScanWord(("  " + longWord + " 1").c_str(), word, &rest));
    EXPECT_EQ(std::string(79, 'w'), word);
    int number = 0;
    EXPECT_TRUE(ScanWordNumber("time\t12\r\n", word, &number));
    EXPECT_STREQ("time", word);
    EXPECT_EQ(12, number);

    int index = 0;
    int parent = 0;
    char name[80];
    ASSERT_TRUE(ScanNodeLine("  3   \"Bip01 L.Hand\"   -1\r\n", &index, name, &parent));
    EXPECT_EQ(3, index);
    EXPECT_STREQ("Bip01 L.Hand", name);
    EXPECT_EQ(-1, parent);
    ASSERT_TRUE(ScanNodeLine(("1 \"" + longWord + "\" 0").c_str(), &index, name, &parent));
    EXPECT_EQ(std::string(79, 'w'), name);
    EXPECT_EQ(0, parent);
    EXPECT_FALSE(ScanNodeLine("1 \"\" 0", &index, name, &parent));
    EXPECT_FALSE(ScanNodeLine("1 \"open 0", &index, name, &parent));
    EXPECT_FALSE(ScanNodeLine("1 \"name\"", &index, name, &parent));

    const char kVertex[] = "0 1 2 3 4 5 6 7 8 1 0 1.0";
    const char kShort[] = "0 1 2 3 4 5 6 7";
    const char kEnd[] = "end";
    const char kTime[] = "time 1";
    float values[8];
    EXPECT_TRUE(ScanIndexAndFloats(kVertex, kVertex + sizeof kVertex, &index, values, 8));
    EXPECT_EQ(8.0f, values[7]);
    EXPECT_FALSE(ScanIndexAndFloats(kShort, kShort + sizeof kShort, &index, values, 8));
    EXPECT_FALSE(ScanIndexAndFloats(kEnd, kEnd + sizeof kEnd, &index, values, 6));
    EXPECT_FALSE(ScanIndexAndFloats(kTime, kTime + sizeof kTime, &index, values, 6));
}

namespace {

// A bone or vertex line read whole, as the reader reads it in its read buffer: the line ends
// with its line break and the next line's bytes (here digits and points) follow it; a line
// without its line break is followed by a zero byte, as the scan requires. Whatever
// each variant of the whole-line scan takes must equal the number-by-number scan of the same
// line, and every variant must take the same lines and say that the values end where the
// line's word after the index and valueCount values ends. Returns whether they took it.
bool ExpectWholeLineLikeNumberByNumber(const std::string& text, int valueCount)
{
    char inPlace[256];
    std::memset(inPlace, '5', sizeof inPlace);
    for (size_t i = 1; i < sizeof inPlace; i += 3) {
        inPlace[i] = '.';
    }
    const size_t length = std::min(text.size(), sizeof inPlace - 1);
    std::memcpy(inPlace, text.data(), length);
    if (length == 0 || text[length - 1] != '\n') {
        inPlace[length] = '\0';
    }
    char copied[256] = {};
    std::memcpy(copied, text.data(), length);
    int expectedIndex = 0;
    float expected[8] = {};
    const bool read = ScanIndexAndFloats(copied, copied + sizeof copied, &expectedIndex, expected, valueCount);
    // Where the index and the values end: after the line's word 1 + valueCount (a zero byte
    // ends a word, as it ends the line the number-by-number scan reads).
    size_t expectedEnd = 0;
    for (int words = 0; words < 1 + valueCount && expectedEnd < length; ++words) {
        while (expectedEnd < length && std::isspace(static_cast<unsigned char>(text[expectedEnd])) != 0) {
            ++expectedEnd;
        }
        while (expectedEnd < length && text[expectedEnd] != '\0' &&
               std::isspace(static_cast<unsigned char>(text[expectedEnd])) == 0) {
            ++expectedEnd;
        }
    }
    const PlainNumberLineScanner* scanners = nullptr;
    const int scannerCount = PlainNumberLineScanners(&scanners);
    const std::string shown = ::testing::PrintToString(text);
    bool firstTaken = false;
    for (int s = 0; s < scannerCount; ++s) {
        int wholeIndex = 0;
        float whole[8] = {};
        size_t valuesEnd = 0;
        const bool taken = scanners[s].scan(inPlace, length, &wholeIndex, whole, valueCount, &valuesEnd);
        if (s == 0) {
            firstTaken = taken;
        }
        EXPECT_EQ(firstTaken, taken) << scanners[s].name << " " << shown;
        if (taken) {
            EXPECT_TRUE(read) << scanners[s].name << " " << shown;
            EXPECT_EQ(expectedIndex, wholeIndex) << scanners[s].name << " " << shown;
            EXPECT_EQ(0, std::memcmp(expected, whole, sizeof(float) * static_cast<size_t>(valueCount)))
                << scanners[s].name << " " << shown << " " << valueCount << " values";
            EXPECT_EQ(expectedEnd, valuesEnd) << scanners[s].name << " " << shown;
        }
    }
    return firstTaken;
}

bool AnyPlainNumberLineScanner()
{
    const PlainNumberLineScanner* scanners = nullptr;
    return PlainNumberLineScanners(&scanners) > 0;
}

}  // namespace

TEST(SmdScan, plain_lines_read_whole_match_number_by_number_scanning)
{
    struct Case {
        const char* text;
        int valueCount;
        bool plain;  // taken whole where the processor can
    };
    const Case cases[] = {
        {"1 0.000000 8.435200 73.386665 0.000000 0.278652 0.960392 0.000000 0.916667\n", 8, true},
        {"0 0.163313 0.268688 0.540615 0.321888 0.000550 -0.946777 0.000000 1.000000 0\r\n", 8, true},
        {"  12\t-0.000000  1234567.1234567 -9.9 0.5 0.25 0.125\n", 6, true},
        {"0  4.642112 0.000006 0.109110  0.194769 0.000000 -0.980834  0.367188 0.382813 1 0 1.000000\n", 8, true},
        {"3 1.5 -2.0 3.0 0.3 -0.7 1.1 trailing words\n", 6, true},
        {"-7 1.0 2.0 3.0 4.0 5.0 6.0\n", 6, true},
        // 63, 64 and 65 bytes: one register of 64 holds the line, or all of it but its end.
        {"10 1.000000 22.500000 -3.250000 0.100000 0.200000 -1234.300000\n", 6, true},
        {"10 1.000000 22.500000 -3.250000 0.100000 0.200000 -12345.300000\n", 6, true},
        {"10 1.000000 22.500000 -3.250000 0.100000 0.200000  -12345.300000\n", 6, true},
        {"1 12345678.5 0.0 0.0 0.0 0.0 0.0\n", 6, false},  // eight integer digits
        {"1 0.12345678 0.0 0.0 0.0 0.0 0.0\n", 6, false},  // eight places
        {"1 5 0.0 0.0 0.0 0.0 0.0\n", 6, false},           // a number without a point
        {"1 .5 0.0 0.0 0.0 0.0 0.0\n", 6, false},          // nor digits before it
        {"1 5. 0.0 0.0 0.0 0.0 0.0\n", 6, false},          // nor after it
        {"1 +5.0 0.0 0.0 0.0 0.0 0.0\n", 6, false},
        {"1 1.5e3 0.0 0.0 0.0 0.0 0.0\n", 6, false},
        {"1 0.5-0.5 0.0 0.0 0.0 0.0\n", 6, false},  // two numbers without white space
        {"1 0.5 0.0 0.0 0.0 0.0 x0.0\n", 6, false},
        {"1 0.5 0.0 0.0 0.0 0.0 --0.0\n", 6, false},
        {"1 0.5 0.0 0.0 0.0 0.0 0.0.0\n", 6, false},
        {"1.5 0.0 0.0 0.0 0.0 0.0 0.0\n", 6, false},  // the index ends at a point
        {"1 0.5 0.0 0.0 0.0 0.0\n", 6, false},        // a number short: the next line's points
        {"1 0.5 0.0 0.0 0.0 0.0 0.", 6, false},       // the last number runs to the line's end
        {"x 0.5 0.0 0.0 0.0 0.0 0.0\n", 6, false},
        {"end\n", 6, false},
        {"time 1\n", 6, false},
        {"1                                                            "
         "                                                 0.5 0.0 0.0 0.0 0.0 0.0\n",
         6, false},  // past the 128 bytes read
        {"1 0.500000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 "
         "0.000000 0.000000 0.000000 0.000000 5.0\n",
         8, true},
    };
    for (const Case& c : cases) {
        const bool taken = ExpectWholeLineLikeNumberByNumber(c.text, c.valueCount);
        EXPECT_EQ(c.plain && AnyPlainNumberLineScanner(), taken) << "'" << c.text << "'";
    }

    // Random lines of the plain form with one or two bytes changed.
    std::mt19937_64 random(99);
    const char changes[] = {' ', '\t', '-', '+', '0', '7', '.', 'e', '\r', '\n', 'x', '\0'};
    int taken = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text = std::to_string(random() % 40);
        const int valueCount = random() % 2 == 0 ? 6 : 8;
        for (int v = 0; v < valueCount; ++v) {
            text += random() % 8 == 0 ? "  " : " ";
            if (random() % 3 == 0) {
                text += '-';
            }
            for (int d = 1 + static_cast<int>(random() % 8); d > 0; --d) {
                text += static_cast<char>('0' + random() % 10);
            }
            text += '.';
            for (int d = random() % 2 == 0 ? 6 : static_cast<int>(random() % 9); d > 0; --d) {
                text += static_cast<char>('0' + random() % 10);
            }
        }
        text += random() % 2 == 0 ? "\n" : " 0\r\n";
        for (int change = static_cast<int>(random() % 3); change > 0; --change) {
            text[random() % text.size()] = changes[random() % sizeof changes];
        }
        taken += ExpectWholeLineLikeNumberByNumber(text, valueCount) ? 1 : 0;
        if (HasFailure()) {
            return;
        }
    }
    if (AnyPlainNumberLineScanner()) {
        EXPECT_GT(taken, 10000);
    }
}

// The pass over number lines stops where ReadLine would first see something else: a line that
// starts otherwise (blanks, a word, an empty line), one longer than 255 characters, or the
// text's end without a line break; with every instruction set, from every start.
TEST(SmdScan, number_lines_are_passed_over_up_to_the_first_other_line)
{
    std::string text;
    for (int length = 2; length < 300; length += 7) {
        text += std::to_string(length % 10) + std::string(static_cast<size_t>(length - 2), ' ') + "\n";
    }
    text += "-1 255" + std::string(248, ' ') + "\n";  // 255 characters with its line break
    text += "1 256" + std::string(250, ' ') + "\n";
    text += "2 crlf\r\n  3 after blanks\n4\n\nmaterial.bmp\n5\n6 no line break";
    // Where ReadLine would stop, from each line start: the first other line's start.
    const auto expectedEnd = [&](size_t start) {
        while (start < text.size()) {
            const size_t lineBreak = text.find('\n', start);
            const char first = text[start];
            if (lineBreak == std::string::npos || lineBreak - start >= 255 ||
                !((first >= '0' && first <= '9') || first == '-')) {
                break;
            }
            start = lineBreak + 1;
        }
        return start;
    };
    std::vector<char> padded(text.begin(), text.end());
    padded.resize(text.size() + 64, '\0');
    const PlainNumberLineScanner* scanners = nullptr;
    const int scannerCount = PlainNumberLineScanners(&scanners);
    for (size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
        const size_t expected = expectedEnd(start);
        const int lines = static_cast<int>(
            std::count(text.begin() + static_cast<long>(start), text.begin() + static_cast<long>(expected), '\n'));
        for (int s = -1; s < scannerCount; ++s) {
            const char* name = s < 0 ? "chosen" : scanners[s].name;
            size_t end = start;
            const int passed = s < 0 ? PassPlainNumberLines(padded.data(), text.size(), &end, 1000)
                                     : scanners[s].pass(padded.data(), text.size(), &end, 1000);
            EXPECT_EQ(expected, end) << name << " from " << start;
            EXPECT_EQ(lines, passed) << name << " from " << start;
            // At most maxLines are passed over.
            end = start;
            EXPECT_EQ(std::min(lines, 2), s < 0 ? PassPlainNumberLines(padded.data(), text.size(), &end, 2)
                                                : scanners[s].pass(padded.data(), text.size(), &end, 2));
        }
        if (text.find('\n', start) == std::string::npos) {
            break;
        }
    }
}

TEST(SmdScan, first_word_read_in_place_matches_scan_word)
{
    const std::string cases[] = {
        "end\n",
        "  \tRed_Skin.bmp\r\n",
        "123456789012345 x\n",
        "1234567890123456\n",
        std::string(79, 'w') + "\n",
        std::string(100, 'w') + " 1\n",
        " \t\r\n",
        "\n",
        std::string("ab\0cd\n", 6),
        std::string("  \0x\n", 5),
        "time\t12\n",
        "0 0.163313 0.268688\n",
    };
    for (const std::string& text : cases) {
        // The next line's bytes follow the line break, as in the read buffer.
        std::string inPlace = text + "tail of the next line, with words";
        char expected[80];
        std::memset(expected, '?', sizeof expected);
        char actual[80];
        std::memset(actual, '!', sizeof actual);
        const bool expectedFound = ScanWord(text.c_str(), expected, nullptr);
        const bool actualFound = ScanFirstWord(inPlace.data(), text.size(), actual);
        EXPECT_EQ(expectedFound, actualFound) << "'" << text << "'";
        EXPECT_STREQ(expected, actual) << "'" << text << "'";
    }
}
