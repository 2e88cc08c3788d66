// Animated output of glimvar-snapshot read back with the FFmpeg libraries: one loop of the
// animation by default or --seconds, at its frame rate, the picture's size, and alpha where the
// format keeps it (APNG, WebM; GIF's transparent palette entry). And the viewer's Shift+F12,
// which records the loop as an animated PNG beside where F12 saves.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "tests/support/box_model.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace {

std::string Folder()
{
    const std::string folder = ::testing::TempDir() + "glimvar_clips_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

// A box 100 units tall whose upper half sways over five key frames (a loop of four frame
// times), at 20 frames a second from its QC.
void WriteSwayingBox(const std::string& folder)
{
    WriteBoxModel(folder, "sway", 5, 0.2f);
    std::ofstream(folder + "box.qc") << "$body main \"box_ref.smd\"\n$sequence sway \"sway.smd\" fps 20\n";
}

struct Clip {
    int frames = 0;
    int width = 0;
    int height = 0;
    double seconds = 0.0;  // from the first frame's start to the last one's end
    bool hasAlpha = false;
    int cornerAlpha = -1;  // of the first frame
    int centreAlpha = -1;
};

// Decodes every frame; WebM's alpha needs libvpx's decoder, which reads the alpha channel.
Clip ReadClip(const std::string& path)
{
    Clip clip;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return clip;
    }
    const AVStream* stream = format->streams[0];
    const AVCodec* decoder = stream->codecpar->codec_id == AV_CODEC_ID_VP9
                                 ? avcodec_find_decoder_by_name("libvpx-vp9")
                                 : avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    EXPECT_EQ(avcodec_open2(codec, decoder, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t firstPts = INT64_MAX;
    int64_t endPts = INT64_MIN;
    auto take = [&]() {
        while (avcodec_receive_frame(codec, frame) == 0) {
            if (clip.frames++ == 0) {
                clip.width = frame->width;
                clip.height = frame->height;
                const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
                const int x = frame->width / 2, y = frame->height / 2;
                if (frame->format == AV_PIX_FMT_PAL8) {
                    const uint32_t* palette = reinterpret_cast<const uint32_t*>(frame->data[1]);
                    clip.hasAlpha = true;
                    clip.cornerAlpha = static_cast<int>(palette[frame->data[0][0]] >> 24);
                    clip.centreAlpha = static_cast<int>(palette[frame->data[0][y * frame->linesize[0] + x]] >> 24);
                } else if ((pixels->flags & AV_PIX_FMT_FLAG_ALPHA) != 0) {
                    // Packed or planar, the descriptor says where a pixel's alpha byte lies.
                    const AVComponentDescriptor& a = pixels->comp[3];
                    clip.hasAlpha = true;
                    clip.cornerAlpha = frame->data[a.plane][a.offset];
                    clip.centreAlpha = frame->data[a.plane][y * frame->linesize[a.plane] + x * a.step + a.offset];
                }
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        firstPts = std::min(firstPts, packet->pts);
        endPts = std::max(endPts, packet->pts + std::max<int64_t>(packet->duration, 1));
        avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        take();
    }
    avcodec_send_packet(codec, nullptr);
    take();
    clip.seconds = static_cast<double>(endPts - firstPts) * av_q2d(stream->time_base);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return clip;
}

TEST(AnimatedOutput, one_loop_at_the_animation_rate_with_alpha_where_the_format_has_it)
{
    WriteSwayingBox(Folder());
    const struct {
        const char* name;
        const char* extra;
        int frames;
        bool alpha;
    } cases[] = {
        {"clip.gif", "", 4, true},
        {"clip.apng", "", 4, true},
        {"clip.webm", "", 4, true},
        {"long.mp4", "--seconds 1.5", 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string command = "cd '" + Folder() + "' && '" + GLIM_BINARY_DIR +
                                    "/glimvar-snapshot' box.qc --no-hud --background transparent --size 96x128 " +
                                    c.extra + " --out " + c.name + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const Clip clip = ReadClip(Folder() + c.name);
        EXPECT_EQ(clip.frames, c.frames);
        EXPECT_EQ(clip.width, 96);
        EXPECT_EQ(clip.height, 128);
        EXPECT_NEAR(clip.seconds, c.frames / 20.0, 0.02 * c.frames);
        EXPECT_EQ(clip.hasAlpha, c.alpha);
        if (c.alpha) {
            EXPECT_EQ(clip.cornerAlpha, 0);
            EXPECT_EQ(clip.centreAlpha, 255);
        }
    }
}

// Shift+F12 as the viewer receives it (Shift held, then F12), run by the snapshot tool: the
// loop's four frames at 20 a second in a new glimvar-<date>-<time>.apng in the start
// directory, without the on-screen text that says it is recording.
TEST(Recording, shift_f12_records_one_loop_as_an_animated_png_without_the_text)
{
    const std::string folder = Folder() + "recording/";
    std::filesystem::create_directories(folder);
    WriteSwayingBox(folder);
    const std::string command = "cd '" + folder + "' && '" + GLIM_BINARY_DIR +
                                "/glimvar-snapshot' box.qc --size 96x128 --key SHIFT@1 --key F12@2 --frames 8 "
                                "--out last.png > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> recordings;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("glimvar-", 0) == 0 && entry.path().extension() == ".apng") {
            recordings.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(recordings.size(), 1u);
    const Clip clip = ReadClip(recordings[0]);
    EXPECT_EQ(clip.frames, 4);
    EXPECT_EQ(clip.width, 96);
    EXPECT_EQ(clip.height, 128);
    EXPECT_NEAR(clip.seconds, 4 / 20.0, 0.01);
    // The first frame, as a viewer without animation shows it, is the clean still of time 0.
    const std::string still = "cd '" + folder + "' && '" + GLIM_BINARY_DIR +
                              "/glimvar-snapshot' box.qc --size 96x128 --no-hud --out still.png > /dev/null";
    ASSERT_EQ(std::system(still.c_str()), 0) << still;
    int width = 0, height = 0, channels = 0;
    unsigned char* recorded = stbi_load(recordings[0].c_str(), &width, &height, &channels, 3);
    unsigned char* expected = stbi_load((folder + "still.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(recorded, nullptr);
    ASSERT_NE(expected, nullptr);
    int differing = 0;
    for (int i = 0; i < width * height * 3; ++i) {
        differing += recorded[i] != expected[i];
    }
    stbi_image_free(recorded);
    stbi_image_free(expected);
    EXPECT_EQ(differing, 0);
}

}  // namespace
