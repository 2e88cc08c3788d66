// F12: the presented frame as a new PNG file named by the date and time, in the directory the
// viewer was started from or, when that takes no file, in the pictures folder, else the home
// folder; never in the working (data) directory, never over anything that carries the name.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "app/app.h"
#include "platform/d3d9/d3d9_headless.h"

namespace {

namespace fs = std::filesystem;

const D3DCOLOR kGreen = D3DCOLOR_ARGB(255, 0, 200, 0);

struct ScreenshotTest : ::testing::Test {
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    App app;
    fs::path startDirectory;
    fs::path scratch;
    // The environment the folders come from, restored afterwards.
    std::vector<std::pair<std::string, std::string>> savedEnvironment;

    // Empties the folder and gives the name F12 takes there in the current second, without its
    // extension; the second's stamp goes to stamp (32 bytes).
    static std::string EmptyFolderAndNameOfThisSecond(const fs::path& folder, char* stamp)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::time_t now = std::time(nullptr);
        std::strftime(stamp, 32, "%Y%m%d-%H%M%S", std::localtime(&now));
        return (folder / ("glimvar-" + std::string(stamp))).string();
    }

    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CreateHeadlessDevice(D3DDEVTYPE_HAL, 64, 48, &direct3d, &device)));
        app.graphics.device = device;
        // A presented frame: green all over.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);

        startDirectory = fs::current_path();
        scratch =
            fs::path(::testing::TempDir()) / ("glimvar_screenshot_" + std::to_string(static_cast<long>(::getpid())));
        fs::remove_all(scratch);
        for (const char* folder : {"start", "data", "pictures", "home", "config"}) {
            fs::create_directories(scratch / folder);
        }
        // The viewer works in its data folder; the user started it elsewhere.
        fs::current_path(scratch / "data");
        std::snprintf(app.startDirectory, sizeof app.startDirectory, "%s", (scratch / "start").c_str());
        for (const char* name : {"XDG_PICTURES_DIR", "XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            savedEnvironment.emplace_back(name, value != nullptr ? value : "");
        }
        unsetenv("XDG_PICTURES_DIR");
        setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
        setenv("HOME", (scratch / "home").c_str(), 1);
    }
    void TearDown() override
    {
        fs::current_path(startDirectory);
        fs::remove_all(scratch);
        for (const auto& [name, value] : savedEnvironment) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        app.graphics.device = nullptr;
        if (device != nullptr) {
            device->Release();
        }
        if (direct3d != nullptr) {
            direct3d->Release();
        }
    }

    void F12(LPARAM lParam = 1) { app.HandleMessage(nullptr, WM_KEYDOWN, VK_F12, lParam); }

    // The screenshot files of a folder (its folders aside), by name.
    static std::vector<std::string> Screenshots(const fs::path& folder)
    {
        static const std::regex name("glimvar-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.png");
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.is_directory()) {
                continue;
            }
            const std::string file = entry.path().filename().string();
            EXPECT_TRUE(std::regex_match(file, name)) << file;
            names.push_back(file);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The file holds the presented frame: 64 by 48, opaque green.
    static void ExpectGreenFrame(const fs::path& path)
    {
        int width = 0;
        int height = 0;
        int channels = 0;
        unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
        ASSERT_NE(pixels, nullptr) << path;
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
        int green = 0;
        for (int i = 0; i < width * height; ++i) {
            const unsigned char* p = pixels + 4 * i;
            green += p[0] == 0 && p[1] == 200 && p[2] == 0 && p[3] == 255 ? 1 : 0;
        }
        stbi_image_free(pixels);
        EXPECT_EQ(green, width * height);
    }
};

TEST_F(ScreenshotTest, f12_writes_into_the_start_directory_not_the_data_folder_and_gives_the_full_path)
{
    const fs::path start = scratch / "start";
    F12();
    std::vector<std::string> files = Screenshots(start);
    ASSERT_EQ(files.size(), 1u);
    ExpectGreenFrame(start / files[0]);
    EXPECT_EQ(std::string(app.noticeText), "[F12] saved " + (start / files[0]).string());
    EXPECT_TRUE(fs::is_empty(scratch / "data"));

    // A second press never overwrites the first file; a held key writes once.
    F12();
    F12(1 | (1 << 30));
    files = Screenshots(start);
    ASSERT_EQ(files.size(), 2u);
    ExpectGreenFrame(start / files[1]);
}

