// The viewer as a user meets it: glimvar-toon runs on its own Xvfb with the default data,
// real key and pointer events reach it through the X server (XTest), and pictures of its
// window show what they did: the camera line of the text after W, the light line after the
// keypad's 8 (Num Lock off and on), wireframe after SPACE, the view turning with a
// right-button drag that ends where its button is released; the picture following the
// window's size; a left drag orbiting and the wheel zooming; the animation keys and F12's
// screenshot, also from an empty directory. ESC, and in another run the
// window manager's close request, end it with exit code 0. Started with a model named on
// the command line, the viewer frames it and names it in the title; files dropped onto the
// window through the X server's drag-and-drop protocol add an animation, replace the model
// or are refused with a reason. Every wait is for what it checks, never for a fixed time,
// and bounded by a generous limit; the viewer and Xvfb are killed on every path.
#include <sys/wait.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "child_process.h"
#include "x_session.h"

namespace {

using std::chrono::seconds;

const char kTitle[] = "[Quindle] GlimvarToon for HLSL";
// Start-up loads fonts, textures, the model and compiles the effect on a software renderer.
const seconds kStartTimeout(90);
// The viewer renders a few frames per second on a loaded machine, fewer under sanitizers;
// every wait is for the condition under test, these are only the limits.
const seconds kChangeTimeout(60);
const seconds kExitTimeout(60);

// Rows of the on-screen text: the camera position, then the light position.
const int kCameraRowTop = 30;
const int kLightRowTop = 50;
const int kRowHeight = 20;
// The line that describes the animation, and the notice line below it.
const int kAnimationRowTop = 150;
const int kNoticeRowTop = 170;
// Rows below the eight lines of text, where the character is; below the notice line too.
const int kBelowText = 170;
const int kBelowNotice = 190;

bool IsCyan(const unsigned char* p) { return p[0] < 100 && p[1] > 180 && p[2] > 180; }

bool IsRed(const unsigned char* p) { return p[0] > 120 && p[1] < 90 && p[2] < 90; }

bool IsClearBlue(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 255; }

// Which pixels of one text row (up to column right) are cyan: the glyphs, whatever lies
// behind them.
std::vector<bool> TextRow(const Screenshot& shot, int top, int right = -1)
{
    std::vector<bool> mask;
    for (int y = top; y < top + kRowHeight; ++y)
        for (int x = 0; x < (right < 0 ? shot.width : right); ++x)
            mask.push_back(IsCyan(shot.At(x, y)));
    return mask;
}

// The column just right of the rightmost cyan pixel of one text row: where its text ends.
int TextEnd(const Screenshot& shot, int top)
{
    int end = 0;
    for (int y = top; y < top + kRowHeight; ++y)
        for (int x = end; x < shot.width; ++x)
            if (IsCyan(shot.At(x, y))) end = x + 1;
    return end;
}

// The pictures are the same from row top down.
bool SameBelow(const Screenshot& a, const Screenshot& b, int top)
{
    const size_t start = static_cast<size_t>(top) * a.width * 3;
    return a.rgb.size() == b.rgb.size() && std::equal(a.rgb.begin() + start, a.rgb.end(), b.rgb.begin() + start);
}

int CountRed(const Screenshot& shot)
{
    int count = 0;
    for (int y = kBelowText; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            count += IsRed(shot.At(x, y)) ? 1 : 0;
    return count;
}

// Mean x of the character's red pixels, or -1 without any.
double RedCentreX(const Screenshot& shot)
{
    double sum = 0;
    int count = 0;
    for (int y = kBelowText; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (!IsRed(shot.At(x, y))) continue;
            sum += x;
            ++count;
        }
    }
    return count == 0 ? -1 : sum / count;
}

// The box around the character's red pixels; empty (right < left) without any.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    double Width() const { return right - left + 1; }
    double Height() const { return bottom - top + 1; }
    double CentreX() const { return (left + right) / 2.0; }
    double CentreY() const { return (top + bottom) / 2.0; }
};

