// The application object: the one App in static storage owns the window, the graphics
// context, the effect and its render resources and the model store; it runs start-up, the
// message loop and the frame, and tears everything down at process exit.
#pragma once

#include <cstdio>
#include <climits>

#include "app/command_line.h"
#include "graphics/framing.h"
#include "app/animation_controls.h"
#include "app/animated_png.h"
#include "app/opened_model.h"
#include "graphics/graphics_context.h"
#include "smd/smd_model.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/win32.h"

class App {
public:
    WNDCLASSA windowClass{};
    HWND hwnd = nullptr;
    MSG msg{};
    int fillMode = D3DFILL_SOLID;
    bool rightDragging = false;
    int dragLastX = 0;
    int dragLastY = 0;
    int width = 800;
    int height = 600;
    char textBuffer[128] = {};
    bool active = true;
    float fps = 0.0f;
    GraphicsContext graphics;
    IDirect3DVertexBuffer9* skyVertexBuffer = nullptr;
    IDirect3DIndexBuffer9* skyIndexBuffer = nullptr;
    ID3DXEffect* effect = nullptr;
    D3DXHANDLE technique = nullptr;
    IDirect3DVertexDeclaration9* vertexDeclaration = nullptr;
    IDirect3DCubeTexture9* environmentMap = nullptr;
    IDirect3DTexture9* shadeMap = nullptr;
    IDirect3DSurface9* renderTargetDepth = nullptr;
    IDirect3DSurface9* savedDepthStencil = nullptr;
    IDirect3DSurface9* renderTargetSurface = nullptr;
    IDirect3DSurface9* savedRenderTarget = nullptr;
    IDirect3DTexture9* renderTargetTexture = nullptr;
    D3DVIEWPORT9 renderTargetViewport{};
    D3DVIEWPORT9 savedViewport{};
    SmdModel* model = nullptr;
    bool useEffectTextures = true;
    // How a frame is finished: the clear colour behind the model (its alpha kept in the
    // picture), whether the on-screen text is drawn, and the outline width in pixels.
    D3DCOLOR backgroundColor = D3DCOLOR_ARGB(255, 0, 0, 255);
    bool hudShown = true;
    float outlineThickness = 5.0f;
    float animationSpeed = 0.01f;
    AnimationControls animationControls;
    // Files start-up could not load and went on without, shown under the on-screen text.
    static const int kMaxStartUpNotes = 5;
    char startUpNotes[kMaxStartUpNotes][256] = {};
    int startUpNoteCount = 0;
    // Shift+F12: the played animation's loop being recorded, a frame a rendered frame, into
    // recordingPath (animation_recording.cpp).
    AnimatedPng recording;
    int recordingFrames = 0;
    int recordedFrames = 0;
    double recordingFps = 0.0;
    char recordingPath[PATH_MAX] = {};
    char noticeText[PATH_MAX + 192] = {};  // a passing message of the on-screen text ("" for none)
    DWORD noticeTime = 0;                  // timeGetTime() when it was given

    // Beyond the fixed start-up: the model files the user asked for, where the viewer's own
    // data lies, and what the open model needs (model_files.cpp).
    CommandLine commandLine;
    char dataDirectory[PATH_MAX] = {};   // "" (the working directory) or ending in '/'
    char startDirectory[PATH_MAX] = {};  // where the viewer was started: F12 writes there ("": the working directory)
    char modelFileName[PATH_MAX] = {};   // shown in the title
    char statusLine[256] = {};           // why the last open failed, or what it left out (SetStatus)
    // statusLine broken into lines that fit a window statusWidth pixels wide (-1: not yet).
    static const int kStatusLines = 6;
    int statusLineCount = 0;
    int statusLineStart[kStatusLines] = {};
    int statusLineLength[kStatusLines] = {};
    int statusWidth = -1;
    Framing framing;  // how the open model is framed: its start view, steps and depth range
    // A model the user opened: its files and the animations still to load; animations that
    // match only part of its skeleton (the first one described).
    OpenedModel opened;
    int partialAnimations = 0;
    char firstPartial[128] = {};
    bool listShown = false;   // the list of loaded animations and missing files is drawn over the view
    double clockStep = 0.0;   // seconds of a rendered frame on a fixed clock; 0: the real clock
    DWORD lastFrameTime = 0;  // timeGetTime() of the last rendered frame (real clock)
    bool clockStarted = false;
    bool modelPosed = false;  // real time: this frame's pose is skinned, the passes only draw
    // The model-viewer mouse (mouse_camera.cpp): left-drag orbits about the pivot, middle-drag
    // or Shift+left-drag pans, the wheel zooms toward the pivot.
    D3DXVECTOR3 pivot = framing.centre;  // follows pans; framing the model puts it back
    bool leftDragging = false;
    bool middleDragging = false;
    bool leftDragPans = false;  // the left drag began with Shift held
    int wheelRemainder = 0;     // wheel movement short of a notch

