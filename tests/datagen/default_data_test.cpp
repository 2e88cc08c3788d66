// Checks of the default data tree that the build writes: the character's files agree with one
// another and with the format, the animations loop smoothly, the images have the promised
// layout, and the generator is deterministic and refuses bad options clearly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <unistd.h>

#include "data_checks.h"

namespace {

// Records a non-fatal failure with the reader's error but still returns the file, whose empty
// vectors then make the callers' size assertions fail.
SmdFile ReadModelFile(const std::string& name)
{
    SmdFile file = ReadSmdFile(RunDir() + "/" + kModelDir + name);
    EXPECT_TRUE(file.ok) << name << ": " << file.error;
    return file;
}

TEST(DefaultData, ReferenceAndAnimationsShareOneSkeleton)
{
    SmdFile reference = ReadModelFile("Ref_Red.smd");
    ASSERT_GE(reference.nodes.size(), 15u);
    for (size_t i = 0; i < reference.nodes.size(); ++i) {
        EXPECT_EQ(reference.nodes[i].index, static_cast<int>(i));
        // Each parent is listed before its child and only node 0 may be a root with -1;
        // FrameWorlds relies on this order to find a parent's world matrix already computed.
        EXPECT_LT(reference.nodes[i].parent, static_cast<int>(i)) << "parent listed after " << reference.nodes[i].name;
        EXPECT_GE(reference.nodes[i].parent, i == 0 ? -1 : 0);
    }
    // Animations must repeat the reference's names and parents node for node, start at time 0, and
    // carry no triangles.
    for (const std::string& name : kAnimationFiles) {
        SmdFile animation = ReadModelFile(name);
        ASSERT_EQ(animation.nodes.size(), reference.nodes.size()) << name;
        for (size_t i = 0; i < reference.nodes.size(); ++i) {
            EXPECT_EQ(animation.nodes[i].name, reference.nodes[i].name) << name;
            EXPECT_EQ(animation.nodes[i].parent, reference.nodes[i].parent) << name;
        }
        ASSERT_FALSE(animation.frames.empty()) << name;
        EXPECT_EQ(animation.frames[0].time, 0) << name;
        EXPECT_TRUE(animation.triangles.empty()) << name;
    }
}

TEST(DefaultData, ReferenceIsAStandingCharacterWithinTheBudget)
{
    SmdFile reference = ReadModelFile("Ref_Red.smd");
    EXPECT_EQ(reference.versionLine, "version 1");
    ASSERT_EQ(reference.frames.size(), 1u) << "a reference has exactly one time line";
    ASSERT_EQ(reference.frames[0].bones.size(), reference.nodes.size());
    bool turned = false;
    for (const SmdFileBone& bone : reference.frames[0].bones) {
        turned = turned || bone.value[3] != 0.0 || bone.value[4] != 0.0 || bone.value[5] != 0.0;
    }
    EXPECT_TRUE(turned) << "some bind-pose nodes should be rotated";

    EXPECT_GE(reference.triangles.size(), 3000u);
    EXPECT_LE(reference.triangles.size(), 12000u);
    std::set<std::string> materials;
    size_t materialRuns = 0;
    double lowest = 1e9, highest = -1e9, frontmost = 1e9, backmost = -1e9;
    for (size_t t = 0; t < reference.triangles.size(); ++t) {
        const SmdFileTriangle& triangle = reference.triangles[t];
        materials.insert(triangle.material);
        // A new run starts where the material changes, so runs equal distinct materials only when
        // each material's triangles are contiguous: A, A, B, A gives 3 runs for 2 materials.
        if (t == 0 || triangle.material != reference.triangles[t - 1].material) ++materialRuns;
        for (const SmdFileVertex& v : triangle.vertices) {
            ASSERT_GE(v.bone, 0);
            ASSERT_LT(v.bone, static_cast<int>(reference.nodes.size()));
            // value[3] to value[5] are the normal, which must have unit length, and value[6],
            // value[7] the u, v coordinates in 0 to 1.
            double normalLength =
                std::sqrt(v.value[3] * v.value[3] + v.value[4] * v.value[4] + v.value[5] * v.value[5]);
            EXPECT_NEAR(normalLength, 1.0, 1e-3);
            EXPECT_GE(v.value[6], 0.0);
            EXPECT_LE(v.value[6], 1.0);
            EXPECT_GE(v.value[7], 0.0);
            EXPECT_LE(v.value[7], 1.0);
            // Z is height and Y runs front to back: the lowest z must be near 0, the highest 150
            // to 180, and some vertex must lie below y = -30.
            lowest = std::min(lowest, v.value[2]);
            highest = std::max(highest, v.value[2]);
            frontmost = std::min(frontmost, v.value[1]);
            backmost = std::max(backmost, v.value[1]);
        }
    }
    EXPECT_NEAR(lowest, 0.0, 0.5) << "stands on z = 0";
    EXPECT_GE(highest, 150.0);
    EXPECT_LE(highest, 180.0);
    EXPECT_LT(frontmost, -30.0) << "the face looks toward -Y";
    EXPECT_GE(materials.size(), 4u);
    EXPECT_EQ(materialRuns, materials.size()) << "each texture is loaded once per run of its material lines";
    for (const std::string& material : materials) {
        // Material names are texture file names relative to the model directory.
        EXPECT_TRUE(std::filesystem::exists(RunDir() + "/" + kModelDir + material)) << material;
        EXPECT_EQ(material.find_first_of(" \t"), std::string::npos) << "a material is read as one word";
    }
}

TEST(DefaultData, AnimationsLoopWithModestStepsBetweenKeyFrames)
{
    struct Case {
        std::string file;
        size_t minFrames;
        size_t maxFrames;
    };
    const Case cases[] = {{kAnimationFiles[0], 20, 40}, {kAnimationFiles[1], 12, 24}, {kAnimationFiles[2], 20, 40}};
    for (const Case& c : cases) {
        SmdFile animation = ReadModelFile(c.file);
        ASSERT_GE(animation.frames.size(), c.minFrames) << c.file;
        ASSERT_LE(animation.frames.size(), c.maxFrames) << c.file;
        std::vector<std::vector<Matrix>> worlds;
        for (size_t f = 0; f < animation.frames.size(); ++f) {
            const SmdFileFrame& frame = animation.frames[f];
            // Key frames are numbered 0, 1, 2 and so on, and each lists every node once, in index
            // order, which FrameWorlds needs so parents are computed before children.
            EXPECT_EQ(frame.time, static_cast<int>(f)) << c.file;
            ASSERT_EQ(frame.bones.size(), animation.nodes.size()) << c.file << " frame " << f;
            for (size_t i = 0; i < frame.bones.size(); ++i)
                ASSERT_EQ(frame.bones[i].index, static_cast<int>(i));
            worlds.push_back(FrameWorlds(animation.nodes, frame));
        }
        // The viewer blends world matrices element by element; the last frame blends into the first.
        bool moves = false;
        for (size_t f = 0; f < worlds.size(); ++f) {
            // The modulo pairs the last frame with the first: with 3 frames the pairs are 0-1, 1-2
            // and 2-0.
            const auto& next = worlds[(f + 1) % worlds.size()];
            for (size_t i = 0; i < animation.nodes.size(); ++i) {
                // TurnBetween sums the element products of the two 3 x 3 rotation parts, which is
                // the trace of the first transposed times the second, and takes acos((trace - 1) /
                // 2), clamped against rounding; equal rotations give trace 3 and angle 0.
                double turn = TurnBetween(worlds[f][i], next[i]);
                EXPECT_LE(turn, 30.0 * M_PI / 180.0) << c.file << " frame " << f << " " << animation.nodes[i].name;
                // A turn above 0.05 radians, about 2.9 degrees, anywhere shows the animation is
                // not frozen.
                moves = moves || turn > 0.05;
            }
        }
        EXPECT_TRUE(moves) << c.file;
    }
}

TEST(DefaultData, TexturesAre24BitBitmapsAndTheRampRunsDarkToLight)
{
    SmdFile reference = ReadModelFile("Ref_Red.smd");
    std::set<std::string> files{"Textures/64shade.bmp"};
    for (const SmdFileTriangle& triangle : reference.triangles)
        files.insert(kModelDir + triangle.material);
    for (const std::string& name : files) {
        std::vector<unsigned char> bmp = ReadBytes(RunDir() + "/" + name);
        // The header needs 54 bytes: file size at 2, pixel data offset at 10, width at 18, height
        // at 22 and bits per pixel at 28.
        ASSERT_GE(bmp.size(), 54u) << name;
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(Le32(bmp, 2), bmp.size()) << name;
        EXPECT_EQ(bmp[28], 24) << name << " is 24-bit";
        uint32_t width = Le32(bmp, 18), height = Le32(bmp, 22);
        // Rows are padded to 4 bytes, so width 3 takes 12 bytes per row rather than 9, and the
        // pixel data must end exactly at the end of the file.
        EXPECT_EQ(Le32(bmp, 10) + ((width * 3 + 3) & ~3u) * height, bmp.size()) << name;
    }
    std::vector<unsigned char> ramp = ReadBytes(RunDir() + "/Textures/64shade.bmp");
    ASSERT_EQ(Le32(ramp, 18), 64u);
    // Bottom row, left to right: brightness never falls, in 3 or 4 flat bands.
    int bands = 1, previous = -1;
    for (size_t x = 0; x < 64; ++x) {
        size_t at = Le32(ramp, 10) + x * 3;
        // Brightness is the sum of B, G and R, 0 to 765; pixels are read within the first row of
        // pixel data, so no padding is crossed.
        int brightness = ramp[at] + ramp[at + 1] + ramp[at + 2];
        EXPECT_GE(brightness, previous) << "at x = " << x;
        // Every change of value starts a new band: 0, 0, 90, 90, 200 gives 3 bands.
        if (previous >= 0 && brightness != previous) ++bands;
        previous = brightness;
    }
    EXPECT_GE(bands, 3);
    EXPECT_LE(bands, 4);
}

TEST(DefaultData, SnowIsAnUncompressedCubeMapWithSixFaces)
{
    std::vector<unsigned char> dds = ReadBytes(RunDir() + "/Textures/Snow.dds");
    ASSERT_GE(dds.size(), 128u);
    EXPECT_EQ(std::string(dds.begin(), dds.begin() + 4), "DDS ");
    EXPECT_EQ(Le32(dds, 4), 124u);
    // Header fields by offset: flags 8, height 12, width 16, pitch 20, pixel format size 76, bit
    // count 88, red mask 92, alpha mask 104, caps 108 and 112.
    const uint32_t flags = Le32(dds, 8), height = Le32(dds, 12), width = Le32(dds, 16);
    EXPECT_EQ(flags & 0x100F, 0x100Fu) << "caps, height, width, pitch and pixel format";
    EXPECT_EQ(width, height);
    EXPECT_GE(width, 256u);
    EXPECT_EQ(Le32(dds, 20), width * 4) << "pitch";
    EXPECT_EQ(Le32(dds, 76), 32u) << "pixel format size";
    EXPECT_EQ(Le32(dds, 88), 32u) << "bits per pixel";
    // A red mask of 0x00FF0000 with alpha in the top byte and 32 bits is the A8R8G8B8 layout.
    EXPECT_EQ(Le32(dds, 92), 0x00FF0000u);
    EXPECT_EQ(Le32(dds, 104), 0xFF000000u);
    EXPECT_EQ(Le32(dds, 108), 0x1008u) << "complex texture";
    EXPECT_EQ(Le32(dds, 112), 0xFE00u) << "cube map with all six faces";
    // Magic and header take 128 bytes, then six faces of one level each: width 256 gives 128 + 6 x
    // 256 x 256 x 4 = 1572992 bytes.
    EXPECT_EQ(dds.size(), 128u + 6u * width * height * 4u);
}

TEST(Generator, WritesTheSameBytesEveryRun)
{
    std::filesystem::path dir = FreshDir("again");
    // Runs the generator into a new directory and compares each regular file byte for byte with
    // the file at the same relative path in the build's data tree; more than five must be
    // compared.
    ASSERT_EQ(RunCommand(Quote(Generator()) + " --out " + Quote(dir.string())), 0);
    size_t compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::string relative = std::filesystem::relative(entry.path(), dir).string();
        EXPECT_TRUE(ReadBytes(entry.path().string()) == ReadBytes(RunDir() + "/" + relative)) << relative;
        ++compared;
    }
    EXPECT_GT(compared, 5u);
    std::filesystem::remove_all(dir);
}

