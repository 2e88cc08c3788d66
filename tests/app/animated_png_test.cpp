// The animated PNG put together from PNG pictures: frames of the first one's size are taken in
// order, anything else (not a PNG, a chunk running past the bytes, another size, a frame too
// many or too few) fails it, and a failed recording never counts as written.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include "app/animated_png.h"

namespace {

std::vector<uint8_t> Png(int width, int height, uint8_t shade)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, shade);
    std::vector<uint8_t> bytes;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &bytes, width, height, 4, pixels.data(), width * 4);
    return bytes;
}

std::string PathFor(const char* name)
{
    return ::testing::TempDir() + "glimvar_apng_" + std::to_string(getpid()) + "_" + name;
}

TEST(AnimatedPng, frames_of_one_size_make_a_file_whose_first_frame_is_the_picture)
{
    const std::string path = PathFor("good.apng");
    AnimatedPng animation;
    animation.Begin(std::fopen(path.c_str(), "wb"), 3, 30.0);
    for (const uint8_t shade : {40, 120, 200}) {
        const std::vector<uint8_t> png = Png(8, 6, shade);
        ASSERT_TRUE(animation.AddFrame(png.data(), png.size()));
    }
    ASSERT_TRUE(animation.End());
    int width = 0, height = 0, channels = 0;
    unsigned char* first = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(first[0], 40);
    stbi_image_free(first);
    std::remove(path.c_str());
}

TEST(AnimatedPng, bad_frames_and_missing_frames_fail_the_recording)
{
    const std::vector<uint8_t> good = Png(8, 6, 90);
    std::vector<uint8_t> runsPast = good;
    runsPast[8] = 0x7F;  // IHDR's length, far past the bytes
    std::vector<uint8_t> notPng = good;
    notPng[1] = 'X';
    const struct {
        const char* name;
        std::vector<uint8_t> second;
    } cases[] = {
        {"a chunk longer than the bytes", runsPast},
        {"no PNG signature", notPng},
        {"another size", Png(6, 8, 90)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
    };
    for (const auto& c : cases) {
        const std::string path = PathFor("bad.apng");
        AnimatedPng animation;
        animation.Begin(std::fopen(path.c_str(), "wb"), 2, 30.0);
        ASSERT_TRUE(animation.AddFrame(good.data(), good.size())) << c.name;
        EXPECT_FALSE(animation.AddFrame(c.second.data(), c.second.size())) << c.name;
        EXPECT_FALSE(animation.End()) << c.name;
        std::remove(path.c_str());
    }
    // Fewer frames than planned, and one more than planned.
    const std::string path = PathFor("count.apng");
    AnimatedPng shortOne;
    shortOne.Begin(std::fopen(path.c_str(), "wb"), 2, 30.0);
    ASSERT_TRUE(shortOne.AddFrame(good.data(), good.size()));
    EXPECT_FALSE(shortOne.End());
    AnimatedPng longOne;
    longOne.Begin(std::fopen(path.c_str(), "wb"), 1, 30.0);
    ASSERT_TRUE(longOne.AddFrame(good.data(), good.size()));
    EXPECT_FALSE(longOne.AddFrame(good.data(), good.size()));
    std::remove(path.c_str());
}

}  // namespace