    App() = default;
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    static App& Instance();

    // Start-up, main loop and exit code (app.cpp).
    int Run(HINSTANCE instance, int showCommand);
    bool StartUp(HINSTANCE instance, int showCommand);
    void ReportNotLoaded(const char* what, const char* path, bool goesOn);
    int MainLoop();
    bool CreateMainWindow(HINSTANCE instance);
    void ResizeClientArea();

    // Opening models and animations (model_files.cpp).
    void LoadDefaultModel();
    // Opens a model; played names the animation played first (null: the first), which is
    // loaded before the others.
    bool OpenModel(const char* const* paths, int count, const char* played = nullptr);
    void StartOpenedModel(const char* firstPath, const char* played);
    bool LoadNextAnimation();
    bool CheckSkeleton(const char* fileName, char* reason, size_t size);
    // Loads pending animations for up to budget milliseconds of this frame.
    void LoadPendingAnimations(DWORD budget);
    void LoadAllAnimations();
    void ReportOpenedModel();
    bool OpenFile(const char* path, bool asAnimation = false);
    bool AddAnimation(const char* path, bool referenceAsAnimation = false);
    bool PlayAnimationNamed(const char* nameOrIndex);
    void FrameModel();
    // The played animation's frame rate (an opened model's; the default for any other).
    float PlayedFps() const;
    // Real time: runs the played animation's clock on by the time since the last frame.
    void AdvanceClock();
    void UpdateTitle();
    const char* DataPath(const char* path, char* buffer);

    // Body groups and skins of an opened model (body_groups.cpp).
    void ChangeBodyGroup(bool nextGroup);
    void DescribeBodyGroup();
    void ChangeSkin();
    bool ChooseSkin(int skin);
    bool ChooseBodyGroup(const char* choice);

    // Window messages and input (window_proc.cpp).
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnKeyDown(HWND window, WPARAM virtualKey, LPARAM lParam);
    // The keys of the camera, the light and the animation; false for any other key.
    bool OnCameraKey(WPARAM virtualKey);
    bool OnLightKey(WPARAM virtualKey);
    bool OnAnimationKey(WPARAM virtualKey, bool repeat);
    LRESULT OnCommand();
    bool OnSize(int newWidth, int newHeight);
    // The back buffer, the off-screen target and the projection take the client size
    // (client_size.cpp).
    void FollowClientSize();
    void OnDropFiles(HDROP drop);

    // The model-viewer mouse and the preset views (mouse_camera.cpp).
    void StartDrag(HWND window, UINT message, WPARAM keyFlags, int x, int y);
    void EndDrag(UINT message, int x, int y);
    void EndAllDrags();
    void DragAboutPivot(int x, int y);
    void OnMouseWheel(int delta);
    void ShowPresetView(WPARAM key);

    // On-screen text and frame rate (hud.cpp).
    void DrawHud();
    void SetStatus(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ClearStatus();
    void LayOutStatusLine();
    void DrawStatusLine();
    void UpdateFrameRate();
    void ShowNotice(const char* text);
    // The list of loaded animations and missing files, one line at a time (animation_list.cpp).
    int ListLineCount() const;
    void ListLine(int line, char* text, size_t size) const;
    void DrawAnimationList();
    // --list: opens the command line's model without a device and prints the list; the exit code.
    int PrintModelList(FILE* out);

    // The presented frame to a PNG file (screenshot.cpp), and the folders tried for it in turn:
    // where the viewer was started, the pictures folder, the home folder ("" for none).
    bool SaveScreenshot();
    void PictureFolders(char (*folders)[PATH_MAX]) const;
    // Shift+F12: records the loop of the played animation as an animated PNG beside where F12
    // saves; every rendered frame until the loop is whole is one frame of it, the on-screen
    // text left out (animation_recording.cpp).
    void StartRecording();
    void PoseRecordedFrame();
    void RecordFrame();

    // Effect and render resources (render/render_resources.cpp).
    HRESULT CreateSkyVertexBuffer();
    HRESULT CreateSkyIndexBuffer();
    HRESULT CreateTexturesAndTarget();
    void CreateRenderTarget();
    void ReleaseRenderTarget();
    HRESULT CreateEffect();
    void ReleaseRenderResources();

    // The frame (render/frame.cpp).
    void RenderFrame();
    void DrawEffectPasses();
    void DrawIntoRenderTarget();
    void SetEffectParameters();
    void DrawSkyBox();
    void DrawModel();
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