TEST(Generator, StressOptionMakesTheSameCharacterWithManyMoreTriangles)
{
    std::filesystem::path dir = FreshDir("stress");
    // With --stress 12 the reference must have at least 100000 triangles yet the same nodes, and
    // the attack animation must be byte-identical to the default one.
    ASSERT_EQ(RunCommand(Quote(Generator()) + " --stress 12 --out " + Quote(dir.string())), 0);
    SmdFile stress = ReadSmdFile((dir / kModelDir / "Ref_Red.smd").string());
    ASSERT_TRUE(stress.ok) << stress.error;
    SmdFile normal = ReadModelFile("Ref_Red.smd");
    EXPECT_GE(stress.triangles.size(), 100000u);
    ASSERT_EQ(stress.nodes.size(), normal.nodes.size());
    for (size_t i = 0; i < stress.nodes.size(); ++i)
        EXPECT_EQ(stress.nodes[i].name, normal.nodes[i].name);
    EXPECT_TRUE(ReadBytes((dir / kModelDir / kAnimationFiles[0]).string()) ==
                ReadBytes(RunDir() + "/" + kModelDir + kAnimationFiles[0]));
    std::filesystem::remove_all(dir);
}

TEST(Generator, RefusesBadOptionsWithAMessage)
{
    struct Case {
        std::string arguments;
        int status;
    };
    // Usage errors must exit with 2 and a failure to write the output with 1; RunCommand merges
    // stderr into the output, so the program name may appear on either stream.
    const Case cases[] = {
        {"", 2},
        {"--out", 2},
        {"--stress 0 --out /tmp/x", 2},
        {"--stress 12abc --out /tmp/x", 2},
        {"--frobnicate --out /tmp/x", 2},
        {"--out /proc/glim_datagen_cannot_write_here", 1},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(RunCommand(Quote(Generator()) + " " + c.arguments, &output), c.status) << c.arguments;
        EXPECT_NE(output.find("glimvar-datagen"), std::string::npos) << c.arguments << ": " << output;
    }
}

