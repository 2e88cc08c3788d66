// Line scanning gives exactly what the C library's "%s", "%d" and "%f" give.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "smd/smd_scan.h"

namespace {

// Both scanners on the same text: same success, same bits, same characters consumed. The text
// is scanned twice: ending the readable bytes (the general path) and followed by 32 readable
// bytes of digits after its terminating zero (the 16-byte path).
void ExpectFloatLikeScanf(const std::string& text) {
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
}

}  // namespace

TEST(SmdScan, floats_match_scanf_on_every_form) {
    const char* cases[] = {
        "0",          "-0",          "0.000000",     "1.000000",       "-0.946777",      "  \t 4.642112 ",
        ".5",         "5.",          "+3.25",        "1e3",            "1.5E-3",         "-2.5e+2x",
        "1e",         "1e+",         "1.0-2.0",      ".",              "-",              "+.e1",
        "abc",        "",            "   ",          "inf",            "-INFINITY",      "nan",
        "0x1.8p3",    "0X10",        "1e39",         "1e-39",          "1e-46",          "3.4028235e38",
        "16777217",   "16777216.5",  "0.1",          "123456789012345678901234567890", "0.000000000000000000000000000001234",
        "20.680813",  "7.068654",    "-0.000001",    "99999999999999999999e-10",       "1.00000005960464477539062500001",
        "1.0000000596046447753906250", "2.0000001192092895507812500", "0.30000001192092896",
        "0.163313 0.268688 0.540615", "12345678", "123456789", "12345678901234567", "1234567.1234567e-3",
        "1.2345678x", "7.\xff" "5", "3.1415926/", "-0.000000:", "00000000000000000000001.5",
        "12345678.12345678 ", "123456789.5", "1.123456789", "0.", "1.e5", "-.5", "5.5.5", "1e5", "0x1p3",
        "99999999.99999999", "0.00000001", "1234567890123456.", ".1234567890123456",
    };
    for (const char* text : cases) {
        ExpectFloatLikeScanf(text);
    }
}

TEST(SmdScan, random_decimals_match_scanf) {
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

TEST(SmdScan, decimals_near_halfway_between_floats_match_scanf) {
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

TEST(SmdScan, integers_words_and_node_lines) {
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
