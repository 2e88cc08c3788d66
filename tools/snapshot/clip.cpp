#include "tools/snapshot/clip.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "app/app.h"
#include "tools/snapshot/animated_encoder.h"
#include "tools/snapshot/gif_palette.h"
#include "tools/snapshot/progress_bar.h"
#include "tools/snapshot/render_steps.h"

namespace {

// Renders the clip's frames in order and hands each picture to take; false when a frame
// could not be made or take refused it.
bool RenderClip(App& app, const SnapshotOptions& options, int frames, double fps, ProgressBar* progress, int done,
                const std::function<bool(const Picture&)>& take)
{
    Picture picture;
    for (int k = 0; k < frames; ++k) {
        // The clock stands at the frame's time: the frame adds nothing to it.
        app.animationControls.time = options.time + k / fps;
        app.clockStarted = false;
        if (!RenderNumberedFrame(app, options, options.frames + k) ||
            !ReadFramePicture(app.graphics.device, options.supersample, &picture) || !take(picture)) {
            return false;
        }
        progress->Show(done + k + 1);
    }
    return true;
}

}  // namespace

int WriteClip(App& app, const SnapshotOptions& options, const std::string& outputPath)
{
    const AnimatedKind kind = AnimatedKindOf(outputPath);
    const int played = app.animationControls.animationIndex;
    const int keyFrames = played < app.model->animationCount ? app.model->animations[played].frameCount : 0;
    const double fps = app.PlayedFps();
    // A loop of n key frames lasts n - 1 frame times: its last key frame starts the next loop.
    const int frames = options.seconds > 0.0 ? std::max(1, static_cast<int>(std::lround(options.seconds * fps)))
                                             : std::max(keyFrames - 1, 1);
    const bool gif = kind == AnimatedKind::GIF;
    ProgressBar progress(gif ? 2 * frames : frames);
    ClipPalette palette;
    if (gif && !RenderClip(app, options, frames, fps, &progress, 0, [&palette](const Picture& frame) {
            palette.Count(frame);
            return true;
        })) {
        return RefuseInput("the render ended before the clip did");
    }
    if (gif) {
        palette.Build();
    }
    std::string error;
    const std::unique_ptr<AnimatedEncoder> output = LoadAnimatedEncoder(&error);
    if (output == nullptr || !output->Open(outputPath, kind, options.width, options.height,
                                           static_cast<int>(std::lround(fps)), gif ? &palette : nullptr, &error)) {
        return RefuseInput(error);
    }
    if (!RenderClip(app, options, frames, fps, &progress, gif ? frames : 0,
                    [&output, &error](const Picture& frame) { return output->Add(frame, &error); }) ||
        !output->Close(&error)) {
        return RefuseInput(error.empty() ? "the render ended before the clip did" : error);
    }
    std::printf("%s\n", outputPath.c_str());
    return 0;
}
