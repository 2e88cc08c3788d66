// Animated pictures and video through the FFmpeg libraries: GIF (a palette made for the clip,
// transparent where the background is), APNG (RGBA), WebM (VP9 with alpha) and MP4 (H.264).
// Frames are encoded as they come; nothing but the encoder's own state is kept.
#pragma once

#include <string>

#include "tools/snapshot/frame_picture.h"
#include "tools/snapshot/gif_palette.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// The kinds of animated output, told by the file's extension; NONE for any other.
enum class AnimatedKind { NONE, GIF, APNG, WEBM, MP4 };
AnimatedKind AnimatedKindOf(const std::string& path);

class AnimatedOutput {
public:
    AnimatedOutput() = default;
    ~AnimatedOutput();
    AnimatedOutput(const AnimatedOutput&) = delete;
    AnimatedOutput& operator=(const AnimatedOutput&) = delete;

    // Opens path for frames of the size at fps frames a second. A GIF takes the palette, which
    // must be built from the whole clip first. False with the reason in error.
    bool Open(const std::string& path, AnimatedKind kind, int width, int height, int fps, const ClipPalette* palette,
              std::string* error);
    bool Add(const Picture& frame, std::string* error);
    // Drains the encoder and ends the file.
    bool Close(std::string* error);

private:
    bool Send(AVFrame* frame, std::string* error);

    AnimatedKind kind = AnimatedKind::NONE;
    const ClipPalette* palette = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int streamIndex = 0;
    long long nextPts = 0;
    std::vector<uint8_t> indices;
};
