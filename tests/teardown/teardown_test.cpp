// Teardown accounting of whole runs: the snapshot tool (the viewer's start-up, frames and
// teardown, without a window) runs in a copy of the data tree, with one file removed for
// each start-up failure path, and must end with no Direct3D object left alive, none
// released twice, and no sanitizer report. Each run is its own process: the App lives in
// static storage and is torn down at process exit, where the platform layer checks.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_driver.h"

namespace fs = std::filesystem;

namespace {

const char kCleanExit[] = "d3d9: at exit 0 live object(s), 0 over-release(s)";
const int kLiveObjectsExitStatus = 86;

struct Outcome {
    int status;          // exit status, or -1 when the process did not exit normally
    std::string output;  // stdout and stderr together
};

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command line with the live-object check switched on.
Outcome RunChecked(const std::string& command, const fs::path& scratch)
{
    const fs::path log = scratch / "output.txt";
    const std::string line = "GLIM_CHECK_LIVE_OBJECTS=1 " + command + " >'" + log.string() + "' 2>&1";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(log)};
}

class TeardownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch = fs::temp_directory_path() / ("glim_teardown_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    // A copy of the default data tree without the named file (relative to the tree).
    fs::path DataTreeWithout(const std::string& removed)
    {
        const fs::path tree = scratch / "data";
        fs::copy(GLIM_RUN_DIR, tree, fs::copy_options::recursive);
        if (!removed.empty()) {
            EXPECT_TRUE(fs::remove(tree / removed)) << removed;
        }
        return tree;
    }

    Outcome RunSnapshot(const fs::path& tree, int frames)
    {
        const fs::path tool = fs::path(GLIM_RUN_DIR).parent_path() / "glimvar-snapshot";
        return RunChecked("'" + tool.string() + "' --data '" + tree.string() + "' --frames " + std::to_string(frames) +
                              " --out '" + (scratch / "frame.png").string() + "'",
                          scratch);
    }

    fs::path scratch;
};

void ExpectCleanTeardown(const Outcome& outcome, const std::string& what)
{
    EXPECT_NE(outcome.output.find(kCleanExit), std::string::npos) << what << ":\n" << outcome.output;
    EXPECT_EQ(outcome.output.find("live: "), std::string::npos) << what << ":\n" << outcome.output;
    EXPECT_EQ(outcome.output.find("Sanitizer"), std::string::npos) << what << ":\n" << outcome.output;
    EXPECT_EQ(outcome.output.find("runtime error"), std::string::npos) << what << ":\n" << outcome.output;
}

}  // namespace

TEST_F(TeardownTest, full_run_of_300_frames_leaves_nothing_alive)
{
    const Outcome outcome = RunSnapshot(DataTreeWithout(""), 300);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    ExpectCleanTeardown(outcome, "300 frames");
}

TEST_F(TeardownTest, every_start_up_failure_path_leaves_nothing_alive)
{
    // The cube map and the shade ramp end start-up (the tool says so and exits with 2); the
    // effect and the model are tolerated and the frames run without them.
    const struct {
        const char* removed;
        int status;
    } cases[] = {
        {"Textures/Snow.dds", 2},
        {"Textures/64shade.bmp", 2},
        {"Shaders/GlimvarToon.fx", 0},
        {"Model/SMD/Tobble_Red/Ref_Red.smd", 0},
    };
    for (const auto& c : cases) {
        fs::remove_all(scratch / "data");
        const Outcome outcome = RunSnapshot(DataTreeWithout(c.removed), 5);
        EXPECT_EQ(outcome.status, c.status) << c.removed << ":\n" << outcome.output;
        ExpectCleanTeardown(outcome, c.removed);
    }
}

// The check itself: run by the next test in a child process, each leaves one fault behind.
TEST(TeardownCheckChild, DISABLED_leaves_the_direct3d_object_alive)
{
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    direct3d->Release();
    direct3d = Direct3DCreate9(D3D_SDK_VERSION);  // never released
}

TEST(TeardownCheckChild, DISABLED_releases_an_object_twice)
{
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    direct3d->Release();
    direct3d->Release();
}

TEST_F(TeardownTest, exit_check_fails_the_process_on_a_live_object_or_a_double_release)
{
    const char* self = "/proc/self/exe";
    const std::string executable = fs::read_symlink(self).string();
    const std::string options = " --gtest_also_run_disabled_tests --gtest_filter=TeardownCheckChild.";

    const Outcome live =
        RunChecked("'" + executable + "'" + options + "DISABLED_leaves_the_direct3d_object_alive", scratch);
    EXPECT_EQ(live.status, kLiveObjectsExitStatus) << live.output;
    EXPECT_NE(live.output.find("at exit 1 live object(s), 0 over-release(s)"), std::string::npos) << live.output;
    EXPECT_NE(live.output.find("live: "), std::string::npos) << live.output;

    const Outcome twice = RunChecked("'" + executable + "'" + options + "DISABLED_releases_an_object_twice", scratch);
    EXPECT_EQ(twice.status, kLiveObjectsExitStatus) << twice.output;
    EXPECT_NE(twice.output.find("at exit 0 live object(s), 1 over-release(s)"), std::string::npos) << twice.output;
}
