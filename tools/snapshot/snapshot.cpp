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
#include <string>

#include <unistd.h>

#include "app/app.h"
#include "app/data_directory.h"
#include "platform/d3d9/d3d9_driver.h"
#include "platform/win32/win32_platform.h"
#include "tools/snapshot/animated_encoder.h"
#include "tools/snapshot/batch.h"
#include "tools/snapshot/clip.h"
#include "tools/snapshot/frame_picture.h"
#include "tools/snapshot/huge_page_heap.h"
#include "tools/snapshot/output_paths.h"
#include "tools/snapshot/render_steps.h"
#include "tools/snapshot/snapshot_camera.h"
#include "tools/snapshot/snapshot_options.h"
#include "tools/snapshot/views_around.h"

namespace {

// The default character's files in the data directory: its reference and its animations.
const char* const kDefaultCharacterFiles[] = {
    "Model/SMD/Tobble_Red/Ref_Red.smd",
    "Model/SMD/Tobble_Red/Ani_Red(Attack).smd",
    "Model/SMD/Tobble_Red/Ani_Red(Run).smd",
    "Model/SMD/Tobble_Red/Ani_Red(Stun).smd",
};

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
    const bool clip = AnimatedKindOf(path) != AnimatedKind::NONE;
    if (clip && (options.turntable > 0 || options.sheetDirections > 0)) {
        return "turntables and sheets are written as .png";
    }
    if (!NamesPng(path) && !clip) {
        return "unknown output type for " + path + " (this writes .png, .gif, .apng, .webm or .mp4" +
               (options.turntable > 0 ? std::string(" or a folder)") : std::string(")"));
    }
    if (AnimatedKindOf(path) == AnimatedKind::MP4 && (options.width % 2 != 0 || options.height % 2 != 0)) {
        return "an .mp4 takes an even width and height";
    }
    if (options.seconds > 0.0 && !clip) {
        return "--seconds is for animated output";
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

// The render size (the picture's times the supersampling) against the device's limit, and a
// turntable's row against the largest sheet: "" when both fit.
std::string CheckRenderSize(const SnapshotOptions& options)
{
    const long renderWidth = static_cast<long>(options.width) * options.supersample;
    const long renderHeight = static_cast<long>(options.height) * options.supersample;
    const UINT maxEdge = DeviceMaxEdge();
    if (renderWidth > maxEdge || renderHeight > maxEdge) {
        return "a render of " + std::to_string(renderWidth) + "x" + std::to_string(renderHeight) +
               " exceeds the device's limit of " + std::to_string(maxEdge) + " pixels";
    }
    if (options.turntable > 0 && !NamesFolder(options.outputPath) &&
        static_cast<long>(options.turntable) * options.width > kMaxSheetEdge) {
        return "a row of " + std::to_string(options.turntable) + " views would exceed " +
               std::to_string(kMaxSheetEdge) + " pixels";
    }
    return "";
}

// The data directory as the viewer uses it: the default character is loaded from inside it;
// the user's model files stay relative to the working directory. "" when it is entered.
std::string EnterData(App& app, const SnapshotOptions& options, bool clip)
{
    GetCurrentDirectoryA(sizeof app.startDirectory, app.startDirectory);
    if (options.dataDirectory.empty()) {
        FindDataDirectory(app.dataDirectory, sizeof app.dataDirectory, app.commandLine.modelPathCount == 0);
    } else {
        std::snprintf(app.dataDirectory, sizeof app.dataDirectory, "%s/", options.dataDirectory.c_str());
        if (GetFileAttributesA(app.dataDirectory) != FILE_ATTRIBUTE_DIRECTORY) {
            return "no data directory " + options.dataDirectory;
        }
    }
    if (app.commandLine.modelPathCount == 0 && !EnterDataDirectory(app.dataDirectory)) {
        return std::string("cannot enter ") + app.dataDirectory;
    }
    // The default character steps its animation at every draw, off the clock; frames at fixed
    // times take its files opened as a model of the user's, which plays on the clock.
    if ((options.sheetDirections > 0 || clip) && app.commandLine.modelPathCount == 0) {
        for (const char* path : kDefaultCharacterFiles) {
            app.commandLine.modelPaths[app.commandLine.modelPathCount++] = path;
        }
    }
    return "";
}

// Starts the viewer without a window at the render size and loads every animation: 0, or the
// exit code once it has said what failed.
int StartViewer(App& app, const SnapshotOptions& options)
{
    Win32RenderHeadless();
    app.width = static_cast<int>(static_cast<long>(options.width) * options.supersample);
    app.height = static_cast<int>(static_cast<long>(options.height) * options.supersample);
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
    return 0;
}

// The animation, body groups and skin the options name: 0, or the exit code once it has said
// which the model lacks.
int ChooseShown(App& app, const SnapshotOptions& options)
{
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
    return 0;
}

// The fixed clock, then the framing, camera and projection the options ask for.
void PlaceView(App& app, const SnapshotOptions& options, bool allAround, bool clip)
{
    app.clockStep = 1.0 / options.fps;
    app.animationControls.time = options.time;
    if (allAround) {
        FrameAllAround(app);
    } else if (clip) {
        // Framed over the whole animation played.
        app.FrameModel();
    }
    if (!allAround && options.viewChosen) {
        PlaceCamera(app, options.yaw, options.pitch, false);
    }
    if (options.ortho) {
        UseOrthographicProjection(app);
    }
}

// What follows the lead frames: a turntable, a sprite sheet, a clip, or the last frame as one
// picture. The exit code.
int WriteOutput(App& app, const SnapshotOptions& options, const std::string& outputPath, bool clip)
{
    if (options.turntable > 0) {
        return WriteTurntable(app, options, outputPath);
    }
    if (options.sheetDirections > 0) {
        return WriteSpriteSheet(app, options, outputPath);
    }
    if (clip) {
        return WriteClip(app, options, outputPath);
    }
    Picture picture;
    if (!ReadFramePicture(app.graphics.device, options.supersample, &picture) || !WritePng(picture, outputPath)) {
        std::fprintf(stderr, "glimvar-snapshot: could not write %s\n", outputPath.c_str());
        return 2;
    }
    std::printf("%s\n", outputPath.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    RestartWithHugePageHeap(argv);
    SnapshotOptions options;
    App& app = App::Instance();
    if (const int error = ParseSnapshotOptions(argc, argv, &options, &app.commandLine)) {
        return error == 1 ? 0 : error;
    }
    if (!options.batchFolder.empty()) {
        return RunBatch(options);
    }
    std::string problem = CheckOutput(options);
    if (problem.empty()) {
        problem = CheckRenderSize(options);
    }
    if (!problem.empty()) {
        return RefuseInput(problem);
    }
    const bool clip = AnimatedKindOf(options.outputPath) != AnimatedKind::NONE;
    // Before the data directory is entered: the output path is relative to where the tool started.
    const std::string outputPath = Absolute(options.outputPath);
    if (const std::string dataProblem = EnterData(app, options, clip); !dataProblem.empty()) {
        return RefuseInput(dataProblem);
    }
    if (const int error = StartViewer(app, options)) {
        return error;
    }
    if (const int error = ChooseShown(app, options)) {
        return error;
    }
    const bool allAround = options.turntable > 0 || options.sheetDirections > 0;
    PlaceView(app, options, allAround, clip);
    DispatchPending(app);

    // Frames before the pictures: the last one is the still; turntables, sheets and clips follow it.
    const int lastLeadFrame = allAround || clip ? options.frames - 1 : options.frames;
    for (int frame = 1; frame <= lastLeadFrame; ++frame) {
        if (!RenderNumberedFrame(app, options, frame)) {
            break;
        }
    }
    return WriteOutput(app, options, outputPath, clip);
}
