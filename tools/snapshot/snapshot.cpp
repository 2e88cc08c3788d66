// glimvar-snapshot: runs the viewer's start-up and frames without a window (EGL surfaceless)
// and writes what it presents as PNG: one picture, a turntable of views around the model, or
// a sprite sheet of every frame of an animation from several directions with its JSON. Keys
// go through the window procedure before the frame they name, as the viewer would receive
// them. It opens the same models as the viewer, so that pictures of any model can be made
// without a display (glimvar-snapshot --help lists the options).
//
// An opened model plays on a fixed clock, so that the same arguments give the same picture on
// any machine: the first frame shows the animation at --time (0 by default) and every later
// one 1/fps seconds after the one before (30 frames a second by default). A sprite sheet's
// frame k shows the animation at k / its own frame rate.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app.h"
#include "app/data_directory.h"
#include "platform/d3d9/d3d9_driver.h"
#include "platform/win32/win32_platform.h"
#include "tools/snapshot/batch.h"
#include "tools/snapshot/frame_picture.h"
#include "tools/snapshot/output_paths.h"
#include "tools/snapshot/progress_bar.h"
#include "tools/snapshot/sheet_json.h"
#include "tools/snapshot/sheet_writer.h"
#include "tools/snapshot/snapshot_camera.h"
#include "tools/snapshot/snapshot_options.h"

namespace {

// Sprite sheets and turntable rows stay within what image tools and engines load.
const int kMaxSheetEdge = 16384;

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

// Frame number `frame` (from 1): its keys, then the frame. False once the viewer has quit.
bool RenderNumberedFrame(App& app, const SnapshotOptions& options, int frame)
{
    for (const KeyPress& key : options.keys) {
        if (key.frame == frame) {
            PostMessageA(app.hwnd, WM_KEYDOWN, key.virtualKey, 1);
        }
    }
    if (!DispatchPending(app)) {
        return false;
    }
    app.RenderFrame();
    return true;
}

bool WritePng(const Picture& picture, const std::string& path)
{
    return stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4) != 0;
}

std::string Absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char* workingDirectory = getcwd(nullptr, 0);
    const std::string absolute = std::string(workingDirectory) + "/" + path;
    std::free(workingDirectory);
    return absolute;
}

// What the output path asks for, checked before anything is made: "" when it can be written.
std::string CheckOutput(const SnapshotOptions& options)
{
    const std::string& path = options.outputPath;
    if (options.turntable > 0 && NamesFolder(path)) {
        return CheckWritableFolder(path);
    }
    if (!NamesPng(path)) {
        return "unknown output type for " + path + " (this writes .png" +
               (options.turntable > 0 ? std::string(" or a folder)") : std::string(")"));
    }
    std::string problem = CheckWritableFile(path);
    if (problem.empty() && options.sheetDirections > 0) {
        problem = CheckWritableFile(WithExtension(path, ".json"));
    }
    return problem;
}

// The largest picture edge the device renders, asked before the device exists.
UINT DeviceMaxEdge()
{
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DCAPS9 caps{};
    UINT edge = 0;
    if (direct3d != nullptr && SUCCEEDED(direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps))) {
        edge = std::min(caps.MaxTextureWidth, caps.MaxTextureHeight);
    }
    if (direct3d != nullptr) {
        direct3d->Release();
    }
    return edge;
}

int WriteTurntable(App& app, const SnapshotOptions& options, const std::string& outputPath)
{
    const bool folder = NamesFolder(options.outputPath);
    if (folder) {
        mkdir(outputPath.c_str(), 0777);
    }
    SheetWriter sheet;
    if (!folder && !sheet.Open(outputPath, options.turntable, 1, options.width, options.height)) {
        return RefuseInput("could not write " + outputPath);
    }
    const int digits = static_cast<int>(std::to_string(options.turntable).size());
    ProgressBar progress(options.turntable);
    Picture picture;
    for (int view = 0; view < options.turntable; ++view) {
        const float yaw =
            options.yaw + 2.0f * D3DX_PI * static_cast<float>(view) / static_cast<float>(options.turntable);
        PlaceCamera(app, yaw, options.pitch, true);
        if (options.ortho) {
            UseOrthographicProjection(app);
        }
        if (!RenderNumberedFrame(app, options, options.frames + view) ||
            !ReadFramePicture(app.graphics.device, options.supersample, &picture)) {
            return RefuseInput("the render ended before view " + std::to_string(view + 1));
        }
        char name[32];
        std::snprintf(name, sizeof name, "/turntable_%0*d.png", digits, view + 1);
        const std::string path = folder ? outputPath + name : outputPath;
        if (folder ? !WritePng(picture, path) : !sheet.Add(picture)) {
            return RefuseInput("could not write " + path);
        }
        progress.Show(view + 1);
    }
    if (!folder && !sheet.Close()) {
        return RefuseInput("could not write " + outputPath);
    }
    std::printf("%s\n", outputPath.c_str());
    return 0;
}