Box RedBox(const Screenshot& shot)
{
    Box box;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (!IsRed(shot.At(x, y))) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// Whether some size by size square of the picture is black all over: more than an outline.
bool HasBlackBlock(const Screenshot& shot, int size)
{
    // Summed counts of black pixels, one row and column of zeros first.
    const int w = shot.width + 1;
    std::vector<int> sums(static_cast<size_t>(w) * (shot.height + 1), 0);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.At(x, y);
            const int black = p[0] < 16 && p[1] < 16 && p[2] < 16 ? 1 : 0;
            sums[(y + 1) * w + x + 1] = black + sums[y * w + x + 1] + sums[(y + 1) * w + x] - sums[y * w + x];
        }
    }
    for (int y = size; y <= shot.height; ++y)
        for (int x = size; x <= shot.width; ++x)
            if (sums[y * w + x] - sums[(y - size) * w + x] - sums[y * w + x - size] + sums[(y - size) * w + x - size] ==
                size * size)
                return true;
    return false;
}

bool Near(double actual, double expected, double share) { return std::abs(actual - expected) <= expected * share + 3; }

// The character's area differs: a new frame of the animation has been presented.
bool CharacterMoved(const Screenshot& before, const Screenshot& after)
{
    const size_t start = static_cast<size_t>(kBelowText) * before.width * 3;
    return before.rgb.size() == after.rgb.size() &&
           !std::equal(before.rgb.begin() + start, before.rgb.end(), after.rgb.begin() + start);
}

// Reads a PNG file into shot; false while the file is missing or not yet complete.
bool ReadPng(const std::filesystem::path& path, Screenshot* shot)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (pixels == nullptr) return false;
    shot->width = width;
    shot->height = height;
    shot->rgb.assign(pixels, pixels + static_cast<size_t>(width) * height * 3);
    stbi_image_free(pixels);
    return true;
}

