// F12: the presented frame as a PNG file named by the date and time, in the working
// directory or, when that takes no file, in $XDG_PICTURES_DIR; the text says where.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "app/app.h"
#include "tests/support/headless_device.h"

namespace {

namespace fs = std::filesystem;

const D3DCOLOR kGreen = D3DCOLOR_ARGB(255, 0, 200, 0);

struct ScreenshotTest : ::testing::Test {
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    App app;
    fs::path startDirectory;
    fs::path scratch;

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
        fs::create_directories(scratch / "work");
        fs::create_directories(scratch / "pictures");
        fs::current_path(scratch / "work");
        unsetenv("XDG_PICTURES_DIR");
    }
    void TearDown() override
    {
        fs::current_path(startDirectory);
        fs::remove_all(scratch);
        unsetenv("XDG_PICTURES_DIR");
        app.graphics.device = nullptr;
        if (device != nullptr) {
            device->Release();
        }
        if (direct3d != nullptr) {
            direct3d->Release();
        }
    }

    void F12(LPARAM lParam = 1) { app.HandleMessage(nullptr, WM_KEYDOWN, VK_F12, lParam); }

    // The screenshot files of a folder, by name.
    static std::vector<std::string> Screenshots(const fs::path& folder)
    {
        static const std::regex name("glimvar-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.png");
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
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

TEST_F(ScreenshotTest, f12_writes_the_presented_frame_into_the_working_directory_and_says_where)
{
    F12();
    std::vector<std::string> files = Screenshots(".");
    ASSERT_EQ(files.size(), 1u);
    ExpectGreenFrame(files[0]);
    EXPECT_EQ(std::string(app.noticeText), "[F12] saved ./" + files[0]);

    // A second press never overwrites the first file; a held key writes once.
    F12();
    F12(1 | (1 << 30));
    files = Screenshots(".");
    ASSERT_EQ(files.size(), 2u);
    ExpectGreenFrame(files[1]);
}

TEST_F(ScreenshotTest, a_working_directory_that_takes_no_file_sends_it_to_the_pictures_folder)
{
    // A working directory that no longer exists: nothing can be created in it.
    fs::create_directories(scratch / "gone");
    fs::current_path(scratch / "gone");
    fs::remove(scratch / "gone");

    const std::string pictures = (scratch / "pictures").string();
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    EXPECT_TRUE(app.SaveScreenshot());
    std::vector<std::string> files = Screenshots(pictures);
    ASSERT_EQ(files.size(), 1u);
    ExpectGreenFrame(scratch / "pictures" / files[0]);
    EXPECT_EQ(std::string(app.noticeText), "[F12] saved " + pictures + "/" + files[0]);

    // Nowhere to write: the text says why and no file appears.
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_FALSE(app.SaveScreenshot());
    EXPECT_EQ(std::string(app.noticeText),
              "[F12] cannot write a PNG file in the working directory (XDG_PICTURES_DIR is not set)");
    setenv("XDG_PICTURES_DIR", (scratch / "missing").c_str(), 1);
    EXPECT_FALSE(app.SaveScreenshot());
    EXPECT_EQ(std::string(app.noticeText),
              "[F12] cannot write a PNG file in the working directory nor in "
              "XDG_PICTURES_DIR");
    // A folder name too long for a path is not cut down to another folder's name.
    setenv("XDG_PICTURES_DIR", (pictures + "/" + std::string(1100, 'x')).c_str(), 1);
    EXPECT_FALSE(app.SaveScreenshot());
    EXPECT_EQ(Screenshots(pictures).size(), 1u);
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
