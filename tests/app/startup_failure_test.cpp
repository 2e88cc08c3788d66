// Start-up failures end the viewer silently with exit code 0: run the real viewer binary in a
// directory without the cube map and shade ramp (each run is its own process, since the
// application object lives in static storage).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(StartUpFailure, missing_textures_end_silently_with_exit_code_zero)
{
    const std::filesystem::path empty = std::filesystem::path(::testing::TempDir()) / "glimvar_empty_run";
    std::filesystem::remove_all(empty);
    std::filesystem::create_directories(empty);
    const std::filesystem::path output = empty / "output.txt";

    // Without a display the viewer would render headless; the missing files stop it first.
    const std::string command = "cd '" + empty.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 '" +
                                GLIM_BINARY_DIR + "/glimvar-toon' > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(std::filesystem::file_size(output), 0u) << "the viewer printed something";
}

}  // namespace
