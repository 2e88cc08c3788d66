/*
 * Renders the views around the model that follow the lead frames. A turntable takes evenly spaced
 * yaws and is written either as one row of cells or as numbered PNGs in a folder. A sprite sheet
 * takes every animation frame from each direction and adds a JSON file describing its layout. For
 * each view the camera is placed with the light turning along, the orthographic projection is
 * reapplied when asked for, and the next numbered frame is rendered, read back and passed to a
 * SheetWriter or WritePng. A failure gives one refusal line and exit code 2; success prints the
 * written paths.
 */
#include "tools/snapshot/views_around.h"

#include <cstdio>
#include <fstream>

#include <sys/stat.h>

#include "app/app.h"
#include "tools/snapshot/output_paths.h"
#include "tools/snapshot/progress_bar.h"
#include "tools/snapshot/render_steps.h"
#include "tools/snapshot/sheet_json.h"
#include "tools/snapshot/sheet_writer.h"
#include "tools/snapshot/snapshot_camera.h"

int WriteTurntable(App& app, const SnapshotOptions& options, const std::string& outputPath)
{
    const bool folder = NamesFolder(options.outputPath);
    if (folder) {
        // Uses the absolute path, so the folder is made where the tool started rather than inside
        // the data directory.
        mkdir(outputPath.c_str(), 0777);
    }
    SheetWriter sheet;
    // A turntable sheet is one row of turntable cells, each the size of the picture.
    if (!folder && !sheet.Open(outputPath, options.turntable, 1, options.width, options.height)) {
        return RefuseInput("could not write " + outputPath);
    }
    // File numbers are zero-padded to the count's width: 12 views give turntable_01.png to
    // turntable_12.png, so the names sort in order.
    const int digits = static_cast<int>(std::to_string(options.turntable).size());
    ProgressBar progress(options.turntable);
    Picture picture;
    for (int view = 0; view < options.turntable; ++view) {
        // Even steps of 2π/N from the chosen yaw: with 4 views, 0, 90, 180 and 270 degrees are
        // added.
        const float yaw =
            options.yaw + 2.0f * D3DX_PI * static_cast<float>(view) / static_cast<float>(options.turntable);
        PlaceCamera(app, yaw, options.pitch, true);
        if (options.ortho) {
            UseOrthographicProjection(app);
        }
        // Frame numbers continue from the lead frames, which stop at frames - 1 for views around.
        // So view 0 is frame number frames, and keys that name later frames land on later views.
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
    // An animation with one key frame or none gives a single still cell named bind; an index past
    // the model's animations also counts as not animated.
    const bool animated = played < app.model->animationCount && app.model->animations[played].frameCount > 1;
    SheetLayout layout;
    layout.animation = animated ? app.model->animations[played].name : "bind";
    layout.directions = options.sheetDirections;
    // A loop of n key frames lasts n - 1 frame times: its last key frame starts the next loop.
    layout.frames = animated ? app.model->animations[played].frameCount - 1 : 1;
    layout.cellWidth = options.width;
    layout.cellHeight = options.height;
    // The frame time comes from the played animation's own rate, not from --fps, so cell k shows
    // the animation at time k divided by that rate.
    layout.frameSeconds = 1.0 / app.PlayedFps();
    // Checked before any file is opened: 60 frames of 256 pixels make a row 15360 pixels wide,
    // which must not exceed kMaxSheetEdge.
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
    // Numbering carries on after the lead frames and across directions, so every cell renders a
    // new frame number.
    int frameNumber = options.frames;
    for (int d = 0; d < layout.directions; ++d) {
        // DirectionDegrees gives direction d's yaw in degrees; it is converted to radians and
        // added to the chosen yaw.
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
    // Written only after every cell was added. A stream failure and a sheet failure give the same
    // message.
    std::ofstream json(jsonPath, std::ios::binary);
    json << SheetJson(layout, FileNameOf(outputPath));
    json.close();
    if (!sheet.Close() || !json) {
        return RefuseInput("could not write " + outputPath + " and " + jsonPath);
    }
    std::printf("%s\n%s\n", outputPath.c_str(), jsonPath.c_str());
    return 0;
}
