// Animated pictures and video: GIF (a palette made for the clip, transparent where the
// background is), APNG (RGBA), WebM (VP9 with alpha) and MP4 (H.264). The encoder works through
// the FFmpeg libraries, which live in a module of their own (glimvar-snapshot-clips.so) that is
// loaded only when a clip is written: linked into the program, they and the codec libraries
// they pull in (about a hundred) would be loaded, and cost start-up time, for every still.
#pragma once

#include <memory>
#include <string>

#include "tools/snapshot/frame_picture.h"
#include "tools/snapshot/gif_palette.h"

// The kinds of animated output, told by the file's extension; NONE for any other.
enum class AnimatedKind { NONE, GIF, APNG, WEBM, MP4 };
AnimatedKind AnimatedKindOf(const std::string& path);

// Frames are encoded as they come; nothing but the encoder's own state is kept.
class AnimatedEncoder {
public:
    virtual ~AnimatedEncoder() = default;
    // Opens path for frames of the size at fps frames a second. A GIF takes the palette, which
    // must be built from the whole clip first. False with the reason in error.
    virtual bool Open(const std::string& path, AnimatedKind kind, int width, int height, int fps,
                      const ClipPalette* palette, std::string* error) = 0;
    virtual bool Add(const Picture& frame, std::string* error) = 0;
    // Drains the encoder and ends the file.
    virtual bool Close(std::string* error) = 0;
};

// The name under which the module gives its encoder: a function of no arguments that returns a
// new AnimatedEncoder, or null when out of memory.
#define ANIMATED_ENCODER_FACTORY "GlimvarCreateAnimatedEncoder"

// A new encoder from the module beside the program (else where it is installed); null, with the
// reason in error, when the module cannot be loaded. The module stays loaded to the end.
std::unique_ptr<AnimatedEncoder> LoadAnimatedEncoder(std::string* error);
