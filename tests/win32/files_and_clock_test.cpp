// Windows paths, the millisecond clock and the process-wide objects (icon, cursor, stock
// objects, module handle).
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/win32/win32_internal.h"

namespace {

// The directory prefix is native and the tail uses backslashes. Win32OpenFile must turn them into
// slashes, accept the "rt" mode and read the line unchanged. It must also return null for a
// missing file, a null path or a null mode.
TEST(OpenFile, backslashes_become_slashes_and_text_mode_is_dropped)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "glim_win32_open_file";
    std::filesystem::create_directories(dir / "Model" / "SMD");
    std::ofstream(dir / "Model" / "SMD" / "Ref_Red.smd") << "version 1\n";

    std::string windowsPath = dir.string() + "\\Model\\SMD\\Ref_Red.smd";
    FILE* file = Win32OpenFile(windowsPath.c_str(), "rt");
    ASSERT_NE(file, nullptr);
    char line[32] = {};
    EXPECT_NE(std::fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "version 1\n");
    std::fclose(file);

    EXPECT_EQ(Win32OpenFile((dir.string() + "\\Model\\Missing.smd").c_str(), "r"), nullptr);
    EXPECT_EQ(Win32OpenFile(nullptr, "r"), nullptr);
    EXPECT_EQ(Win32OpenFile(windowsPath.c_str(), nullptr), nullptr);
    std::filesystem::remove_all(dir);
}

// One read of a whole file: the limit is checked before any memory is asked for, and each way
// the read can fail is told apart.
TEST(WholeFile, a_file_is_read_whole_up_to_the_limit_and_each_failure_is_told)
{
    // The process id in the directory name keeps concurrent runs from sharing files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("glim_win32_whole_file_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "eight.bin").string();
    std::ofstream(path, std::ios::binary) << "01234567";

    std::string text;
    bool asked = false;
    // The allocation callback receives the file size and returns the memory to read into. asked
    // records whether the read got far enough to call it.
    const auto place = [&](size_t size) {
        asked = true;
        text.resize(size);
        return static_cast<void*>(text.data());
    };
    // The none callback fails every allocation. Since it never sets asked, the "no memory" case
    // also expects asked to be false.
    const auto none = [](size_t) -> void* { return nullptr; };
    const struct {
        const char* name;
        std::string path;
        long long limit;
        std::function<void*(size_t)> place;
        Win32WholeRead result;
        bool asked;
    } cases[] = {
        {"at the limit", path, 8, place, WIN32_READ_DONE, true},
        {"over the limit", path, 7, place, WIN32_READ_TOO_LARGE, false},
        {"no memory", path, 8, none, WIN32_READ_NO_MEMORY, false},
        {"missing", (dir / "missing.bin").string(), 8, place, WIN32_READ_NOT_OPENED, false},
        {"a directory", dir.string(), 1 << 20, place, WIN32_READ_NOT_OPENED, false},
    };
    // The limit cases show that 8 bytes against a limit of 7 fail as TOO_LARGE before any
    // allocation, while a limit of 8 succeeds. A directory fails like a missing file, as
    // NOT_OPENED.
    for (const auto& c : cases) {
        text.clear();
        asked = false;
        // 99 is a sentinel. On failure the text stays empty, so substr yields "" whatever length
        // holds.
        size_t length = 99;
        EXPECT_EQ(c.result, Win32ReadWholeFile(c.path.c_str(), c.limit, c.place, &length)) << c.name;
        EXPECT_EQ(c.asked, asked) << c.name;
        EXPECT_EQ(c.result == WIN32_READ_DONE ? "01234567" : "", text.substr(0, length)) << c.name;
    }

    // An open stream is read from its start; it stays open for its owner.
    FILE* file = Win32OpenFile(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    size_t length = 0;
    // The stream has already been opened by the caller; it is read whole from its start and left
    // open, so this test closes it.
    EXPECT_EQ(WIN32_READ_DONE, Win32ReadWholeStream(file, 8, place, &length));
    EXPECT_EQ("01234567", text);
    std::fclose(file);
    std::filesystem::remove_all(dir);
}

// A global, so that the capture-less lambda passed to Win32SetTimeSource can read and share it
// with the test.
DWORD fakeNow = 0;

// The '.' parts and doubled separators drop out, and each '..' removes the part before it,
// stopping at the root: "/../../a" becomes "/a". Backslashes become slashes, a trailing slash
// stays, relative paths are joined to the current directory, and the return value is the length
// without the terminator.
TEST(FullPath, dot_parts_and_repeated_separators_are_taken_out_as_windows_does)
{
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        const char* given;
        std::string full;
    } cases[] = {
        {"/a/b/c.smd", "/a/b/c.smd"}, {"/a/./b//c.smd", "/a/b/c.smd"}, {"/a/b/../c.smd", "/a/c.smd"},
        {"/../../a", "/a"},           {"\\a\\b\\..\\c", "/a/c"},       {"/a/b/", "/a/b/"},
        {"./x.qc", cwd + "/x.qc"},    {"sub/../x.qc", cwd + "/x.qc"},
    };
    for (const auto& c : cases) {
        char full[4096];
        LPSTR filePart = nullptr;
        const DWORD length = GetFullPathNameA(c.given, sizeof full, full, &filePart);
        EXPECT_STREQ(full, c.full.c_str()) << c.given;
        EXPECT_EQ(length, c.full.size()) << c.given;
    }
    // Too small a buffer: the length needed, with the terminating zero.
    char small[4];
    // "/a/./bc" resolves to "/a/bc", which is 5 characters plus the zero, so 6 is returned because
    // it exceeds the 4-byte buffer.
    EXPECT_EQ(GetFullPathNameA("/a/./bc", sizeof small, small, nullptr), 6u);
}

