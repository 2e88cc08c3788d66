// The chunks of an animated PNG: the signature, IHDR, acTL (frames, loops), then per frame an
// fcTL (size, delay) and its image data (IDAT for the first frame, fdAT with a sequence number
// for the others), and IEND. Chunk lengths in the pictures are checked against their bytes.
#include "app/animated_png.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The CRC-32 that PNG uses, computed one bit at a time with the reflected polynomial. The caller
// seeds it with all ones and inverts the final value. Passing one result in as the next seed lets
// the type and the data be covered as one run.
static uint32_t Crc(const uint8_t* bytes, size_t size, uint32_t crc = 0xFFFFFFFFu)
{
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc;
}

// Example: 0x01020304 becomes the bytes 01 02 03 04.
static void PutBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

static uint32_t BigEndian32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 | static_cast<uint32_t>(in[2]) << 8 |
           in[3];
}

AnimatedPng::~AnimatedPng()
{
    if (file != nullptr) {
        std::fclose(file);
    }
}

// Every piece of per-file state is reset here, so one object can write several files in turn.
void AnimatedPng::Begin(FILE* output, int frameCount, double fps)
{
    file = output;
    framesPlanned = frameCount;
    framesWritten = 0;
    sequence = 0;
    failed = false;
    // The delay as a fraction of a second: 1/fps in hundredths where they fit in 16 bits.
    delayNumerator = 100;
    // Example: 30 fps gives a delay of 100/3000 s. An fps of 0.004 rounds to 0 and is clamped to
    // 1.
    delayDenominator = static_cast<uint16_t>(std::clamp(std::lround(fps * 100.0), 1L, 65535L));
}

// A chunk is its length, its four-letter type, its data, then a CRC over the type and data but not
// the length.
bool AnimatedPng::WriteChunk(const char* type, const uint8_t* data, size_t size)
{
    uint8_t head[8];
    PutBigEndian32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uint8_t tail[4];
    PutBigEndian32(tail, Crc(data, size, Crc(head + 4, 4)) ^ 0xFFFFFFFFu);
    // failed is sticky: once it is set, the short-circuit skips every later write. An empty chunk
    // such as IEND writes no data bytes.
    failed = failed || std::fwrite(head, 1, 8, file) != 8 || (size > 0 && std::fwrite(data, 1, size, file) != size) ||
             std::fwrite(tail, 1, 4, file) != 4;
    return !failed;
}

bool AnimatedPng::WriteFrameControl(uint32_t width, uint32_t height)
{
    uint8_t control[26] = {};
    // fcTL and fdAT chunks share one counter, numbered from 0 in the order they reach the file.
    PutBigEndian32(control, sequence++);
    PutBigEndian32(control + 4, width);
    PutBigEndian32(control + 8, height);
    // x and y offsets 0; the delay; dispose none, blend source: each frame replaces the last.
    control[20] = static_cast<uint8_t>(delayNumerator >> 8);
    control[21] = static_cast<uint8_t>(delayNumerator);
    control[22] = static_cast<uint8_t>(delayDenominator >> 8);
    control[23] = static_cast<uint8_t>(delayDenominator);
    return WriteChunk("fcTL", control, sizeof control);
}

bool AnimatedPng::AddFrame(const uint8_t* png, size_t size)
{
    if (file == nullptr || failed || framesWritten >= framesPlanned || size < sizeof kSignature ||
        std::memcmp(png, kSignature, sizeof kSignature) != 0) {
        failed = true;
        return false;
    }
    const bool first = framesWritten == 0;
    bool sawHeader = false;
    std::vector<uint8_t> frameData;
    // Each chunk takes 12 bytes besides its data: length, type and CRC. The scan stops when fewer
    // than 12 bytes remain.
    for (size_t at = sizeof kSignature; !failed && at + 12 <= size;) {
        const uint32_t length = BigEndian32(png + at);
        // Written as size - at - 12, which cannot go below zero because at + 12 <= size. Example:
        // with size 100 and at 80, a length above 8 is rejected.
        if (length > size - at - 12) {
            failed = true;
            break;
        }
        const char* type = reinterpret_cast<const char*>(png + at + 4);
        const uint8_t* data = png + at + 8;
        // Chunks other than IHDR and IDAT, and an IHDR of another length, are passed over and not
        // copied.
        if (std::memcmp(type, "IHDR", 4) == 0 && length == sizeof header) {
            if (first) {
                std::memcpy(header, data, sizeof header);
                uint8_t animation[8];
                PutBigEndian32(animation, static_cast<uint32_t>(framesPlanned));
                PutBigEndian32(animation + 4, 0);  // loops forever
                failed = std::fwrite(kSignature, 1, sizeof kSignature, file) != sizeof kSignature ||
                         !WriteChunk("IHDR", header, sizeof header) || !WriteChunk("acTL", animation, 8);
            } else if (std::memcmp(header, data, sizeof header) != 0) {
                failed = true;  // every frame has the first one's size and format
            }
            sawHeader = true;
            // The fcTL comes right after the IHDR, so it precedes the frame's image data. For the
            // first frame this makes the default image part of the animation.
            failed = failed || !WriteFrameControl(BigEndian32(header), BigEndian32(header + 4));
        } else if (std::memcmp(type, "IDAT", 4) == 0 && sawHeader) {
            if (first) {
                WriteChunk("IDAT", data, length);
            } else {
                // The data of an fdAT chunk is a fresh sequence number followed by the IDAT bytes.
                // Each IDAT of a picture gets its own number.
                frameData.resize(4 + length);
                PutBigEndian32(frameData.data(), sequence++);
                std::memcpy(frameData.data() + 4, data, length);
                WriteChunk("fdAT", frameData.data(), frameData.size());
            }
        }
        at += 12 + static_cast<size_t>(length);
    }
    failed = failed || !sawHeader;
    // Only frames that went through without failure are counted.
    framesWritten += failed ? 0 : 1;
    return !failed;
}

bool AnimatedPng::End()
{
    if (file == nullptr) {
        return false;
    }
    // IEND is written only when every planned frame was added. The file is closed either way.
    const bool complete = !failed && framesWritten == framesPlanned && WriteChunk("IEND", nullptr, 0);
    const bool closed = std::fclose(file) == 0;
    // Clearing the pointer keeps the destructor from closing the file a second time.
    file = nullptr;
    return complete && closed;
}
