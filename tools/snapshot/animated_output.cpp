/*
 * Encodes a clip's frames into a GIF, APNG, WebM or MP4 file through FFmpeg, and exports the
 * factory that the loader looks up by name. Open picks the encoder, muxer and pixel layout for the
 * kind, sets up the codec and the output file, and writes the header. Add fills the one reusable
 * frame with palette indices, copied RGBA rows or an RGBA-to-YUV conversion, numbers it, and hands
 * it to Send, which writes every packet the codec returns. Close flushes the codec with a null
 * frame and writes the trailer. Calls must go Open, Add once per frame, then Close; the destructor
 * frees whatever Open allocated, even when Open failed partway.
 */
#include "tools/snapshot/animated_output.h"

#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Turns a negative FFmpeg result into its message for the error strings below.
std::string Describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The encoder and muxer names, and the pixel format the encoder is fed.
struct KindInfo {
    const char* encoder;
    const char* muxer;
    AVPixelFormat pixels;
};

// NONE gets null names, which Open reports as "no encoder".
KindInfo InfoOf(AnimatedKind kind)
{
    switch (kind) {
    case AnimatedKind::GIF: return {"gif", "gif", AV_PIX_FMT_PAL8};
    case AnimatedKind::APNG: return {"apng", "apng", AV_PIX_FMT_RGBA};
    case AnimatedKind::WEBM: return {"libvpx-vp9", "webm", AV_PIX_FMT_YUVA420P};
    case AnimatedKind::MP4: return {"libx264", "mp4", AV_PIX_FMT_YUV420P};
    default: return {nullptr, nullptr, AV_PIX_FMT_NONE};
    }
}

}  // namespace

// The loader finds this through dlsym by the unmangled name that extern "C" keeps. With nothrow, a
// failed allocation returns null, which the loader reports as out of memory.
extern "C" __attribute__((visibility("default"))) AnimatedEncoder* GlimvarCreateAnimatedEncoder()
{
    return new (std::nothrow) AnimatedOutput;
}

// Each free call accepts null, so a half-finished Open is cleaned up here. The I/O context has to
// be closed before the format context is freed; Close has already closed it and set it to null, so
// it is never closed twice.
AnimatedOutput::~AnimatedOutput()
{
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&codec);
    if (format != nullptr) {
        if (format->pb != nullptr) {
            avio_closep(&format->pb);
        }
        avformat_free_context(format);
    }
}

bool AnimatedOutput::Open(const std::string& path, AnimatedKind outputKind, int width, int height, int fps,
                          const ClipPalette* clipPalette, std::string* error)
{
    kind = outputKind;
    palette = clipPalette;
    // The encoders' own reports (settings, statistics) are noise here; errors still show.
    av_log_set_level(AV_LOG_ERROR);
    const KindInfo info = InfoOf(kind);
    const AVCodec* encoder = info.encoder != nullptr ? avcodec_find_encoder_by_name(info.encoder) : nullptr;
    if (encoder == nullptr) {
        *error = "no encoder for " + path;
        return false;
    }
    // Allocated first because the stream and the header settings below depend on it; the other
    // three allocations go ahead regardless and are checked together.
    int result = avformat_alloc_output_context2(&format, nullptr, info.muxer, path.c_str());
    AVStream* stream = result >= 0 ? avformat_new_stream(format, nullptr) : nullptr;
    codec = avcodec_alloc_context3(encoder);
    picture = av_frame_alloc();
    packet = av_packet_alloc();
    if (stream == nullptr || codec == nullptr || picture == nullptr || packet == nullptr) {
        *error = "cannot set up the encoder for " + path;
        return false;
    }
    codec->width = width;
    codec->height = height;
    // One tick per frame, so a frame's pts is its frame number; at 30 fps, pts 45 falls at 1.5 s.
    codec->time_base = AVRational{1, fps};
    codec->framerate = AVRational{fps, 1};
    codec->pix_fmt = info.pixels;
    if (kind == AnimatedKind::WEBM) {
        // Constant quality; lossless-looking edges on flat toon colours.
        codec->bit_rate = 0;
        av_opt_set_int(codec->priv_data, "crf", 24, 0);
        av_opt_set_int(codec->priv_data, "row-mt", 1, 0);
        av_opt_set(codec->priv_data, "deadline", "good", 0);
        av_opt_set_int(codec->priv_data, "cpu-used", 4, 0);
    } else if (kind == AnimatedKind::MP4) {
        // No reordered frames: every player shows the first frame at time 0.
        codec->max_b_frames = 0;
        av_opt_set(codec->priv_data, "preset", "fast", 0);
        av_opt_set_int(codec->priv_data, "crf", 20, 0);
    }
    // Containers that want the codec's headers stored once, out of band, need this flag set before
    // avcodec_open2.
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    result = avcodec_open2(codec, encoder, nullptr);
    if (result >= 0) {
        // Copied after the codec is open so that the headers the encoder produced reach the
        // stream.
        result = avcodec_parameters_from_context(stream->codecpar, codec);
    }
    // The muxer may change the stream's time base when it writes the header, which is why Send
    // rescales each packet.
    stream->time_base = codec->time_base;
    streamIndex = stream->index;
    picture->format = info.pixels;
    picture->width = width;
    picture->height = height;
    if (result >= 0) {
        // Allocates the planes for the chosen pixel format, which Add writes into.
        result = av_frame_get_buffer(picture, 0);
    }
    if (result >= 0) {
        result = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
    }
    // The APNG muxer reads this setting when it writes the header, so it is set first.
    if (result >= 0 && kind == AnimatedKind::APNG) {
        // Played in a loop, as a GIF is.
        av_opt_set_int(format->priv_data, "plays", 0, 0);
    }
    if (result >= 0) {
        result = avformat_write_header(format, nullptr);
    }
    if (result < 0) {
        *error = "cannot write " + path + ": " + Describe(result);
        return false;
    }
    // PAL8 and RGBA frames are filled directly by Add; the YUV kinds need a same-size conversion
    // from RGBA.
    if (info.pixels != AV_PIX_FMT_RGBA && info.pixels != AV_PIX_FMT_PAL8) {
        scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, info.pixels, SWS_BICUBIC, nullptr,
                                nullptr, nullptr);
        if (scaler == nullptr) {
            *error = "cannot convert frames for " + path;
            return false;
        }
    }
    return true;
}

