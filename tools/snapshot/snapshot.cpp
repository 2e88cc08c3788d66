// glimvar-snapshot: runs the viewer's start-up and frames without a window (EGL surfaceless)
// and writes the last presented frame as PNG. Keys go through the window procedure before
// the frame they name, as the viewer would receive them. It opens the same models as the
// viewer, so that pictures of any model can be made without a display.
//
//   glimvar-snapshot [--data DIR] [--frames N] [--size WxH] [--animation NAME|INDEX]
//                    [--fps N] [--time SECONDS] [--bodygroup NAME=OPTION ...] [--skin N]
//                    [--key KEY@FRAME ...] [--out FILE.png] [--materials DIR ...]
//                    [MODEL.qc | REFERENCE.smd [ANIMATION.smd ...]]
//
// An opened model plays on a fixed clock, so that the same arguments give the same picture on
// any machine: the first frame shows the animation at --time (0 by default) and every later
// one 1/fps seconds after the one before (30 frames a second by default).
//
// KEY is a letter, SPACE, ESC, HOME, NUM4..NUM9, TAB, PGUP, PGDN, ",", ".", "+", "-" or F12;
// FRAME counts from 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <unistd.h>

#include "app/app.h"
#include "app/data_directory.h"
#include "platform/d3d9/d3d9_driver.h"
#include "platform/win32/win32_platform.h"

namespace {

struct KeyPress {
    WPARAM virtualKey;
    int frame;
};

struct Options {
    std::string dataDirectory;  // empty: found as the viewer finds it
    int frames = 1;
    int width = 800;
    int height = 600;
    std::vector<KeyPress> keys;
    std::string outputPath = "snapshot.png";
    int fps = 30;
    double time = 0.0;
    std::vector<std::string> bodyGroups;  // NAME=OPTION
    int skin = 0;
};

int Usage(const char* problem)
{
    std::fprintf(stderr, "glimvar-snapshot: %s\n", problem);
    std::fprintf(stderr,
                 "usage: glimvar-snapshot [--data DIR] [--frames N] [--size WxH] [--animation NAME|INDEX]\n"
                 "                        [--fps N] [--time SECONDS] [--bodygroup NAME=OPTION ...] [--skin N]\n"
                 "                        [--key KEY@FRAME ...] [--out FILE.png] [--materials DIR ...]\n"
                 "                        [MODEL.qc | REFERENCE.smd [ANIMATION.smd ...]]\n"
                 "  KEY: a letter, SPACE, ESC, HOME, NUM4..NUM9, TAB, PGUP, PGDN, \",\", \".\", \"+\", \"-\" or F12;\n"
                 "  FRAME counts from 1\n");
    return 2;
}

bool ParseKeyName(const std::string& name, WPARAM* virtualKey)
{
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        *virtualKey = static_cast<WPARAM>(name[0]);
    } else if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        *virtualKey = static_cast<WPARAM>(name[0] - 'a' + 'A');
    } else if (name == "SPACE") {
        *virtualKey = VK_SPACE;
    } else if (name == "ESC") {
        *virtualKey = VK_ESCAPE;
    } else if (name == "HOME") {
        *virtualKey = VK_HOME;
    } else if (name == "TAB") {
        *virtualKey = VK_TAB;
    } else if (name == "PGUP") {
        *virtualKey = VK_PRIOR;
    } else if (name == "PGDN") {
        *virtualKey = VK_NEXT;
    } else if (name == ",") {
        *virtualKey = VK_OEM_COMMA;
    } else if (name == ".") {
        *virtualKey = VK_OEM_PERIOD;
    } else if (name == "+") {
        *virtualKey = VK_OEM_PLUS;
    } else if (name == "-") {
        *virtualKey = VK_OEM_MINUS;
    } else if (name == "F12") {
        *virtualKey = VK_F12;
    } else if (name.size() == 4 && name.compare(0, 3, "NUM") == 0 && name[3] >= '4' && name[3] <= '9') {
        *virtualKey = static_cast<WPARAM>(VK_NUMPAD0 + (name[3] - '0'));
    } else {
        return false;
    }
    return true;
}

bool ParsePositive(const char* text, int* value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 1 || parsed > 1000000) {
        return false;
    }
    *value = static_cast<int>(parsed);
    return true;
}

// WxH, each from 1 to 8192.
bool ParseSize(const char* text, int* width, int* height)
{
    const char* times = std::strchr(text, 'x');
    if (times == nullptr) {
        return false;
    }
    const std::string widthText(text, times);
    return ParsePositive(widthText.c_str(), width) && ParsePositive(times + 1, height) && *width <= 8192 &&
           *height <= 8192;
}