TEST(Assimp, ImporterAgreesOnNodeAndTriangleCounts)
{
    // Skipped, not failed, when no assimp command is on the path.
    if (RunCommand("command -v assimp") != 0) GTEST_SKIP() << "assimp is not installed";
    SmdFile reference = ReadModelFile("Ref_Red.smd");
    auto field = [](const std::string& info, const std::string& name) {
        size_t at = info.find("\n" + name + ":");
        // Finds a line starting with name and a colon and parses the number after it: name.size()
        // + 2 skips the newline and the colon; a missing field gives -1, which fails the
        // comparison.
        return at == std::string::npos ? -1L : std::strtol(info.c_str() + at + name.size() + 2, nullptr, 10);
    };
    std::string files[4] = {"Ref_Red.smd", kAnimationFiles[0], kAnimationFiles[1], kAnimationFiles[2]};
    for (const std::string& name : files) {
        std::string info;
        ASSERT_EQ(RunCommand("assimp info " + Quote(RunDir() + "/" + kModelDir + name), &info), 0) << info;
        EXPECT_EQ(field(info, "Animation Channels"), static_cast<long>(reference.nodes.size())) << name;
        for (const SmdFileNode& node : reference.nodes)
            EXPECT_NE(info.find(node.name), std::string::npos) << name;
        if (name == "Ref_Red.smd") {
            EXPECT_EQ(field(info, "Faces"), static_cast<long>(reference.triangles.size()));
        }
    }
}

}  // namespace
