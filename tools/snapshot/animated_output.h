// The FFmpeg encoder of animated pictures and video, built into the module that the snapshot
// loads when it writes a clip (animated_encoder.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/snapshot/animated_encoder.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Holds the FFmpeg state for one clip. Copying is deleted because the destructor frees each raw
// pointer exactly once.
class AnimatedOutput final : public AnimatedEncoder {
public:
    AnimatedOutput() = default;
    ~AnimatedOutput() override;
    AnimatedOutput(const AnimatedOutput&) = delete;
    AnimatedOutput& operator=(const AnimatedOutput&) = delete;

    bool Open(const std::string& path, AnimatedKind kind, int width, int height, int fps, const ClipPalette* palette,
              std::string* error) override;
    bool Add(const Picture& frame, std::string* error) override;
    bool Close(std::string* error) override;

private:
    bool Send(AVFrame* frame, std::string* error);

    // Chooses how Add fills the frame.
    AnimatedKind kind = AnimatedKind::NONE;
    // Not owned; the caller must keep it alive through every Add of a GIF.
    const ClipPalette* palette = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    // Stays null for GIF and APNG, which need no conversion.
    SwsContext* scaler = nullptr;
    int streamIndex = 0;
    // Frame number of the next Add, in the codec's 1/fps time base.
    long long nextPts = 0;
    // Reused for each frame's palette indices.
    std::vector<uint8_t> indices;
};
