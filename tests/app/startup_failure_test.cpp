// Start-up with files missing, on the real viewer and snapshot binaries (each run is its own
// process, since the application object lives in static storage): a missing cube map or
// shade ramp ends the viewer with a non-zero code and says which file and where it was
// looked for; a missing effect or model is said on stderr and the program goes on.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// Runs the command in directory, without a display, and collects what it printed.
Outcome RunIn(const fs::path& directory, const std::string& command)
{
    const fs::path output = directory.parent_path() / (directory.filename().string() + ".txt");
    const std::string line = "cd '" + directory.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 " +
                             command + " > '" + output.string() + "' 2>&1";
    const int status = std::system(line.c_str());
    Outcome outcome;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    std::ifstream file(output);
    std::stringstream text;
    text << file.rdbuf();
    outcome.output = text.str();
    return outcome;
}

fs::path FreshDirectory(const char* name)
{
    const fs::path directory = fs::path(::testing::TempDir()) / name;
    fs::remove_all(directory);
    fs::create_directories(directory / "Textures");
    return directory;
}

TEST(StartUpFailure, missing_textures_end_the_viewer_with_the_file_named)
{
    const fs::path run = GLIM_RUN_DIR;
    const struct {
        const char* name;
        std::vector<const char*> present;  // files copied from the default data
        const char* missing;
    } cases[] = {
        {"no textures", {}, "Textures/Snow.dds"},
        {"no shade ramp", {"Textures/Snow.dds"}, "Textures/64shade.bmp"},
    };
    for (const auto& c : cases) {
        const fs::path directory = FreshDirectory("glimvar_missing_texture");
        for (const char* file : c.present)
            fs::copy_file(run / file, directory / file);
        const Outcome outcome = RunIn(directory, "'" + std::string(GLIM_BINARY_DIR) + "/glimvar-toon'");
        EXPECT_NE(outcome.exitCode, 0) << c.name;
        const std::string expected = std::string("./") + c.missing + " (looked for " + (directory / c.missing).string();
        EXPECT_NE(outcome.output.find(expected), std::string::npos) << c.name << ": " << outcome.output;
    }
}

TEST(StartUpFailure, missing_effect_and_model_are_reported_and_the_viewer_goes_on)
{
    const fs::path run = GLIM_RUN_DIR;
    const fs::path directory = FreshDirectory("glimvar_missing_model");
    for (const char* file : {"Textures/Snow.dds", "Textures/64shade.bmp"})
        fs::copy_file(run / file, directory / file);
    const Outcome outcome =
        RunIn(directory, "'" + std::string(GLIM_BINARY_DIR) + "/glimvar-snapshot' --data . --frames 2 --out x.png");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    const std::string full = directory.string() + "/";
    for (const std::string& expected : {
             "the effect ./Shaders/GlimvarToon.fx (looked for " + full + "Shaders/GlimvarToon.fx); going on",
             "the model Model\\SMD\\Tobble_Red\\Ref_Red.smd (looked for " + full + "Model/SMD/Tobble_Red/Ref_Red.smd)",
             "the animation Model\\SMD\\Tobble_Red\\Ani_Red(Stun).smd (looked for " + full,
         }) {
        EXPECT_NE(outcome.output.find(expected), std::string::npos) << expected << " in:\n" << outcome.output;
    }
    EXPECT_TRUE(fs::exists(directory / "x.png"));
}

}  // namespace
