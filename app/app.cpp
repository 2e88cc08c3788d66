// The application object: process entry, start-up order, main loop and teardown.
#include "app/app.h"

#include <cstdio>

#include "graphics/safe_release.h"
#include "smd/smd_model.h"

static const char kWindowTitle[] = "[Quindle] GlimvarToon for HLSL";
static const int kIconResource = 101;
static const int kFontHeight = 20;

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

    hwnd = CreateWindowExA(0, kWindowTitle, kWindowTitle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                           CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, nullptr, instance, nullptr);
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
        return static_cast<int>(msg.wParam);
    }
    return MainLoop();
}

// Creates the window, the device and the render resources; a failure there releases the
// graphics context and ends the program silently. The effect and the model loads may fail:
// the program then goes on with what was made. The model is the default character, or the
// files of the command line.
bool App::StartUp(HINSTANCE instance, int showCommand)
{
    CreateMainWindow(instance);

    if (FAILED(graphics.Create(hwnd, width, height, kFontHeight)) || FAILED(CreateSkyVertexBuffer()) ||
        FAILED(CreateSkyIndexBuffer()) || FAILED(CreateTexturesAndTarget())) {
        graphics.ReleaseAll();
        return false;
    }

    ResizeClientArea();
    ShowWindow(hwnd, showCommand);
    graphics.SetTextColor(0.0f, 1.0f, 1.0f, 1.0f);
    CreateEffect();

    DragAcceptFiles(hwnd, TRUE);

    if (commandLine.modelPathCount == 0) {
        LoadDefaultModel();
    } else if (!OpenModel(commandLine.modelPaths, commandLine.modelPathCount) && model == nullptr) {
        model = new SmdModel;
    }
    if (commandLine.animation != nullptr && !PlayAnimationNamed(commandLine.animation)) {
        std::snprintf(statusLine, sizeof statusLine, "no animation %s; playing the first", commandLine.animation);
        std::fprintf(stderr, "glimvar-toon: %s\n", statusLine);
    }
    return true;
}

// Messages come first; a frame is rendered only when the queue is empty and the window is
// active. Returns the WM_QUIT code.
int App::MainLoop()
{
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessageA(&msg, nullptr, 0, 0) == 0) {
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (active) {
            RenderFrame();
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
    if (model != nullptr) {
        delete model;
        model = nullptr;
    }
    SafeRelease(effect);
    SafeRelease(vertexDeclaration);
    ReleaseRenderResources();
}

// The system's title, then the opened model's file name.
void App::UpdateTitle()
{
    char title[sizeof kWindowTitle + 3 + MAX_PATH];
    if (modelFileName[0] != '\0') {
        std::snprintf(title, sizeof title, "%s - %s", kWindowTitle, modelFileName);
    } else {
        std::snprintf(title, sizeof title, "%s", kWindowTitle);
    }
    SetWindowTextA(hwnd, title);
}
