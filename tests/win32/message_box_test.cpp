// MessageBoxA without a display, and the observer that replaces it.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_platform.h"

namespace {

// "SMD 파일이 아닙니다!!" as the system stores it: code page 949.
const char notSmdCp949[] = "SMD \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";

bool HasDisplay() { return Win32HasDisplay(); }

TEST(MessageBox, without_display_writes_caption_and_text_as_utf8_to_stderr)
{
    if (HasDisplay()) GTEST_SKIP() << "a display shows a real box";
    struct Case {
        const char* text;
        const char* caption;
        std::string line;
    };
    const Case cases[] = {
        {notSmdCp949, "Error", "Error: SMD 파일이 아닙니다!!\n"},
        {"plain", nullptr, "Error: plain\n"},
        {nullptr, "ERROR", "ERROR: \n"},
        // A byte that starts no CP949 character, and a lead byte cut off by the end.
        {"a\x80"
         "b\xb0",
         "E", "E: a\uFFFDb\uFFFD\n"},
        // A format directive is text, not a format.
        {"%s%n", "%d", "%d: %s%n\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, c.text, c.caption, MB_OK), IDOK);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

std::string observedText;
std::string observedCaption;
UINT observedType = 0;

TEST(MessageBox, observer_receives_the_original_bytes_instead_of_a_box)
{
    Win32SetMessageBoxObserver([](const char* text, const char* caption, UINT type) {
        observedText = text;
        observedCaption = caption;
        observedType = type;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, notSmdCp949, "Error", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Win32SetMessageBoxObserver(nullptr);

    EXPECT_EQ(observedText, notSmdCp949);
    EXPECT_EQ(observedCaption, "Error");
    EXPECT_EQ(observedType, (UINT)(MB_OK | MB_ICONERROR));
}

}  // namespace