int WriteSpriteSheet(App& app, const SnapshotOptions& options, const std::string& outputPath)
{
    const int played = app.animationControls.animationIndex;
    const bool animated = played < app.model->animationCount && app.model->animations[played].frameCount > 1;
    SheetLayout layout;
    layout.animation = animated ? app.model->animations[played].name : "bind";
    layout.directions = options.sheetDirections;
    // A loop of n key frames lasts n - 1 frame times: its last key frame starts the next loop.
    layout.frames = animated ? app.model->animations[played].frameCount - 1 : 1;
    layout.cellWidth = options.width;
    layout.cellHeight = options.height;
    layout.frameSeconds = 1.0 / app.PlayedFps();
    if (static_cast<long>(layout.frames) * layout.cellWidth > kMaxSheetEdge ||
        static_cast<long>(layout.directions) * layout.cellHeight > kMaxSheetEdge) {
        return RefuseInput("the sheet of " + std::to_string(layout.frames) + " frames by " +
                           std::to_string(layout.directions) + " directions would exceed " +
                           std::to_string(kMaxSheetEdge) + " pixels");
    }
    const std::string jsonPath = WithExtension(outputPath, ".json");
    SheetWriter sheet;
    if (!sheet.Open(outputPath, layout.frames, layout.directions, layout.cellWidth, layout.cellHeight)) {
        return RefuseInput("could not write " + outputPath);
    }
    ProgressBar progress(layout.directions * layout.frames);
    Picture picture;
    int frameNumber = options.frames;
    for (int d = 0; d < layout.directions; ++d) {
        PlaceCamera(app, options.yaw + static_cast<float>(DirectionDegrees(layout, d) * D3DX_PI / 180.0), options.pitch,
                    true);
        if (options.ortho) {
            UseOrthographicProjection(app);
        }
        for (int f = 0; f < layout.frames; ++f) {
            // The clock stands at the cell's time: the frame adds nothing to it.
            app.animationControls.time = f * layout.frameSeconds;
            app.clockStarted = false;
            if (!RenderNumberedFrame(app, options, frameNumber++) ||
                !ReadFramePicture(app.graphics.device, options.supersample, &picture) || !sheet.Add(picture)) {
                return RefuseInput("could not render or write " + outputPath);
            }
            progress.Show(d * layout.frames + f + 1);
        }
    }
    std::ofstream json(jsonPath, std::ios::binary);
    json << SheetJson(layout, FileNameOf(outputPath));
    json.close();
    if (!sheet.Close() || !json) {
        return RefuseInput("could not write " + outputPath + " and " + jsonPath);
    }
    std::printf("%s\n%s\n", outputPath.c_str(), jsonPath.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    SnapshotOptions options;
    App& app = App::Instance();
    if (const int error = ParseSnapshotOptions(argc, argv, &options, &app.commandLine)) {
        return error == 1 ? 0 : error;
    }
    if (!options.batchFolder.empty()) {
        return RunBatch(options);
    }
    if (const std::string problem = CheckOutput(options); !problem.empty()) {
        return RefuseInput(problem);
    }
    const long renderWidth = static_cast<long>(options.width) * options.supersample;
    const long renderHeight = static_cast<long>(options.height) * options.supersample;
    const UINT maxEdge = DeviceMaxEdge();
    if (renderWidth > maxEdge || renderHeight > maxEdge) {
        return RefuseInput("a render of " + std::to_string(renderWidth) + "x" + std::to_string(renderHeight) +
                           " exceeds the device's limit of " + std::to_string(maxEdge) + " pixels");
    }
    if (options.turntable > 0 && !NamesFolder(options.outputPath) &&
        static_cast<long>(options.turntable) * options.width > kMaxSheetEdge) {
        return RefuseInput("a row of " + std::to_string(options.turntable) + " views would exceed " +
                           std::to_string(kMaxSheetEdge) + " pixels");
    }
    if (options.sheetDirections > 0 && app.commandLine.modelPathCount == 0) {
        return RefuseInput("--sheet needs a model (MODEL.qc or REFERENCE.smd with its animations)");
    }
    const std::string outputPath = Absolute(options.outputPath);
    // The data directory as the viewer uses it: the default character is loaded from inside
    // it; the user's model files stay relative to the working directory.
    GetCurrentDirectoryA(sizeof app.startDirectory, app.startDirectory);
    if (options.dataDirectory.empty()) {
        FindDataDirectory(app.dataDirectory, sizeof app.dataDirectory, app.commandLine.modelPathCount == 0);
    } else {
        std::snprintf(app.dataDirectory, sizeof app.dataDirectory, "%s/", options.dataDirectory.c_str());
        if (GetFileAttributesA(app.dataDirectory) != FILE_ATTRIBUTE_DIRECTORY) {
            return RefuseInput("no data directory " + options.dataDirectory);
        }
    }
    if (app.commandLine.modelPathCount == 0 && !EnterDataDirectory(app.dataDirectory)) {
        return RefuseInput(std::string("cannot enter ") + app.dataDirectory);
    }
    Win32RenderHeadless();
    app.width = static_cast<int>(renderWidth);
    app.height = static_cast<int>(renderHeight);
    app.hudShown = options.hud;
    app.backgroundColor = options.background;
    // Outlines keep their width on the filtered picture.
    app.outlineThickness *= static_cast<float>(options.supersample);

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
    const bool allAround = options.turntable > 0 || options.sheetDirections > 0;
    if (allAround) {
        FrameAllAround(app);
    } else if (options.viewChosen) {
        PlaceCamera(app, options.yaw, options.pitch, false);
    }
    if (options.ortho) {
        UseOrthographicProjection(app);
    }
    DispatchPending(app);

    // Frames before the pictures: the last one is the still; turntables and sheets follow it.
    const int lastLeadFrame = allAround ? options.frames - 1 : options.frames;
    for (int frame = 1; frame <= lastLeadFrame; ++frame) {
        if (!RenderNumberedFrame(app, options, frame)) {
            break;
        }
    }
    if (options.turntable > 0) {
        return WriteTurntable(app, options, outputPath);
    }
    if (options.sheetDirections > 0) {
        return WriteSpriteSheet(app, options, outputPath);
    }
    Picture picture;
    if (!ReadFramePicture(app.graphics.device, options.supersample, &picture) || !WritePng(picture, outputPath)) {
        std::fprintf(stderr, "glimvar-snapshot: could not write %s\n", outputPath.c_str());
        return 2;
    }
    std::printf("%s\n", outputPath.c_str());
    return 0;
}
