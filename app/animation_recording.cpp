// Shift+F12: the loop of the played animation as an animated PNG, named as F12 names its
// pictures (glimvar-<date>-<time>.apng, then -2 to -99) in the first of the same folders that
// takes a new file. From the key on, each rendered frame shows the loop's next frame on the
// animation's own clock (frame k at k / fps seconds) and is recorded before the on-screen text
// is drawn; the text says how far the recording is, then where it went.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "app/app.h"
#include "graphics/safe_release.h"

static const int kNamesPerSecond = 99;

// A new file of the folder under the first free name; null when the folder takes none.
static FILE* CreateRecordingFile(const char* folder, const char* stamp, char* path, size_t pathSize)
{
    for (int copy = 1; copy <= kNamesPerSecond; ++copy) {
        const int length = copy == 1 ? std::snprintf(path, pathSize, "%s/glimvar-%s.apng", folder, stamp)
                                     : std::snprintf(path, pathSize, "%s/glimvar-%s-%d.apng", folder, stamp, copy);
        if (length < 0 || static_cast<size_t>(length) >= pathSize) {
            return nullptr;
        }
        // "x": a new file only, never one that carries the name already.
        FILE* file = std::fopen(path, "wbx");
        if (file != nullptr || errno != EEXIST) {
            return file;
        }
    }
    return nullptr;
}

void App::StartRecording()
{
    if (recording.Open()) {
        return;
    }
    const int played = animationControls.animationIndex;
    const bool playing = model != nullptr && animationControls.realTime && played < model->animationCount &&
                         model->animations[played].frameCount > 1;
    if (!playing) {
        ShowNotice("[Shift+F12] no animation of an opened model is playing to record");
        return;
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    char folders[3][PATH_MAX];
    PictureFolders(folders);
    FILE* file = nullptr;
    for (const char* folder : folders) {
        if (file == nullptr && folder[0] != '\0') {
            file = CreateRecordingFile(folder, stamp, recordingPath, sizeof recordingPath);
        }
    }
    if (file == nullptr) {
        char text[sizeof noticeText];
        std::snprintf(text, sizeof text,
                      "[Shift+F12] cannot write an APNG file in %s, the pictures folder or the home folder",
                      folders[0]);
        ShowNotice(text);
        return;
    }
    // A loop of n key frames lasts n - 1 frame times: its last key frame starts the next loop.
    recordingFrames = model->animations[played].frameCount - 1;
    recordingFps = PlayedFps();
    recordedFrames = 0;
    recording.Begin(file, recordingFrames, recordingFps);
}

// Before the frame's clock runs: the pose of the loop's next frame, whatever the speed.
void App::PoseRecordedFrame()
{
    animationControls.time = recordedFrames / recordingFps;
    clockStarted = false;
}

void App::RecordFrame()
{
    IDirect3DSurface9* backBuffer = nullptr;
    ID3DXBuffer* png = nullptr;
    bool recorded = SUCCEEDED(graphics.device->GetRenderTarget(0, &backBuffer)) &&
                    SUCCEEDED(D3DXSaveSurfaceToFileInMemory(&png, D3DXIFF_PNG, backBuffer, nullptr, nullptr)) &&
                    recording.AddFrame(static_cast<const uint8_t*>(png->GetBufferPointer()), png->GetBufferSize());
    SafeRelease(png);
    SafeRelease(backBuffer);
    ++recordedFrames;
    char text[sizeof noticeText];
    if (recorded && recordedFrames < recordingFrames) {
        std::snprintf(text, sizeof text, "[Shift+F12] recording %d/%d", recordedFrames, recordingFrames);
        ShowNotice(text);
        return;
    }
    recorded = recording.End() && recorded;
    // The real clock goes on from here, not from before the recording.
    clockStarted = false;
    if (recorded) {
        std::snprintf(text, sizeof text, "[Shift+F12] saved %s", recordingPath);
    } else {
        std::remove(recordingPath);
        std::snprintf(text, sizeof text, "[Shift+F12] could not record %s", recordingPath);
    }
    ShowNotice(text);
}
