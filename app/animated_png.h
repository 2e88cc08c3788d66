// An animated PNG put together from PNG pictures of equal size, one a frame: the first
// picture's header and image data become the file's own (what a viewer without animation
// shows), and every later picture's image data follows as frame data. Each frame is written
// as it comes; nothing but the open file is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class AnimatedPng {
public:
    AnimatedPng() = default;
    ~AnimatedPng();
    AnimatedPng(const AnimatedPng&) = delete;
    AnimatedPng& operator=(const AnimatedPng&) = delete;

    // Takes the newly made file; frameCount frames follow, each shown for 1/fps seconds, the
    // whole played in a loop.
    void Begin(FILE* output, int frameCount, double fps);
    // One frame from the bytes of a PNG file. False when they are no PNG of the first
    // frame's size, or the file cannot be written.
    bool AddFrame(const uint8_t* png, size_t size);
    // Ends the file and closes it; false when any frame was missing or failed.
    bool End();
    bool Open() const { return file != nullptr; }

private:
    bool WriteChunk(const char* type, const uint8_t* data, size_t size);
    bool WriteFrameControl(uint32_t width, uint32_t height);

    FILE* file = nullptr;
    int framesPlanned = 0;
    int framesWritten = 0;
    uint32_t sequence = 0;  // of the fcTL and fdAT chunks
    uint16_t delayNumerator = 1;
    uint16_t delayDenominator = 30;
    uint8_t header[13] = {};  // the first frame's IHDR
    bool failed = false;
};
