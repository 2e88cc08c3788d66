// The on-screen text and the frame-rate counter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "app/app.h"
#include "platform/win32/win32_platform.h"
#include "tests/support/recording_font.h"

namespace {

DWORD fakeNow = 0;
DWORD FakeClock() { return fakeNow; }

struct HudFixture : ::testing::Test {
    RecordingFont font;
    App app;

    void SetUp() override
    {
        app.graphics.font = &font;
        app.graphics.textStyle.fontHeight = 20;
        app.graphics.SetTextColor(0.0f, 1.0f, 1.0f, 1.0f);
        const D3DXVECTOR3 cameraStart(0.0f, 100.0f, -200.0f);
        app.graphics.camera.SetPosition(&cameraStart);
        Win32SetTimeSource(FakeClock);
    }
    void TearDown() override
    {
        app.graphics.font = nullptr;
        Win32SetTimeSource(nullptr);
    }

    // Closes whatever measuring window earlier calls left open (the first call of the
    // process only starts the counter).
    void StartNewWindow()
    {
        app.UpdateFrameRate();
        fakeNow += 5000;
        app.UpdateFrameRate();
    }
};

TEST_F(HudFixture, draws_seven_lines_in_cp949_with_rectangles_from_the_byte_counts_then_the_animation_line)
{
    app.DrawHud();
    ASSERT_EQ(font.lines.size(), 8u);
    const struct {
        const char* text;
        int y;
    } expected[] = {
        {"FPS: 0.000000", 10},
        {"[CAMERA]X:0.000000, Y:100.000000, Z:-200.000000", 30},
        {"[\xB1\xA4\xBF\xF8]X:500.000000, Y:500.000000, Z:-500.000000", 50},
        {"[Camera\xC0\xCC\xB5\xBF] W/A/S/D [Roll] Q/E [\xA1\xE8\xA1\xE9] R/F", 70},
        {"[Camera\xC8\xB8\xC0\xFC] \xB8\xB6\xBF\xEC\xBD\xBA R \xB9\xF6\xC6\xB0", 90},
        {"[Light\xC0\xCC\xB5\xBF] [X\xC0\xCC\xB5\xBF]NUM8/NUM5 [Y\xC0\xCC\xB5\xBF]NUM4/NUM6 "
         "[Z\xC0\xCC\xB5\xBF]NUM7/NUM9",
         110},
        {"[WIRE/SOLID] SPACE BAR", 130},
    };
    const size_t helpByteCounts[] = {42, 26, 62, 22};
    for (size_t row = 0; row < 7; ++row) {
        const RecordingFont::Line& line = font.lines[row];
        EXPECT_EQ(line.text, expected[row].text) << "row " << row + 1;
        EXPECT_EQ(line.rect.left, 1);
        EXPECT_EQ(line.rect.top, expected[row].y);
        EXPECT_EQ(line.rect.bottom, expected[row].y + 20);
        EXPECT_EQ(line.rect.right, static_cast<LONG>(line.text.size() * 20));
        EXPECT_EQ(line.color, 0xFF00FFFFu);
        if (row >= 3) {
            EXPECT_EQ(line.text.size(), helpByteCounts[row - 3]);
        }
    }
    // Without a model the animation line says so.
    EXPECT_EQ(font.lines[7].text, "[ANIMATION] none");
    EXPECT_EQ(font.lines[7].rect.top, 150);
}

TEST_F(HudFixture, huge_coordinates_are_cut_off_inside_the_text_buffer)
{
    app.graphics.camera.position = D3DXVECTOR3(-3.0e38f, 3.0e38f, -3.0e38f);
    app.DrawHud();
    ASSERT_EQ(font.lines.size(), 8u);
    EXPECT_EQ(font.lines[1].text.size(), sizeof(app.textBuffer) - 1);
    EXPECT_EQ(font.lines[1].text.compare(0, 10, "[CAMERA]X:"), 0);
}

// Files start-up went on without are named under the help lines, each once, as many as fit.
TEST_F(HudFixture, files_not_loaded_at_start_up_are_listed_under_the_help)
{
    app.ReportNotLoaded("the effect", "./Shaders/None.fx", true);
    for (int i = 0; i < App::kMaxStartUpNotes; ++i)
        app.ReportNotLoaded("the animation", "Model\\Nowhere.smd", true);
    app.DrawHud();
    // Below the animation line.
    ASSERT_EQ(font.lines.size(), 8u + App::kMaxStartUpNotes);
    char directory[4096];
    ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
    EXPECT_EQ(font.lines[8].text, "Not loaded: the effect " + std::string(directory) + "/Shaders/None.fx");
    EXPECT_EQ(font.lines[8].rect.top, 170);
    EXPECT_EQ(font.lines[9].text, "Not loaded: the animation " + std::string(directory) + "/Model/Nowhere.smd");
    EXPECT_EQ(font.lines.back().rect.top, 170 + 20 * (App::kMaxStartUpNotes - 1));

    // A passing notice goes below them.
    font.lines.clear();
    app.ShowNotice("[F12] saved ./x.png");
    app.DrawHud();
    ASSERT_EQ(font.lines.size(), 9u + App::kMaxStartUpNotes);
    EXPECT_EQ(font.lines.back().text, "[F12] saved ./x.png");
    EXPECT_EQ(font.lines.back().rect.top, 170 + 20 * App::kMaxStartUpNotes);
}

// Names of files show as the system gives them, UTF-8, drawn as wide text; the program's own
// texts stay CP949 for DrawTextA. A name that is no UTF-8 shows U+FFFD for its stray bytes.
TEST_F(HudFixture, names_of_files_are_drawn_from_utf8_and_the_own_texts_from_cp949)
{
    const std::string korean = "\xEB\xAA\xA8\xEB\x8D\xB8.smd";                // 모델.smd
    const std::string japanese = "\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB.smd";  // モデル.smd
    app.ReportNotLoaded("the animation", ("/nowhere/" + korean).c_str(), true);
    app.ShowNotice(("[F12] saved /pictures/" + japanese).c_str());
    app.SetStatus("%s: no triangles", korean.c_str());
    app.width = 800;
    app.height = 600;
    app.DrawHud();
    ASSERT_EQ(font.lines.size(), 11u);
    for (size_t row = 0; row < 7; ++row) {
        EXPECT_FALSE(font.lines[row].wide) << "row " << row + 1;
    }
    EXPECT_EQ(font.lines[2].text.compare(0, 6, "[\xB1\xA4\xBF\xF8]"), 0);
    const struct {
        size_t row;
        std::string text;
    } names[] = {
        {7, "[ANIMATION] none"},
        {8, "Not loaded: the animation /nowhere/" + korean},
        {9, korean + ": no triangles"},
        {10, "[F12] saved /pictures/" + japanese},
    };
    for (const auto& name : names) {
        EXPECT_TRUE(font.lines[name.row].wide) << name.text;
        EXPECT_EQ(font.lines[name.row].text, name.text);
    }

    app.SetStatus("%s: no triangles", "\xE9t\xE9.smd");  // Latin-1
    font.lines.clear();
    app.DrawHud();
    EXPECT_EQ(font.lines[9].text, "\xEF\xBF\xBDt\xEF\xBF\xBD.smd: no triangles");
}

TEST_F(HudFixture, frame_rate_is_the_mean_over_a_window_of_at_least_one_second)
{
    StartNewWindow();
    // 60 frames spread over 1.002 s close a window: 60 / 1.002 = 59.88.
    for (int frame = 0; frame < 59; ++frame) {
        fakeNow += 16;
        app.UpdateFrameRate();
    }
    fakeNow += 1002 - 59 * 16;
    app.UpdateFrameRate();
    EXPECT_NEAR(app.fps, 59.88f, 0.01f);

    // Until the next window closes, fps keeps its value.
    fakeNow += 10;
    app.UpdateFrameRate();
    EXPECT_NEAR(app.fps, 59.88f, 0.01f);
}

TEST_F(HudFixture, a_long_inactive_gap_closes_one_window_with_a_low_rate_and_the_clock_may_wrap)
{
    StartNewWindow();
    fakeNow += 10000;
    app.UpdateFrameRate();
    EXPECT_NEAR(app.fps, 1.0f / 10.0f, 0.001f);

    // The millisecond counter wraps; the unsigned difference absorbs it.
    fakeNow = 0xFFFFFF00u;
    app.UpdateFrameRate();
    fakeNow = 0x00000100u;  // 512 ms later
    app.UpdateFrameRate();
    fakeNow += 600;
    app.UpdateFrameRate();
    EXPECT_NEAR(app.fps, 2.0f / 1.112f, 0.01f);
}

TEST_F(HudFixture, the_status_line_breaks_into_lines_that_fit_the_window_from_the_bottom_up)
{
    // The recording font measures 10 pixels a byte: a 300-pixel window holds 29 bytes a line.
    // File names come as the system gives them: UTF-8, three bytes to a Hangul syllable.
    std::string hangulWord;
    for (int i = 0; i < 27; ++i) {
        hangulWord += "\xEA\xB4\x91";  // 광
    }
    const struct {
        const char* name;
        std::string status;
        size_t lines;
    } cases[] = {
        {"short", "a.smd: no triangles", 1},
        {"long, with blanks and one long word",
         "1 file missing (first: a_rather_long_reference_file_name_from_a_real_project_v2.smd: not an animation "
         "file: it has 512 triangles)",
         5},
        {"one long word of three-byte characters", hangulWord, 3},
    };
    app.width = 300;
    app.height = 400;
    for (const auto& c : cases) {
        app.SetStatus("%s", c.status.c_str());
        font.lines.clear();
        app.DrawHud();
        ASSERT_EQ(font.lines.size(), 8 + c.lines) << c.name;
        std::string joined;
        for (size_t i = 0; i < c.lines; ++i) {
            const RecordingFont::Line& line = font.lines[8 + i];
            EXPECT_LE(line.text.size() * RecordingFont::kByteWidth, 298u) << c.name << ": " << line.text;
            EXPECT_EQ(line.rect.left, 1);
            EXPECT_EQ(line.rect.top, 370 - 20 * static_cast<int>(c.lines - 1 - i)) << c.name;
            if (c.status == hangulWord) {
                EXPECT_EQ(line.text.size() % 3, 0u) << "a character cut";
            }
            joined += line.text;
        }
        std::string expected = c.status;
        expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
        joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
        EXPECT_EQ(joined, expected) << c.name;
    }
}

}  // namespace