bool AnimatedOutput::Add(const Picture& frame, std::string* error)
{
    // The encoder may still hold a reference to the previous frame's buffers. When it does, new
    // buffers are made so that the earlier frame is not overwritten.
    int result = av_frame_make_writable(picture);
    if (result < 0) {
        *error = Describe(result);
        return false;
    }
    // Four bytes per RGBA pixel: a width of 320 gives 1280.
    const int rowBytes = frame.width * 4;
    if (kind == AnimatedKind::GIF) {
        // Map leaves one index per pixel in indices, row after row. They are copied one row at a
        // time because the frame's linesize can be wider than the picture.
        palette->Map(frame, &indices);
        for (int y = 0; y < frame.height; ++y) {
            std::memcpy(picture->data[0] + static_cast<size_t>(y) * picture->linesize[0], &indices[y * frame.width],
                        static_cast<size_t>(frame.width));
        }
        // The whole 256-entry, four-byte palette goes with every frame.
        std::memcpy(picture->data[1], palette->Entries(), 256 * 4);
    } else if (scaler == nullptr) {
        for (int y = 0; y < frame.height; ++y) {
            std::memcpy(picture->data[0] + static_cast<size_t>(y) * picture->linesize[0],
                        &frame.rgba[static_cast<size_t>(y) * rowBytes], static_cast<size_t>(rowBytes));
        }
    } else {
        const uint8_t* source[1] = {frame.rgba.data()};
        // The source is read as a single plane with rows rowBytes apart.
        sws_scale(scaler, source, &rowBytes, 0, frame.height, picture->data, picture->linesize);
    }
    picture->pts = nextPts++;
    return Send(picture, error);
}

// A null frame tells the codec to flush. The loop then drains every packet that is ready. EAGAIN
// (more input needed) and EOF (all drained after a flush) both count as success; any other
// negative result from sending, receiving or writing ends in the error.
bool AnimatedOutput::Send(AVFrame* frame, std::string* error)
{
    int result = avcodec_send_frame(codec, frame);
    while (result >= 0) {
        result = avcodec_receive_packet(codec, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return true;
        }
        if (result < 0) {
            break;
        }
        // The duration is one frame before rescaling: at 25 fps and a stream time base of 1/12800,
        // pts 3 becomes 1536 and the duration becomes 512.
        packet->duration = 1;  // one frame of the codec's time base
        av_packet_rescale_ts(packet, codec->time_base, format->streams[streamIndex]->time_base);
        packet->stream_index = streamIndex;
        // Takes over the packet's data and leaves the packet empty, ready for the next receive.
        result = av_interleaved_write_frame(format, packet);
    }
    *error = "encoding failed: " + Describe(result);
    return false;
}

bool AnimatedOutput::Close(std::string* error)
{
    if (!Send(nullptr, error)) {
        return false;
    }
    // The trailer is written only after the flush has succeeded. The file is closed even when the
    // trailer fails; a failed flush leaves that to the destructor.
    const int result = av_write_trailer(format);
    avio_closep(&format->pb);
    if (result < 0) {
        *error = "cannot end the file: " + Describe(result);
        return false;
    }
    return true;
}
