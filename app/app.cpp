// The application object: process entry, start-up order, main loop and teardown.
#include "app/app.h"

#include <cstdio>
#include <cstdlib>

#include "graphics/safe_release.h"
#include "render/effect_names.h"
#include "smd/smd_model.h"

static const char kWindowTitle[] = "[Quindle] GlimvarToon for HLSL";
static const int kIconResource = 101;
static const int kFontHeight = 20;
// How long each frame may spend loading an opened model's remaining animations.
static const DWORD kLoadingMillisecondsPerFrame = 30;

// The one application object; constructed before WinMain runs, torn down at process exit.
static App theApp;

App& App::Instance() { return theApp; }

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    return App::Instance().Run(instance, showCommand);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return App::Instance().HandleMessage(window, message, wParam, lParam);
}

bool App::CreateMainWindow(HINSTANCE instance)
{
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowTitle;
    RegisterClassA(&windowClass);

    hwnd = CreateWindowExA(0, kWindowTitle, kWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, width,
                           height, nullptr, nullptr, instance, nullptr);
    return true;
}

// Gives the window the outer size whose client area is width by height.
void App::ResizeClientArea()
{
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), GetMenu(hwnd) != nullptr,
                       static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
    SetWindowPos(hwnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER | SWP_NOMOVE);
}

int App::Run(HINSTANCE instance, int showCommand)
{
    if (!StartUp(instance, showCommand)) {
        return EXIT_FAILURE;
    }
    return MainLoop();
}

// Creates the window, the device and the render resources; a failure there says why on
// stderr, releases the graphics context and ends the program. The effect and the model
// loads may fail: the program then says so and goes on with what was made. The model is the
// default character, or the files of the command line.
bool App::StartUp(HINSTANCE instance, int showCommand)
{
    CreateMainWindow(instance);

    bool ready = false;
    if (FAILED(graphics.Create(hwnd, width, height, kFontHeight))) {
        std::fprintf(stderr, "glimvar-toon: could not create the Direct3D device and its font\n");
    } else if (FAILED(CreateSkyVertexBuffer()) || FAILED(CreateSkyIndexBuffer())) {
        std::fprintf(stderr, "glimvar-toon: could not create the sky box buffers\n");
    } else if (FAILED(CreateTexturesAndTarget())) {
        const bool cubeMap = environmentMap == nullptr;
        char path[PATH_MAX];
        ReportNotLoaded(cubeMap ? "the cube map" : "the shade ramp",
                        DataPath(cubeMap ? kCubeMapPath : kShadeRampPath, path), false);
    } else {
        ready = true;
    }
    if (!ready) {
        graphics.ReleaseAll();
        return false;
    }

    ResizeClientArea();
    ShowWindow(hwnd, showCommand);
    graphics.SetTextColor(0.0f, 1.0f, 1.0f, 1.0f);
    CreateEffect();
    if (effect == nullptr) {
        char path[PATH_MAX];
        ReportNotLoaded("the effect", DataPath(kEffectPath, path), true);
    }

    DragAcceptFiles(hwnd, TRUE);

    if (commandLine.modelPathCount == 0) {
        LoadDefaultModel();
    } else if (!OpenModel(commandLine.modelPaths, commandLine.modelPathCount, commandLine.animation) &&
               model == nullptr) {
        model = new SmdModel;
    }
    if (commandLine.animation != nullptr) {
        if (!PlayAnimationNamed(commandLine.animation)) {
            SetStatus("no animation %s; playing the first", commandLine.animation);
            std::fprintf(stderr, "glimvar-toon: %s\n", statusLine);
        } else if (opened.files != nullptr) {
            FrameModel();
        }
    }
    return true;
}

// Says on stderr which file could not be loaded and where it was looked for; when start-up
// goes on without it, the on-screen text says so too.
void App::ReportNotLoaded(const char* what, const char* path, bool goesOn)
{
    char fullPath[512];
    const DWORD length = GetFullPathNameA(path, sizeof fullPath, fullPath, nullptr);
    if (length == 0 || length >= sizeof fullPath) {
        std::snprintf(fullPath, sizeof fullPath, "%s", path);
    }
    char note[1024];
    std::snprintf(note, sizeof note, "Could not load %s %s (looked for %s)", what, path, fullPath);
    std::fprintf(stderr, "glimvar-toon: %s%s\n", note, goesOn ? "; going on without it" : "");
    if (goesOn && startUpNoteCount < kMaxStartUpNotes) {
        std::snprintf(startUpNotes[startUpNoteCount++], sizeof startUpNotes[0], "Not loaded: %.32s %.200s", what,
                      fullPath);
    }
}

// Messages come first; a frame is rendered only when the queue is empty and the window is
// active and not minimised (a zero client size), and an opened model's remaining animations
// load a few at a time after it. Returns the WM_QUIT code.
int App::MainLoop()
{
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessageA(&msg, nullptr, 0, 0) == 0) {
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (active && width > 0 && height > 0) {
            FollowClientSize();
            RenderFrame();
            LoadPendingAnimations(kLoadingMillisecondsPerFrame);
        } else {
            WaitMessage();
        }
    }
    return static_cast<int>(msg.wParam);
}

// Teardown in the reverse order of creation; the graphics context's own destruction releases
// the font, the device and the Direct3D object last.
App::~App()
{
    // A recording cut short by the end of the program is no animation: its file goes.
    if (recording.Open()) {
        recording.End();
        std::remove(recordingPath);
    }
    if (model != nullptr) {
        delete model;
        model = nullptr;
    }
    SafeRelease(effect);
    SafeRelease(vertexDeclaration);
    ReleaseRenderResources();
}

// The system's title (code page 949), then the opened model's file name as the system gives
// it (UTF-8), each converted from its own encoding.
void App::UpdateTitle()
{
    static const char kSeparator[] = " - ";
    WCHAR title[sizeof kWindowTitle + sizeof kSeparator + PATH_MAX] = {};
    int length = MultiByteToWideChar(949, 0, kWindowTitle, -1, title, sizeof kWindowTitle);
    if (modelFileName[0] != '\0' && length > 0) {
        length += MultiByteToWideChar(949, 0, kSeparator, -1, title + length - 1, sizeof kSeparator) - 1;
        MultiByteToWideChar(CP_UTF8, 0, modelFileName, -1, title + length - 1, PATH_MAX);
    }
    SetWindowTextW(hwnd, title);
}