// The start directory is gone: the pictures folder named by the environment takes the file,
// else the one the user-dirs file names, else (a pictures folder that takes no file, or none
// named) the home folder.
TEST_F(ScreenshotTest, a_start_directory_that_takes_no_file_sends_it_to_the_pictures_folder_else_home)
{
    const fs::path pictures = scratch / "pictures";
    const fs::path home = scratch / "home";
    fs::create_directories(home / "Bilder");
    std::ofstream(scratch / "config" / "user-dirs.dirs") << "# written by the desktop\n"
                                                         << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                         << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    const struct {
        const char* startDirectory;  // relative to scratch
        const char* picturesVariable;
        fs::path expectedFolder;
    } cases[] = {
        {"gone", "pictures", pictures},
        {"gone", nullptr, home / "Bilder"},
        {"gone", "missing", home},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.expectedFolder.string());
        std::snprintf(app.startDirectory, sizeof app.startDirectory, "%s", (scratch / row.startDirectory).c_str());
        if (row.picturesVariable != nullptr) {
            setenv("XDG_PICTURES_DIR", (scratch / row.picturesVariable).c_str(), 1);
        } else {
            unsetenv("XDG_PICTURES_DIR");
        }
        const size_t before = Screenshots(row.expectedFolder).size();
        EXPECT_TRUE(app.SaveScreenshot());
        const std::vector<std::string> files = Screenshots(row.expectedFolder);
        ASSERT_EQ(files.size(), before + 1);
        EXPECT_EQ(std::string(app.noticeText).rfind("[F12] saved " + row.expectedFolder.string() + "/", 0), 0u)
            << app.noticeText;
    }

    // Without a user-dirs file: the home folder.
    unsetenv("XDG_PICTURES_DIR");
    fs::remove(scratch / "config" / "user-dirs.dirs");
    EXPECT_TRUE(app.SaveScreenshot());
    EXPECT_EQ(Screenshots(home).size(), 2u);

    // Nowhere to write: the text says why and no file appears. A folder name too long for a
    // path is not cut down to another folder's name.
    setenv("HOME", (scratch / "no-home").c_str(), 1);
    setenv("XDG_PICTURES_DIR", (pictures.string() + "/" + std::string(5000, 'x')).c_str(), 1);
    EXPECT_FALSE(app.SaveScreenshot());
    EXPECT_EQ(std::string(app.noticeText), "[F12] cannot write a PNG file in " + (scratch / "gone").string() +
                                               ", the pictures folder or the home folder");
    EXPECT_EQ(Screenshots(pictures).size(), 1u);
}

// Every name of the second taken in the start folder, and no other folder to write to: the
// text says the names are taken, not that the folder cannot be written.
TEST_F(ScreenshotTest, when_every_name_of_the_second_is_taken_the_text_says_so)
{
    const fs::path start = scratch / "start";
    setenv("HOME", (scratch / "no-home").c_str(), 1);
    setenv("XDG_PICTURES_DIR", (scratch / "no-pictures").c_str(), 1);
    // The names are those of the current second: when the second turns meanwhile, again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        char stamp[32];
        const std::string base = EmptyFolderAndNameOfThisSecond(start, stamp);
        std::ofstream(base + ".png") << "taken";
        for (int copy = 2; copy <= 99; ++copy) {
            std::ofstream(base + "-" + std::to_string(copy) + ".png") << "taken";
        }
        const bool saved = app.SaveScreenshot();
        if (saved) {
            continue;  // the second turned: its names were free
        }
        EXPECT_EQ(std::string(app.noticeText), "[F12] not saved: glimvar-" + std::string(stamp) +
                                                   ".png to -99.png, the names of this second, all exist in " +
                                                   start.string() +
                                                   ", and the pictures folder and the home folder take no file");
        EXPECT_EQ(Screenshots(start).size(), 99u);
        return;
    }
    FAIL() << "the second turned at every attempt: " << app.noticeText;
}

// What already carries a name is asked of the file system, never opened: a FIFO does not
// block F12, a link is not followed, a file F12 cannot read is not replaced. The next name
// is taken instead.
TEST_F(ScreenshotTest, names_already_taken_by_a_fifo_a_link_or_an_unreadable_file_are_skipped_untouched)
{
    const fs::path start = scratch / "start";
    const fs::path target = scratch / "target.txt";
    std::ofstream(target) << "kept";
    // The names are those of the current second: when the second turns meanwhile, again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        char stamp[32];
        const std::string base = EmptyFolderAndNameOfThisSecond(start, stamp);
        ASSERT_EQ(mkfifo((base + ".png").c_str(), 0644), 0);
        fs::create_symlink(target, base + "-2.png");
        std::ofstream(base + "-3.png") << "unreadable";
        fs::permissions(base + "-3.png", fs::perms::none);

        ASSERT_TRUE(app.SaveScreenshot());
        if (std::string(app.noticeText) != "[F12] saved " + base + "-4.png") {
            continue;
        }
        ExpectGreenFrame(base + "-4.png");
        EXPECT_TRUE(fs::is_fifo(base + ".png"));
        EXPECT_TRUE(fs::is_symlink(base + "-2.png"));
        EXPECT_EQ(fs::file_size(base + "-3.png"), 10u);
        std::ifstream kept(target);
        std::string text;
        kept >> text;
        EXPECT_EQ(text, "kept");
        return;
    }
    FAIL() << "F12 never took the fourth name of its second: " << app.noticeText;
}

TEST_F(ScreenshotTest, only_the_back_buffer_is_saved_and_only_as_png)
{
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_TRUE(SUCCEEDED(device->GetRenderTarget(0, &backBuffer)));
    IDirect3DTexture9* texture = nullptr;
    ASSERT_TRUE(SUCCEEDED(
        device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr)));
    IDirect3DSurface9* level = nullptr;
    ASSERT_TRUE(SUCCEEDED(texture->GetSurfaceLevel(0, &level)));
    const RECT part = {0, 0, 8, 8};

    EXPECT_EQ(D3DXSaveSurfaceToFileA("a.png", D3DXIFF_PNG, level, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA("a.jpg", D3DXIFF_JPG, backBuffer, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA("a.png", D3DXIFF_PNG, backBuffer, nullptr, &part), E_NOTIMPL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(nullptr, D3DXIFF_PNG, backBuffer, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA("no/such/folder/a.png", D3DXIFF_PNG, backBuffer, nullptr, nullptr), E_FAIL);
    EXPECT_TRUE(fs::is_empty("."));
    fs::create_directory("sub");
    EXPECT_EQ(D3DXSaveSurfaceToFileA("sub\\b.png", D3DXIFF_PNG, backBuffer, nullptr, nullptr), D3D_OK);
    level->Release();
    texture->Release();
    backBuffer->Release();
    ExpectGreenFrame("sub/b.png");
}

}  // namespace
