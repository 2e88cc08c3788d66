// The viewer needs a display: without one (none named, or one that cannot be opened) it says
// so, names the tool that renders without one, and ends with a non-zero code instead of
// rendering to nowhere (it exits before any device is made; a run that still goes on after
// the timeout fails). Bad arguments end it with code 2 before anything else. Each run is
// the real viewer binary in its own process.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct ViewerRun {
    int exitCode = -1;
    std::string output;
};

ViewerRun RunViewer(const std::string& environment, const std::string& arguments)
{
    // One file per test process: ctest runs the tests of this file in parallel processes.
    const std::filesystem::path output =
        std::filesystem::path(::testing::TempDir()) / ("glimvar_viewer_output_" + std::to_string(getpid()) + ".txt");
    const std::string command = "env " + environment + " timeout 60 '" + GLIM_BINARY_DIR + "/glimvar-toon' " +
                                arguments + " > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ViewerRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(output);
    std::ostringstream text;
    text << file.rdbuf();
    run.output = text.str();
    return run;
}

TEST(NoDisplay, the_viewer_says_it_needs_one_and_ends_instead_of_rendering_to_nowhere)
{
    const char* const environments[] = {
        "-u DISPLAY -u WAYLAND_DISPLAY",
        "-u WAYLAND_DISPLAY DISPLAY=:97",  // no X server answers there
    };
    for (const char* environment : environments) {
        const ViewerRun run = RunViewer(environment, "");
        EXPECT_NE(run.exitCode, 0) << environment;
        EXPECT_NE(run.exitCode, 124) << environment << ": still running after 60 s";
        EXPECT_NE(run.output.find("needs a display"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("glimvar-snapshot"), std::string::npos) << run.output;
    }
}

TEST(CommandLine, bad_arguments_end_with_code_2_and_one_line_before_any_window)
{
    const struct {
        const char* arguments;
        const char* said;
    } cases[] = {
        {"--no-such-option", "unknown option --no-such-option"},
        {"no/such/reference.smd", "no such file: no/such/reference.smd"},
        {"--animation", "--animation needs"},
        {"/", "not a regular file: /"},
        {"--size", "--size takes WIDTHxHEIGHT"},
        {"--size 800", "--size takes WIDTHxHEIGHT"},
        {"--size 0x600", "--size takes WIDTHxHEIGHT"},
        {"--size 9000x600", "--size takes WIDTHxHEIGHT"},
        {"--size 800x600x", "--size takes WIDTHxHEIGHT"},
        {"--materials", "--materials needs a folder"},
        {"--materials /no/such/folder", "--materials: not a folder: /no/such/folder"},
        {"--materials /dev/null", "--materials: not a folder: /dev/null"},
    };
    for (const auto& c : cases) {
        // A display is named so that only the arguments can stop the viewer.
        const ViewerRun run = RunViewer("DISPLAY=:97", c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << c.arguments << ": " << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << c.arguments << ": " << run.output;
    }
}

// --help says what the arguments, keys and mouse do and where the data and the F12 pictures
// are; --version names the program. Both end at once with code 0.
TEST(CommandLine, help_and_version_end_with_code_0)
{
    const ViewerRun help = RunViewer("DISPLAY=:97", "--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* said : {"usage: glimvar-toon", "--size WxH", "--animation", "left drag", "wheel", "right drag",
                             "Home", "F12", "Shaders/", "XDG_PICTURES_DIR", "started from"}) {
        EXPECT_NE(help.output.find(said), std::string::npos) << said << " missing from:\n" << help.output;
    }
    const ViewerRun version = RunViewer("DISPLAY=:97", "--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind("glimvar-toon ", 0), 0u) << version.output;
}

TEST(CommandLine, list_prints_the_animations_and_missing_files_without_a_display)
{
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("glimvar_list_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string skeleton = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n";
    std::ofstream(folder / "body.smd") << skeleton << "end\ntriangles\nskin\n0 0 0 0 0 0 1 0 0\n"
                                       << "0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\nend\n";
    std::ofstream(folder / "stun.smd") << skeleton << "time 1\n0 1 0 0 0 0 0\nend\n";
    std::ofstream(folder / "model.qc") << "$body body \"body\"\n$sequence \"Ani_Red(Attack)\" \"gone\"\n"
                                       << "$sequence \"Ani_Red(Stun)\" \"stun\" fps 12\n";
    const std::string qc = (folder / "model.qc").string();

    // No display is needed: the list never opens a window.
    const ViewerRun run = RunViewer("-u DISPLAY -u WAYLAND_DISPLAY", "--list --animation stun '" + qc + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("model.qc: 1 animation\n>  1 Ani_Red(Stun)  2 key frames  12 fps  1/1 nodes\n"
                              "[MESH] body.smd: 1 nodes, 1 triangles, 1 materials; 1 without a texture (first: skin)\n"
                              "Not loaded: 1 file\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("gone.smd: cannot open the file"), std::string::npos) << run.output;

    const ViewerRun ambiguous = RunViewer("-u DISPLAY -u WAYLAND_DISPLAY", "--list --animation xyz '" + qc + "'");
    EXPECT_NE(ambiguous.output.find("animation \"xyz\" could be: Ani_Red(Stun)"), std::string::npos)
        << ambiguous.output;
    EXPECT_EQ(RunViewer("", "--list").exitCode, 2);
}

}  // namespace