// Asks done until it says yes or time runs out.
bool WaitUntil(const std::function<bool()>& done, seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// LSAN_OPTIONS for the viewer: the caller's, plus the suppressions of the system libraries'
// leaks (used only in the sanitizer build).
std::string LeakOptions()
{
    const char* options = std::getenv("LSAN_OPTIONS");
    return std::string("LSAN_OPTIONS=") + (options != nullptr ? std::string(options) + ":" : "") +
           "suppressions=" GLIM_SOURCE_DIR "/tests/e2e/viewer_leaks.supp";
}

class ViewerOnX : public ::testing::Test {
protected:
    void SetUp() override { Launch({}); }

    // What a passed test left behind goes; a failure keeps its logs and last picture.
    void TearDown() override
    {
        if (HasFailure() || logPrefix.empty()) return;
        viewer.Kill();
        std::error_code ignored;
        std::filesystem::remove_all(workDirectory, ignored);
        std::filesystem::remove_all(logPrefix + "_drops", ignored);
        for (const char* log : {"_viewer.log", "_xvfb.log", "_last.png"})
            std::filesystem::remove(logPrefix + log, ignored);
    }

    // Starts Xvfb and the viewer, with these arguments, and waits for its first frame with the
    // character and the text, of the given size. The working directory holds the default
    // data's folders, or nothing: the viewer then finds its data beside itself.
    void Launch(const std::vector<std::string>& arguments, bool dataInWorkDirectory = true, int width = 800,
                int height = 600)
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id keeps runs of the same test from other checkouts apart.
        logPrefix = ::testing::TempDir() + "glimvar_e2e_" + name + "_" + std::to_string(getpid());
        // The viewer's working directory: the default data's folders, and room for the files
        // it writes.
        workDirectory = logPrefix + "_work";
        std::filesystem::remove_all(workDirectory);
        std::filesystem::create_directories(workDirectory);
        for (const char* folder : {"Model", "Shaders", "Textures"})
            if (dataInWorkDirectory)
                std::filesystem::create_directory_symlink(std::filesystem::path(GLIM_RUN_DIR) / folder,
                                                          workDirectory / folder);
        std::string error;
        ASSERT_TRUE(x.Start(1280, 1024, logPrefix + "_xvfb.log", &error)) << error;
        std::vector<std::string> command = {std::string(GLIM_BINARY_DIR) + "/glimvar-toon"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(viewer.Start(command, workDirectory.string(), {"DISPLAY=" + x.DisplayName(), LeakOptions()},
                                 logPrefix + "_viewer.log"));

        const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
        while (window == 0 && viewer.IsRunning() && std::chrono::steady_clock::now() < deadline) {
            window = x.FindViewableWindow(kTitle);
            if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_NE(window, 0u) << "no viewable window \"" << kTitle << "\"" << ViewerStatus();
        ASSERT_TRUE(WaitForPicture(
            "the first frame",
            [](const Screenshot& shot) {
                const std::vector<bool> row = TextRow(shot, kCameraRowTop);
                return std::count(row.begin(), row.end(), true) > 100 && CountRed(shot) > 10000;
            },
            kStartTimeout));
        ASSERT_EQ(shot.width, width);
        ASSERT_EQ(shot.height, height);
    }

    // Pauses the animation and waits until three pictures in a row are the same.
    void HoldPose()
    {
        x.Tap(XK_p);
        Screenshot previous;
        int same = 0;
        ASSERT_TRUE(WaitForPicture("the pose held", [&](const Screenshot& now) {
            same = SameBelow(now, previous, 0) ? same + 1 : 0;
            previous = now;
            return same >= 2;
        }));
    }

    // Grabs the window until check accepts the picture, the viewer ends or time runs out.
    // The last picture stays in shot; on failure it is also written beside the logs.
    bool WaitForPicture(const std::string& what, const std::function<bool(const Screenshot&)>& check,
                        seconds timeout = kChangeTimeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (x.Grab(window, &shot) && check(shot)) return true;
            if (!viewer.IsRunning() || std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const std::string picture = logPrefix + "_last.png";
        if (shot.width > 0) shot.WritePng(picture);
        ADD_FAILURE() << "no picture showed " << what << " within " << timeout.count() << " s (last one: " << picture
                      << ")" << ViewerStatus();
        return false;
    }

    // Whether the viewer still runs, and what it printed.
    std::string ViewerStatus()
    {
        std::ostringstream text;
        text << (viewer.IsRunning() ? "; the viewer runs" : "; the viewer has ended");
        std::ifstream log(logPrefix + "_viewer.log");
        text << "; its output:\n" << log.rdbuf();
        return text.str();
    }

    // Waits for the viewer to end; true when it exited normally with code 0.
    bool ExitsWithZero()
    {
        int status = 0;
        if (!viewer.WaitForExit(kExitTimeout, &status)) {
            ADD_FAILURE() << "the viewer still runs " << kExitTimeout.count() << " s later" << ViewerStatus();
            return false;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
        ADD_FAILURE() << "the viewer ended with "
                      << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                            : "signal " + std::to_string(WTERMSIG(status)))
                      << ViewerStatus();
        return false;
    }

    // P holds the pose: waits for PAUSED at the end of the animation line, which lengthens it
    // by more than a frame number's digits can. The picture is left in shot.
    void Pause()
    {
        const int playingEnd = TextEnd(shot, kAnimationRowTop);
        x.Tap(XK_p);
        ASSERT_TRUE(WaitForPicture("PAUSED in the animation line", [&](const Screenshot& now) {
            return TextEnd(now, kAnimationRowTop) > playingEnd + 30;
        }));
    }

    // With the pose held, frames drawn later keep the pose of held and its animation line.
    // The keypad's + and - double and halve the speed, which only the animation line shows:
    // a picture that shows each change was drawn after every key before it, however slowly
    // the frames come.
    void ExpectPoseHeld(const Screenshot& held)
    {
        const std::vector<bool> line = TextRow(held, kAnimationRowTop);
        x.Tap(XK_KP_Add);
        ASSERT_TRUE(WaitForPicture("the doubled speed in the animation line",
                                   [&](const Screenshot& now) { return TextRow(now, kAnimationRowTop) != line; }));
        EXPECT_TRUE(SameBelow(held, shot, kBelowText)) << "the held pose moved";
        x.Tap(XK_KP_Subtract);
        ASSERT_TRUE(WaitForPicture("the animation line as it was, after the speed went back",
                                   [&](const Screenshot& now) { return TextRow(now, kAnimationRowTop) == line; }));
        EXPECT_TRUE(SameBelow(held, shot, kBelowText)) << "the held pose moved";
    }

    // Tab plays the next animation (its name changes in the animation line), P holds the
    // pose, period steps it one key frame, F12 writes the frame shown as a PNG file into the
    // working directory and says so. The pose is held afterwards.
    void CheckAnimationKeysAndF12()
    {
        // The name sits in the left part of the line; the frame number further right changes
        // as the animation plays.
        const int nameRight = 260;
        const std::vector<bool> firstName = TextRow(shot, kAnimationRowTop, nameRight);
        x.Tap(XK_Tab);
        ASSERT_TRUE(WaitForPicture("another animation's name after Tab", [&](const Screenshot& now) {
            return TextRow(now, kAnimationRowTop, nameRight) != firstName;
        }));

        // Paused, the character and the animation line stay as they are.
        ASSERT_NO_FATAL_FAILURE(Pause());
        const Screenshot paused = shot;
        ASSERT_NO_FATAL_FAILURE(ExpectPoseHeld(paused));

        // Period moves the held pose to the next key frame, and it stays there.
        x.Tap(XK_period);
        ASSERT_TRUE(WaitForPicture("the next key frame after the period key",
                                   [&](const Screenshot& now) { return !SameBelow(now, paused, kBelowText); }));
        const Screenshot stepped = shot;
        EXPECT_NE(TextRow(stepped, kAnimationRowTop), TextRow(paused, kAnimationRowTop));
        ASSERT_NO_FATAL_FAILURE(ExpectPoseHeld(stepped));

        // F12: a notice line appears, and a complete PNG file that holds the frame on screen.
        x.Tap(XK_F12);
        ASSERT_TRUE(WaitForPicture("the screenshot notice", [&](const Screenshot& now) {
            const std::vector<bool> row = TextRow(now, kNoticeRowTop);
            return std::count(row.begin(), row.end(), true) > 100;
        }));
        std::vector<std::filesystem::path> files;
        Screenshot written;
        const bool complete = WaitUntil(
            [&] {
                files.clear();
                for (const auto& entry : std::filesystem::directory_iterator(workDirectory))
                    if (entry.path().extension() == ".png") files.push_back(entry.path());
                return files.size() == 1 && ReadPng(files[0], &written);
            },
            kChangeTimeout);
        ASSERT_TRUE(complete) << "no complete PNG file in " << workDirectory << " within " << kChangeTimeout.count()
                              << " s; PNG files there: " << files.size();
        EXPECT_EQ(files[0].filename().string().rfind("glimvar-", 0), 0u) << files[0];
        ASSERT_EQ(written.width, 800);
        ASSERT_EQ(written.height, 600);
        EXPECT_TRUE(SameBelow(written, shot, kBelowNotice)) << "the file is not the frame on screen";
        EXPECT_GT(CountRed(written), 10000);
    }

    // Declared in this order so that the viewer is killed before its X server.
    XSession x;
    ChildProcess viewer;
    std::string logPrefix;
    std::filesystem::path workDirectory;
    Window window = 0;
    Screenshot shot;
};

TEST_F(ViewerOnX, keys_and_a_right_drag_show_in_the_picture_and_esc_exits_with_zero)
{
    x.Focus(window);

    // Without input the two text rows stay as they are from frame to frame.
    const Screenshot start = shot;
    ASSERT_TRUE(
        WaitForPicture("the animation going on", [&](const Screenshot& now) { return CharacterMoved(start, now); }));
    EXPECT_EQ(TextRow(shot, kCameraRowTop), TextRow(start, kCameraRowTop));
    EXPECT_EQ(TextRow(shot, kLightRowTop), TextRow(start, kLightRowTop));

    // W moves the camera: its row changes and the light row does not. The arrow key and the
    // main row's 8, sent first, have no command: they must not move the light either.
    const std::vector<bool> cameraAtStart = TextRow(shot, kCameraRowTop);
    const std::vector<bool> lightAtStart = TextRow(shot, kLightRowTop);
    x.Tap(XK_Up);
    x.Tap(XK_8);
    x.Tap(XK_w);
    ASSERT_TRUE(WaitForPicture("the camera line after W",
                               [&](const Screenshot& now) { return TextRow(now, kCameraRowTop) != cameraAtStart; }));
    EXPECT_EQ(TextRow(shot, kLightRowTop), lightAtStart) << "the light line changed after Up, 8 and W";

    // The keypad's 8 raises the light whatever the Num Lock state; the camera row stays.
    const std::vector<bool> cameraAfterW = TextRow(shot, kCameraRowTop);
    for (bool numLock : {false, true}) {
        SCOPED_TRACE(numLock ? "Num Lock on" : "Num Lock off");
        if (x.NumLockOn() != numLock) x.Tap(XK_Num_Lock);
        ASSERT_EQ(x.NumLockOn(), numLock);
        const std::vector<bool> lightBefore = TextRow(shot, kLightRowTop);
        x.Tap(XK_KP_8);
        ASSERT_TRUE(WaitForPicture("the light line after the keypad's 8",
                                   [&](const Screenshot& now) { return TextRow(now, kLightRowTop) != lightBefore; }));
        EXPECT_EQ(TextRow(shot, kCameraRowTop), cameraAfterW);
    }

    // SPACE draws the character as wires, with the clear colour between them; a second
    // SPACE makes it solid again.
    const Screenshot solid = shot;
    const int solidRed = CountRed(solid);
    x.Tap(XK_space);
    ASSERT_TRUE(WaitForPicture("wireframe after SPACE",
                               [&](const Screenshot& now) { return CountRed(now) < solidRed * 2 / 3; }));
    EXPECT_GT(CountRed(shot), 0);
    int blueInside = 0;
    for (int row = kBelowText; row < shot.height; ++row)
        for (int column = 0; column < shot.width; ++column)
            blueInside += IsClearBlue(shot.At(column, row)) && IsRed(solid.At(column, row)) ? 1 : 0;
    EXPECT_GT(blueInside, 1000);
    x.Tap(XK_space);
    ASSERT_TRUE(WaitForPicture("solid again after a second SPACE",
                               [&](const Screenshot& now) { return CountRed(now) > solidRed * 3 / 4; }));

    // Dragging right with the right button turns the view to the right: the character moves
    // left. The pointer enters from outside first, so that the window has the pointer.
    const double centreBefore = RedCentreX(shot);
    const std::vector<bool> cameraBeforeDrag = TextRow(shot, kCameraRowTop);
    x.MovePointer(window, -20, -20);
    x.MovePointer(window, 300, 300);
    x.Button(3, true);
    for (int step = 1; step <= 3; ++step)
        x.MovePointer(window, 300 + step * 10, 300);
    x.Button(3, false);
    ASSERT_TRUE(WaitForPicture("the character moving left after a right drag", [&](const Screenshot& now) {
        return RedCentreX(now) >= 0 && RedCentreX(now) < centreBefore - 50;
    }));
    EXPECT_EQ(TextRow(shot, kCameraRowTop), cameraBeforeDrag) << "turning moved the camera";

    // A drag whose button is released outside the window ends there: moving over the client
    // area afterwards, without a button, turns nothing. Press at 770, 20 pixels right, out
    // past the right edge, release there, back in to 790 and 770; then the keypad's 8, whose
    // light line shows that every move before it has been handled: the character is where
    // the release left it.
    const double centreAfterDrag = RedCentreX(shot);
    x.MovePointer(window, 770, 300);
    x.Button(3, true);
    x.MovePointer(window, 790, 300);
    x.MovePointer(window, 805, 300);
    x.Button(3, false);
    ASSERT_TRUE(WaitForPicture("the turn of the drag released outside", [&](const Screenshot& now) {
        return RedCentreX(now) >= 0 && RedCentreX(now) < centreAfterDrag - 60;
    }));
    const double centreAfterRelease = RedCentreX(shot);
    x.MovePointer(window, 790, 300);
    x.MovePointer(window, 770, 300);
    const std::vector<bool> lightBefore = TextRow(shot, kLightRowTop);
    x.Tap(XK_KP_8);
    ASSERT_TRUE(WaitForPicture("the light line after the keypad's 8",
                               [&](const Screenshot& now) { return TextRow(now, kLightRowTop) != lightBefore; }));
    EXPECT_NEAR(RedCentreX(shot), centreAfterRelease, 15) << "the drag went on after its release outside";

    x.Tap(XK_Escape);
    EXPECT_TRUE(ExitsWithZero());
}

TEST_F(ViewerOnX, animation_keys_and_f12_show_in_the_picture_and_write_the_frame)
{
    x.Focus(window);
    ASSERT_NO_FATAL_FAILURE(CheckAnimationKeysAndF12());
    x.Tap(XK_Escape);
    EXPECT_TRUE(ExitsWithZero());
}

TEST_F(ViewerOnX, closing_the_window_exits_with_zero)
{
    x.SendDeleteWindow(window);
    EXPECT_TRUE(ExitsWithZero());
}

// Made smaller, larger and maximised (marked so and given the whole screen, as a window
// manager does it), the window shows the held pose at the scale its height gives, centred as
// before, with the text at the top left and no black block: the back buffer and the
// off-screen picture follow the window.
TEST_F(ViewerOnX, the_picture_follows_the_window_size_without_stretching_or_a_black_block)
{
    x.Focus(window);
    ASSERT_NO_FATAL_FAILURE(HoldPose());
    const Box start = RedBox(shot);
    ASSERT_GT(start.Height(), 100);
    EXPECT_FALSE(HasBlackBlock(shot, 32));

    const struct {
        int x, y, width, height;
    } sizes[] = {{50, 50, 400, 300}, {50, 50, 1000, 700}, {0, 0, 1280, 1024}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
        if (size.width == 1280)
            x.Maximise(window);
        else
            x.MoveResize(window, size.x, size.y, size.width, size.height);
        const double scale = size.height / 600.0;
        const bool shown = WaitForPicture("the held pose at the new size", [&](const Screenshot& now) {
            if (now.width != size.width || now.height != size.height) return false;
            const Box box = RedBox(now);
            const std::vector<bool> text = TextRow(now, kCameraRowTop);
            return Near(box.Height(), start.Height() * scale, 0.04) && Near(box.Width(), start.Width() * scale, 0.04) &&
                   Near(box.CentreX(), size.width / 2.0 + (start.CentreX() - 400) * scale, 0.02) &&
                   Near(box.CentreY(), size.height / 2.0 + (start.CentreY() - 300) * scale, 0.02) &&
                   std::count(text.begin(), text.end(), true) > 100 && !HasBlackBlock(now, 32);
        });
        if (!shown) {
            const Box box = RedBox(shot);
            ADD_FAILURE() << "the character's box: " << box.left << "," << box.top << " to " << box.right << ","
                          << box.bottom << "; at 800x600: " << start.left << "," << start.top << " to " << start.right
                          << "," << start.bottom << "; black block: " << HasBlackBlock(shot, 32);
        }
    }
    x.Tap(XK_Escape);
    EXPECT_TRUE(ExitsWithZero());
}

// A left drag across the window turns the view half way around the character: it stays in
// the middle at its size and shows its other side. Three wheel notches forward bring it
// closer, still centred.
TEST_F(ViewerOnX, a_left_drag_turns_the_model_about_its_centre_and_the_wheel_brings_it_closer)
{
    x.Focus(window);
    ASSERT_NO_FATAL_FAILURE(HoldPose());
    const Screenshot front = shot;
    const Box start = RedBox(front);
    const std::vector<bool> cameraAtStart = TextRow(front, kCameraRowTop);

    // 628 pixels at 0.005 radians per pixel: half a turn.
    x.MovePointer(window, -20, -20);
    x.MovePointer(window, 86, 400);
    x.Button(1, true);
    for (int step = 1; step <= 4; ++step)
        x.MovePointer(window, 86 + step * 157, 400);
    x.Button(1, false);
    ASSERT_TRUE(WaitForPicture("the character turned half way around",
                               [&](const Screenshot& now) { return TextRow(now, kCameraRowTop) != cameraAtStart; }));
    // Lit from the front, the character is darker from behind.
    const auto meanRed = [](const Screenshot& picture) {
        double sum = 0;
        int count = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int column = 0; column < picture.width; ++column)
                if (IsRed(picture.At(column, y))) {
                    sum += picture.At(column, y)[0];
                    ++count;
                }
        return count > 0 ? sum / count : 0.0;
    };
    const bool turnedAround = WaitForPicture("the other side, in the middle", [&](const Screenshot& now) {
        const Box box = RedBox(now);
        return Near(box.CentreX(), start.CentreX(), 0.05) && Near(box.Height(), start.Height(), 0.3) &&
               meanRed(now) < meanRed(front) * 0.9;
    });
    ASSERT_TRUE(turnedAround) << "box " << RedBox(shot).CentreX() << " " << RedBox(shot).Height() << " at the front "
                              << start.CentreX() << " " << start.Height() << "; mean red " << meanRed(shot)
                              << " at the front " << meanRed(front);
    const Box turned = RedBox(shot);

    x.MovePointer(window, 400, 300);
    x.Wheel(3);
    ASSERT_TRUE(WaitForPicture("the character larger after three notches", [&](const Screenshot& now) {
        const Box box = RedBox(now);
        return box.Height() > turned.Height() * 1.2 && Near(box.CentreX(), turned.CentreX(), 0.1);
    }));
    x.Tap(XK_Escape);
    EXPECT_TRUE(ExitsWithZero());
}

// Started from an empty directory at another size: the viewer finds its data beside itself
// and works in that folder, yet F12 writes into the directory it was started from, a
// complete picture of the window's size, and nothing into the data folder.
class ViewerOnXFromAnEmptyDirectory : public ViewerOnX {
protected:
    void SetUp() override { Launch({"--size", "640x480"}, false, 640, 480); }
};

int CountPngFiles(const std::filesystem::path& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().extension() == ".png" ? 1 : 0;
    return count;
}

TEST_F(ViewerOnXFromAnEmptyDirectory, f12_writes_into_the_start_directory_not_the_data_folder)
{
    const int inDataBefore = CountPngFiles(GLIM_RUN_DIR);
    x.Focus(window);
    x.Tap(XK_F12);
    // The file is complete once it reads as a PNG of the window's size.
    const auto deadline = std::chrono::steady_clock::now() + kChangeTimeout;
    int width = 0, height = 0;
    std::filesystem::path written;
    while (width == 0 && std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : std::filesystem::directory_iterator(workDirectory)) {
            int channels = 0;
            unsigned char* pixels = stbi_load(entry.path().c_str(), &width, &height, &channels, 3);
            if (pixels == nullptr) continue;
            stbi_image_free(pixels);
            written = entry.path();
        }
        if (width == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(written.empty()) << "no picture in " << workDirectory << ViewerStatus();
    EXPECT_EQ(written.filename().string().rfind("glimvar-", 0), 0u) << written;
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(CountPngFiles(GLIM_RUN_DIR), inDataBefore) << "a picture went into the data folder";
    x.Tap(XK_Escape);
    EXPECT_TRUE(ExitsWithZero());
}

// The default character opened as a user's model: its reference and two of its animations
// named by absolute path on the command line.
class ViewerOnXWithModel : public ViewerOnX {
protected:
    void SetUp() override
    {
        const std::filesystem::path folder = std::filesystem::path(GLIM_RUN_DIR) / "Model/SMD/Tobble_Red";
        modelFolder = folder.string();
        Launch({modelFolder + "/Ref_Red.smd", modelFolder + "/Ani_Red(Run).smd", modelFolder + "/Ani_Red(Stun).smd"});
    }

    // Drops the file onto the window through the X server.
    void Drop(const std::string& path)
    {
        std::string error;
        ASSERT_TRUE(x.DropFile(window, path, kChangeTimeout, &error)) << path << ": " << error << ViewerStatus();
    }

    std::string modelFolder;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The rows of the character's red pixels: {top, bottom}, or {-1, -1} without any.
std::pair<int, int> RedRows(const Screenshot& shot)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (!IsRed(shot.At(x, y))) continue;
            if (top < 0) top = y;
            bottom = y;
            break;
        }
    }
    return {top, bottom};
}

// The window names the model, the model is framed: centred and reaching most of the way
// from the top to the bottom; the animation keys and F12 work on it as on the default data.
TEST_F(ViewerOnXWithModel, a_model_named_on_the_command_line_is_framed_and_the_keys_work)
{
    EXPECT_TRUE(EndsWith(x.Title(window), " - Ref_Red.smd")) << x.Title(window);
    // The default view has the character lower, its middle about 40 pixels below the
    // picture's. Framed over its bind pose and the Run animation together, the pose shown
    // is a little smaller than the 80 % that the two together fill.
    const std::pair<int, int> rows = RedRows(shot);
    EXPECT_GT(rows.second - rows.first, shot.height / 2) << "the model's height";
    EXPECT_NEAR((rows.first + rows.second) / 2, shot.height / 2, 20) << "the model's middle";
    EXPECT_NEAR(RedCentreX(shot), shot.width / 2, 20);

    x.Focus(window);
    ASSERT_NO_FATAL_FAILURE(CheckAnimationKeysAndF12());
    x.Tap(XK_Escape);
    EXPECT_TRUE(ExitsWithZero());
}

// A refused file shows why in the status line and changes nothing; a dropped animation is
// added and plays (its name in the animation line); a dropped reference replaces the model.
TEST_F(ViewerOnXWithModel, dropped_files_add_an_animation_replace_the_model_or_say_why_not)
{
    x.Focus(window);
    const std::string title = x.Title(window);
    const int nameRight = 260;
    const int statusRowTop = shot.height - 30;

    // The dropped files have short names, so that the reason fits on the status line.
    const std::filesystem::path drops = logPrefix + "_drops";
    std::filesystem::create_directories(drops);

    // Held, the picture stays still, so whatever a refused file changed would show.
    ASSERT_NO_FATAL_FAILURE(Pause());
    const Screenshot held = shot;
    const std::filesystem::path broken = drops / "broken.smd";
    std::ofstream(broken) << "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0\n";
    ASSERT_NO_FATAL_FAILURE(Drop(broken.string()));
    ASSERT_TRUE(WaitForPicture("the refusal in the status line", [&](const Screenshot& now) {
        const std::vector<bool> row = TextRow(now, statusRowTop);
        return std::count(row.begin(), row.end(), true) > 50;
    }));
    EXPECT_EQ(x.Title(window), title);
    EXPECT_EQ(TextRow(shot, kAnimationRowTop), TextRow(held, kAnimationRowTop));
    EXPECT_TRUE(std::equal(held.rgb.begin() + static_cast<size_t>(kBelowText) * held.width * 3,
                           held.rgb.begin() + static_cast<size_t>(statusRowTop) * held.width * 3,
                           shot.rgb.begin() + static_cast<size_t>(kBelowText) * shot.width * 3))
        << "the character changed after a refused file";

    // The animation dropped plays at once: its name replaces the one shown and the
    // character moves; the status line goes.
    x.Tap(XK_p);
    const std::vector<bool> nameBefore = TextRow(shot, kAnimationRowTop, nameRight);
    ASSERT_NO_FATAL_FAILURE(Drop(modelFolder + "/Ani_Red(Attack).smd"));
    ASSERT_TRUE(WaitForPicture("the dropped animation's name", [&](const Screenshot& now) {
        const std::vector<bool> status = TextRow(now, statusRowTop);
        return TextRow(now, kAnimationRowTop, nameRight) != nameBefore &&
               std::count(status.begin(), status.end(), true) == 0;
    }));
    const Screenshot playing = shot;
    ASSERT_TRUE(WaitForPicture("the dropped animation playing",
                               [&](const Screenshot& now) { return CharacterMoved(playing, now); }));
    EXPECT_EQ(x.Title(window), title);

    // A reference of our own, a box whose texture is missing, replaces the red character.
    const std::filesystem::path box = drops / "box.smd";
    {
        std::ofstream file(box);
        file << "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n";
        // Two triangles of each of the six faces of a cube of size 20.
        const int corner[6][4][3] = {
            {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},
            {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}}, {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},
            {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}}};
        const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& face : corner) {
            for (const auto& triangle : triangles) {
                file << "none.bmp\n";
                for (const int i : triangle)
                    file << "0 " << face[i][0] * 10 << " " << face[i][1] * 10 << " " << face[i][2] * 10
                         << " 0 0 1 0 0\n";
            }
        }
        file << "end\n";
    }
    const Screenshot attack = shot;
    ASSERT_NO_FATAL_FAILURE(Drop(box.string()));
    ASSERT_TRUE(WaitForPicture("the dropped model", [&](const Screenshot& now) {
        return EndsWith(x.Title(window), box.filename().string()) && CountRed(now) < 100;
    }));
    EXPECT_NE(TextRow(shot, kAnimationRowTop, nameRight), TextRow(attack, kAnimationRowTop, nameRight));

    x.Tap(XK_Escape);
    EXPECT_TRUE(ExitsWithZero());
}

}  // namespace