TEST(Clock, time_get_time_follows_the_real_clock_or_the_time_source)
{
    DWORD before = timeGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DWORD elapsed = timeGetTime() - before;  // unsigned difference: right across a wrap
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 10000u);

    // With a time source set, timeGetTime returns its value: 0xFFFFFFF0 + 0x20 wraps in a DWORD to
    // 0x10. The unsigned difference from start is still 0x20.
    Win32SetTimeSource([] { return fakeNow; });
    fakeNow = 0xFFFFFFF0u;
    DWORD start = timeGetTime();
    fakeNow += 0x20;  // wraps past zero
    EXPECT_EQ(timeGetTime(), 0x10u);
    EXPECT_EQ(timeGetTime() - start, 0x20u);
    // Passing nullptr returns to the real clock, which must still be at least 20 ms past before.
    Win32SetTimeSource(nullptr);
    EXPECT_GE(timeGetTime() - before, 20u);
}

// Resource 101 loads as one shared handle holding a 32x32 SDL surface. The pixel lambda reads a
// 32-bit value from row y using the pitch and splits it into RGBA.
TEST(Resources, icon_101_is_a_red_face_on_a_clear_background)
{
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101)), icon) << "one shared icon";
    SDL_Surface* picture = icon->picture;
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->w, 32);
    ASSERT_EQ(picture->h, 32);
    auto pixel = [picture](int x, int y) {
        Uint8 r, g, b, a;
        SDL_GetRGBA(((Uint32*)((Uint8*)picture->pixels + y * picture->pitch))[x], picture->format, &r, &g, &b, &a);
        return std::array<int, 4>{r, g, b, a};
    };
    EXPECT_EQ(pixel(0, 31)[3], 0) << "corners are transparent";
    auto cheek = pixel(8, 20);
    EXPECT_EQ(cheek[3], 255);
    EXPECT_GT(cheek[0], 150);
    EXPECT_LT(cheek[1], 80);

    // An unknown resource id and an unknown stock index yield null. The system icon, the arrow
    // cursor and the stock brushes are always available and distinct.
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(102)), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
    EXPECT_NE(GetStockObject(WHITE_BRUSH), GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

}  // namespace