// Returns 0 when the options are good, else the exit code of a usage error. The model paths
// --animation and --materials are the viewer's own arguments.
int ParseOptions(int argc, char** argv, Options* options, CommandLine* line)
{
    bool afterOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool own = !afterOptions && (option == "--data" || option == "--frames" || option == "--size" ||
                                           option == "--out" || option == "--key" || option == "--fps" ||
                                           option == "--time" || option == "--bodygroup" || option == "--skin");
        if (!afterOptions && (option == "--help" || option == "-h")) {
            Usage("renders one picture of the viewer without a display");
            return 1;
        }
        if (!own) {
            char error[MAX_PATH + 64];
            if (!TakeViewerArgument(argc, argv, &i, &afterOptions, line, error, sizeof error)) {
                return Usage(error);
            }
            continue;
        }
        if (i + 1 >= argc) {
            return Usage(("missing value after " + option).c_str());
        }
        const char* value = argv[++i];
        if (option == "--data") {
            options->dataDirectory = value;
        } else if (option == "--frames") {
            if (!ParsePositive(value, &options->frames)) {
                return Usage("--frames takes a whole number from 1");
            }
        } else if (option == "--size") {
            if (!ParseSize(value, &options->width, &options->height)) {
                return Usage("--size takes WIDTHxHEIGHT, each from 1 to 8192");
            }
        } else if (option == "--fps") {
            if (!ParsePositive(value, &options->fps) || options->fps > 1000) {
                return Usage("--fps takes a whole number from 1 to 1000");
            }
        } else if (option == "--time") {
            char* end = nullptr;
            options->time = std::strtod(value, &end);
            if (end == value || *end != '\0' || !(options->time >= 0.0 && options->time <= 1e6)) {
                return Usage("--time takes seconds from 0");
            }
        } else if (option == "--bodygroup") {
            options->bodyGroups.push_back(value);
        } else if (option == "--skin") {
            if (!ParsePositive(value, &options->skin)) {
                return Usage("--skin takes a skin family's number from 1");
            }
            --options->skin;
        } else if (option == "--out") {
            options->outputPath = value;
        } else {
            const std::string key = value;
            const size_t at = key.find('@');
            KeyPress press{};
            if (at == std::string::npos || !ParseKeyName(key.substr(0, at), &press.virtualKey) ||
                !ParsePositive(key.c_str() + at + 1, &press.frame)) {
                return Usage(("bad key \"" + key + "\"").c_str());
            }
            options->keys.push_back(press);
        }
    }
    char error[MAX_PATH + 64];
    if (!CheckModelPaths(*line, error, sizeof error)) {
        return Usage(error);
    }
    return 0;
}

// Hands the posted messages to the window procedure; false once WM_QUIT arrives.
bool DispatchPending(App& app)
{
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            app.msg = message;
            return false;
        }
        DispatchMessageA(&message);
    }
    return true;
}

bool WritePng(IDirect3DDevice9* device, const std::string& path)
{
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (!ReadPresentedFrame(device, &pixels, &width, &height)) {
        return false;
    }
    return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    App& app = App::Instance();
    if (const int error = ParseOptions(argc, argv, &options, &app.commandLine)) {
        return error == 1 ? 0 : error;
    }
    std::string outputPath = options.outputPath;
    if (!outputPath.empty() && outputPath[0] != '/') {
        char* workingDirectory = getcwd(nullptr, 0);
        outputPath = std::string(workingDirectory) + "/" + outputPath;
        std::free(workingDirectory);
    }
    // The data directory as the viewer uses it: the default character is loaded from inside
    // it; the user's model files stay relative to the working directory.
    GetCurrentDirectoryA(sizeof app.startDirectory, app.startDirectory);
    if (options.dataDirectory.empty()) {
        FindDataDirectory(app.dataDirectory, sizeof app.dataDirectory, app.commandLine.modelPathCount == 0);
    } else {
        std::snprintf(app.dataDirectory, sizeof app.dataDirectory, "%s/", options.dataDirectory.c_str());
        if (GetFileAttributesA(app.dataDirectory) != FILE_ATTRIBUTE_DIRECTORY) {
            std::fprintf(stderr, "glimvar-snapshot: no data directory %s\n", options.dataDirectory.c_str());
            return 2;
        }
    }
    if (app.commandLine.modelPathCount == 0 && !EnterDataDirectory(app.dataDirectory)) {
        std::fprintf(stderr, "glimvar-snapshot: cannot enter %s\n", app.dataDirectory);
        return 2;
    }
    Win32RenderHeadless();
    app.width = options.width;
    app.height = options.height;

    if (!app.StartUp(GetModuleHandleA(nullptr), SW_SHOWNORMAL)) {
        std::fprintf(stderr, "glimvar-snapshot: start-up failed (what could not be made is said above)\n");
        return 2;
    }
    if (app.commandLine.modelPathCount > 0 && app.model->meshCount == 0) {
        std::fprintf(stderr, "glimvar-snapshot: no model loaded: %s\n", app.statusLine);
        return 2;
    }
    app.LoadAllAnimations();
    if (app.commandLine.animation != nullptr && !app.PlayAnimationNamed(app.commandLine.animation)) {
        std::fprintf(stderr, "glimvar-snapshot: the model has no animation %s\n", app.commandLine.animation);
        return 2;
    }
    for (const std::string& choice : options.bodyGroups) {
        if (!app.ChooseBodyGroup(choice.c_str())) {
            std::fprintf(stderr, "glimvar-snapshot: the model has no body group option %s\n", choice.c_str());
            return 2;
        }
    }
    if (options.skin > 0 && !app.ChooseSkin(options.skin)) {
        std::fprintf(stderr, "glimvar-snapshot: the model has no skin %d\n", options.skin + 1);
        return 2;
    }
    app.clockStep = 1.0 / options.fps;
    app.animationControls.time = options.time;
    DispatchPending(app);

    for (int frame = 1; frame <= options.frames; ++frame) {
        for (const KeyPress& key : options.keys) {
            if (key.frame == frame) {
                PostMessageA(app.hwnd, WM_KEYDOWN, key.virtualKey, 1);
            }
        }
        if (!DispatchPending(app)) {
            break;
        }
        app.RenderFrame();
    }

    if (!WritePng(app.graphics.device, outputPath)) {
        std::fprintf(stderr, "glimvar-snapshot: could not write %s\n", outputPath.c_str());
        return 2;
    }
    std::printf("%s\n", outputPath.c_str());
    return 0;
}
