// Refused inputs, one table per reader: SMD files (version, kind, malformed, missing), DDS
// files, images and effect files. Each refused load returns false (or a failure HRESULT and
// a null object), shows exactly the message the user is meant to see (or none), leaves no
// Direct3D object behind, and leaves the model store's meshes, animations and counts as
// they were before the call.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/win32_platform.h"
#include "smd/smd_model.h"
#include "platform/d3dx9/dds_reader.h"
#include "tests/d3dx9_texture/dds_builder.h"
#include "platform/d3d9/d3d9_headless.h"

namespace fs = std::filesystem;

namespace {

// Code page 949 texts of the reader's message boxes.
const std::string kNotSmd = "SMD \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";
// Text the reader shows when a file's kind is wrong for a reference load; the case "reference with
// two time lines" expects it.
const std::string kNotReference = "Reference \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";
// Text the reader shows when a file's kind is wrong for an animation load; the case "animation
// with two triangles" expects it.
const std::string kNotAnimation = "Animation \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";

// A 2 x 2 24-bit BMP, the texture of material "skin.bmp".
const uint8_t kSkinBmp[] = {
    'B', 'M', 70, 0, 0,  0, 0,   0, 0, 0, 54,  0, 0, 0, 40, 0, 0,   0,   2,   0,   0, 0, 2, 0,
    0,   0,   1,  0, 24, 0, 0,   0, 0, 0, 16,  0, 0, 0, 0,  0, 0,   0,   0,   0,   0, 0, 0, 0,
    0,   0,   0,  0, 0,  0, 255, 0, 0, 0, 255, 0, 0, 0, 0,  0, 255, 255, 255, 255, 0, 0,
};

// A minimal accepted reference: two nodes, one skeleton frame and one triangle with material
// skin.bmp. In each vertex line the first field is the bone, which the bone-range case edits. Most
// refused cases are this text with one part rewritten by Replace.
const std::string kReference = R"(version 1
nodes
0 "root" -1
1 "child" 0
end
skeleton
time 0
0 0 0 0 0 0 0
1 0 10 0 0 0 1.5
end
triangles
skin.bmp
0 0 0 0 0 0 1 0 0
1 1 10 0 0 0 1 1 0.25
0 0 1 0 0 0 1 0 1
end
)";

// A minimal accepted animation: the same two nodes, key frames at time 0 and time 1 for both, and
// no triangles block.
const std::string kAnimation = R"(version 1
nodes
0 "root" -1
1 "child" 0
end
skeleton
time 0
0 0 0 0 0 0 0
1 1 0 0 0 0 0
time 1
0 0 5 0 0.5 0 0
1 1 0 0 0 0 0.3
end
)";

// Rewrites only the first occurrence of from. If from is absent, it records a nonfatal failure and
// returns the text unchanged, so a case whose edit no longer matches is reported rather than
// quietly testing the unedited file.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// One message box as the observer saw it, copied out of the caller's C strings.
struct Box {
    std::string text;
    std::string caption;
    UINT type;
};
// Global because the observer is a plain function pointer with no context; SetUp and each case
// clear it before the call under test.
std::vector<Box> shownBoxes;

// Observer installed in SetUp; it appends every box in the order shown.
void RecordBox(const char* text, const char* caption, UINT type) { shownBoxes.push_back({text, caption, type}); }

// Appends raw bytes, so StoreImage compares pointers and padding-free copies of structs byte for
// byte.
void Append(std::string* image, const void* bytes, size_t size)
{
    image->append(static_cast<const char*>(bytes), size);
}

// Everything of the store that a refused load must leave as it was: counts, and every
// mesh and animation record with the arrays it owns. The device, the directory and the
// reader's scratch buffers are left out.
std::string StoreImage(const SmdModel& model)
{
    std::string image;
    // Counts and the current animation index come first, so a refused load that bumped a count is
    // caught even if no record changed.
    Append(&image, &model.meshCount, sizeof model.meshCount);
    Append(&image, &model.animationCount, sizeof model.animationCount);
    Append(&image, &model.currentAnimation, sizeof model.currentAnimation);
    for (int m = 0; m < SMD_MAX_MESHES; ++m) {
        const SmdMesh& mesh = model.meshes[m];
        // Pointer values are recorded as well as the data they point to, so a load that swapped in
        // a new buffer with equal contents still counts as a change.
        Append(&image, &mesh.vertexBuffer, sizeof mesh.vertexBuffer);
        Append(&image, &mesh.nodeCount, sizeof mesh.nodeCount);
        Append(&image, &mesh.nodes, sizeof mesh.nodes);
        // Pointed-to arrays are copied only when non-null and are sized by the recorded count; a
        // null pointer adds nothing beyond its own value.
        if (mesh.nodes != nullptr) Append(&image, mesh.nodes, sizeof(SmdNode) * mesh.nodeCount);
        Append(&image, &mesh.triangleCount, sizeof mesh.triangleCount);
        Append(&image, &mesh.triangles, sizeof mesh.triangles);
        if (mesh.triangles != nullptr) Append(&image, mesh.triangles, sizeof(SmdTriangle) * mesh.triangleCount);
        // materialPaths is taken from its own address with its full size, so it is held inside the
        // mesh record itself.
        Append(&image, mesh.materialPaths, sizeof mesh.materialPaths);
        Append(&image, &mesh.textureCount, sizeof mesh.textureCount);
        Append(&image, &mesh.textures, sizeof mesh.textures);
        // Only the texture pointers are recorded, not texture contents; a replaced texture shows
        // up as a changed pointer.
        if (mesh.textures != nullptr) Append(&image, mesh.textures, sizeof(IDirect3DTexture9*) * mesh.textureCount);
    }
    for (int a = 0; a < SMD_MAX_ANIMATIONS; ++a) {
        const SmdAnimation& animation = model.animations[a];
        Append(&image, &animation.frameCount, sizeof animation.frameCount);
        Append(&image, &animation.nodeCount, sizeof animation.nodeCount);
        Append(&image, &animation.frames, sizeof animation.frames);
        // frames holds one node array per frame. Each frame's pointer and its nodeCount nodes are
        // appended, so a changed frameCount or nodeCount also changes the image's length.
        for (int f = 0; animation.frames != nullptr && f < animation.frameCount; ++f) {
            Append(&image, &animation.frames[f], sizeof animation.frames[f]);
            Append(&image, animation.frames[f], sizeof(SmdNode) * animation.nodeCount);
        }
        // Playback state (blend and the two frame indices) is included because AnimateAndDraw has
        // moved it away from its loaded values before the cases run.
        Append(&image, &animation.blend, sizeof animation.blend);
        Append(&image, &animation.currentFrame, sizeof animation.currentFrame);
        Append(&image, &animation.nextFrame, sizeof animation.nextFrame);
    }
    return image;
}

// Gives each test its own scratch directory and message-box record, and checks in TearDown that
// every Direct3D object made during the test was released.
class RefusalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name joins the process id and the test name, so concurrent runs and different tests
        // never share files; leftovers of an earlier run are removed first.
        scratch = fs::temp_directory_path() / ("glim_refusals_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        shownBoxes.clear();
        // The observer is installed and the live-object baseline is taken before any device
        // exists, so each test must release its device too.
        Win32SetMessageBoxObserver(&RecordBox);
        liveBefore = GetLiveObjectReport();
    }
    void TearDown() override
    {
        // The observer is removed before the checks, so boxes shown by later code are not recorded
        // into a finished test's list.
        Win32SetMessageBoxObserver(nullptr);
        fs::remove_all(scratch);
        const LiveObjectReport after = GetLiveObjectReport();
        // Over-releases are compared as well as live counts, so releasing one object too often
        // fails the test even when the live count matches.
        EXPECT_EQ(after.liveObjects, liveBefore.liveObjects);
        EXPECT_EQ(after.overReleases, liveBefore.overReleases);
    }

    // Creates missing parent directories (as for "Shaders/GlimvarToon.fx"), overwrites any
    // existing file, and returns the full path for the loaders.
    std::string WriteFile(const std::string& name, const void* bytes, size_t size)
    {
        const fs::path path = scratch / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes), std::streamsize(size));
        return path.string();
    }
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        return WriteFile(name, text.data(), text.size());
    }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        return WriteFile(name, bytes.data(), bytes.size());
    }

    // A device of the given type, owned by the caller, with no window.
    void CreateDevice(D3DDEVTYPE type, IDirect3D9** direct3d, IDirect3DDevice9** device)
    {
        // The ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop the test when no device is made.
        ASSERT_EQ(CreateHeadlessDevice(type, 64, 64, direct3d, device), D3D_OK);
    }

    fs::path scratch;
    LiveObjectReport liveBefore{};
};

// Expects exactly the one message box of the given text with caption "Error", or none.
void ExpectBoxes(const std::string& text, const std::string& caption, const std::string& what)
{
    // An empty text means no box may appear. The streamed front() is evaluated only when the
    // expectation fails, which means only when the list is non-empty.
    if (text.empty()) {
        EXPECT_TRUE(shownBoxes.empty()) << what << ": " << shownBoxes.front().text;
        return;
    }
    // This fatal check returns from this helper only, so the caller's loop goes on to its next
    // case.
    ASSERT_EQ(shownBoxes.size(), 1u) << what;
    EXPECT_EQ(shownBoxes[0].text, text) << what;
    EXPECT_EQ(shownBoxes[0].caption, caption) << what;
    EXPECT_EQ(shownBoxes[0].type, UINT(MB_OK)) << what;
}

}  // namespace

TEST_F(RefusalsTest, refused_smd_files_leave_the_store_as_it_was)
{
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    // The NULLREF device is enough here: the loaders create the vertex buffer and textures, and no
    // picture is checked.
    ASSERT_NO_FATAL_FAILURE(CreateDevice(D3DDEVTYPE_NULLREF, &direct3d, &device));
    WriteFile("skin.bmp", kSkinBmp, sizeof kSkinBmp);
    SmdModel* model = new SmdModel;
    ASSERT_TRUE(model->LoadReference(device, WriteFile("reference.smd", kReference).c_str()));
    ASSERT_TRUE(model->LoadAnimation(WriteFile("animation.smd", kAnimation).c_str()));
    // Makes sure the material's BMP really became a texture, so StoreImage's texture pointer is
    // non-null before the refusals.
    ASSERT_NE(model->meshes[0].textures[0], nullptr);
    // Playback has moved the store on from its freshly loaded state.
    ASSERT_TRUE(model->AnimateAndDraw(device, D3DFILL_SOLID, 0, 2, 0.4f, 0, 0, nullptr));
    // Boxes shown while loading and drawing the good files are dropped; each case then clears the
    // list again.
    shownBoxes.clear();

    // Replace hits the first "end\n", which closes the nodes block, so this animation gets a
    // triangles block with two triangles of material "a" between nodes and skeleton.
    const std::string twoTriangles =
        Replace(kAnimation, "end\n",
                "end\ntriangles\na\n0 0 0 0 0 0 1 0 0\n0 0 0 0 0 0 1 0 0\n0 0 0 0 0 0 1 0 0\n"
                "a\n0 0 0 0 0 0 1 0 0\n0 0 0 0 0 0 1 0 0\n0 0 0 0 0 0 1 0 0\nend\n");
    const struct {
        const char* name;
        bool animation;
        // Each case that has content overwrites the same refused.smd, so no case sees another's
        // file.
        std::string content;  // written to the file; "(none)": no file at all
        std::string message;  // the message box text; empty: none
    } cases[] = {
        {"first line neither version nor 1", false, Replace(kReference, "version 1", "hello 2"), kNotSmd},
        {"animation: first line neither version nor 1", true, Replace(kAnimation, "version 1", "ver 2"), kNotSmd},
        {"empty file", false, "", kNotSmd},
        {"reference with two time lines", false,
         Replace(kReference, "end\ntriangles", "time 1\n0 0 0 0 0 0 0\n1 0 0 0 0 0 0\nend\ntriangles"), kNotReference},
        {"animation with two triangles", true, twoTriangles, kNotAnimation},
        {"triangle cut short", false, kReference.substr(0, kReference.find("0 0 1 0 0 0 1 0 1")), ""},
        {"vertex on a bone beyond the nodes", false, Replace(kReference, "1 1 10 0", "2 1 10 0"), ""},
        {"node index beyond the node lines", false, Replace(kReference, "1 \"child\" 0", "5 \"child\" 0"), ""},
        {"parent defined later", false, Replace(kReference, "0 \"root\" -1", "0 \"root\" 1"), ""},
        {"binary garbage after the version", false, std::string("version 1\nnodes\n\xff\x00\x7f\"\nend\n", 21), ""},
        {"animation frame beyond the time lines", true, Replace(kAnimation, "time 1", "time 2"), ""},
        {"animation whose first key frame lacks a node", true,
         Replace(kAnimation, "time 0\n0 0 0 0 0 0 0\n", "time 0\n"), ""},
        {"bone value beyond the float range", false, Replace(kReference, "1 0 10 0 0 0 1.5", "1 0 1e39 0 0 0 1.5"), ""},
        {"vertex value not a number", false, Replace(kReference, "1 1 10 0 0 0 1 1 0.25", "1 1 10 0 nan 0 1 1 0.25"),
         ""},
        {"parent cycle in nodes after the skeleton", false,
         Replace(Replace(kReference, "nodes\n0 \"root\" -1\n1 \"child\" 0\nend\n", ""), "end\ntriangles",
                 "end\nnodes\n0 \"root\" 1\n1 \"child\" 0\nend\ntriangles"),
         ""},
        {"missing reference file", false, "(none)", ""},
        {"missing animation file", true, "(none)", ""},
    };
    for (const auto& c : cases) {
        // "(none)" uses a path that is never written, giving the reader a missing file.
        const std::string path =
            c.content == "(none)" ? (scratch / "no_such.smd").string() : WriteFile("refused.smd", c.content);
        // The image is retaken before each case, so every comparison is against the state just
        // before this call.
        const std::string before = StoreImage(*model);
        shownBoxes.clear();
        const bool loaded =
            c.animation ? model->LoadAnimation(path.c_str()) : model->LoadReference(device, path.c_str());
        EXPECT_FALSE(loaded) << c.name;
        ExpectBoxes(c.message, "Error", c.name);
        // A plain == is used so a failure does not print the binary images.
        EXPECT_TRUE(StoreImage(*model) == before) << c.name << ": the store changed";
    }
    // After all the refusals, the one mesh and one animation loaded at the start are still the
    // store's only ones.
    EXPECT_EQ(model->meshCount, 1);
    EXPECT_EQ(model->animationCount, 1);
    // The model is deleted before the device and Direct3D are released; TearDown then expects the
    // live count back at its SetUp value.
    delete model;
    device->Release();
    direct3d->Release();
}

TEST_F(RefusalsTest, refused_texture_files_give_no_texture_and_no_object)
{
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ASSERT_NO_FATAL_FAILURE(CreateDevice(D3DDEVTYPE_NULLREF, &direct3d, &device));
    // Baseline taken with the device alive, so each case's count compares only the texture objects
    // the loaders might leave.
    const LiveObjectReport withDevice = GetLiveObjectReport();

    DdsFields wide;
    // Twice the largest edge the DDS reader accepts.
    wide.width = kDdsMaxEdge * 2;
    DdsFields flat;
    flat.width = 0;
    DdsFields volume;
    volume.depth = 4;
    volume.flags |= 0x800000;  // depth
    volume.caps2 = 0x200000;   // volume
    DdsFields partialCube;
    partialCube.caps2 = 0x200 | 0x400 | 0x800;  // cube map with two faces
    // DxtFields builds a 4 x 4, one-level header with the given FourCC; here it carries the DX10
    // code.
    DdsFields dx10 = DxtFields("DX10", 4, 4, 1);
    DdsFields unknownFourCc = DxtFields("ATI2", 4, 4, 1);
    DdsFields oddMasks;
    oddMasks.redMask = 0xF800;
    oddMasks.bitCount = 16;
    // The default header with 64 data bytes; the next case gives 63, one short of what this header
    // calls for.
    const std::vector<uint8_t> goodArgb = BuildDds(DdsFields{}, CountingBytes(64));
    std::vector<uint8_t> badMagic = goodArgb;
    // Only the fourth byte of the magic differs from the accepted file.
    badMagic[3] = 'X';

    // A PNG header of 20000 x 1 pixels with nothing after it, and the same for JPEG's frame size.
    const std::vector<uint8_t> widePng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0,    0,
                                          13,   'I', 'H', 'D', 'R',  0,    0,    0x4E, 0x20, 0,    0,
                                          0,    1,   8,   6,   0,    0,    0,    0x12, 0x34, 0x56, 0x78};
    // Real JPEG and BMP files come from the source tree; the cases cut them short or give them to
    // the cube loader.
    std::ifstream jpegIn(std::string(GLIM_SOURCE_DIR) + "/tests/data/images/halves_16x8.jpg", std::ios::binary);
    const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(jpegIn)), {});
    // A missing data file fails here rather than turning the JPEG cases into a second empty-file
    // case.
    ASSERT_FALSE(jpeg.empty());
    std::ifstream bmpIn(std::string(GLIM_SOURCE_DIR) + "/tests/data/images/pattern_4x2.bmp", std::ios::binary);
    const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(bmpIn)), {});
    ASSERT_FALSE(bmp.empty());
    // An 18-byte TGA header with width 0 and nothing after it.
    const std::vector<uint8_t> zeroWidthTga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 32, 0x20};

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // Cases with cubeOnly set are valid 2D files, so only the cube loader is called and
        // expected to fail.
        bool cubeOnly;  // refused by the cube loader only (a 2D file is no cube map)
    } cases[] = {
        {"empty file", {}, false},
        {"DDS with a bad magic", badMagic, false},
        {"DDS header cut short", std::vector<uint8_t>(goodArgb.begin(), goodArgb.begin() + 100), false},
        {"DDS data shorter than the header says", BuildDds(DdsFields{}, CountingBytes(63)), false},
        {"DDS wider than the device allows", BuildDds(wide, CountingBytes(64)), false},
        {"DDS of width 0", BuildDds(flat, {}), false},
        {"DDS volume texture", BuildDds(volume, CountingBytes(256)), false},
        {"DDS cube map with two faces", BuildDds(partialCube, CountingBytes(2 * 64)), false},
        {"DDS with a DX10 header", BuildDds(dx10, CountingBytes(20 + 8)), false},
        {"DDS with an unknown FourCC", BuildDds(unknownFourCc, CountingBytes(16)), false},
        {"DDS 16-bit", BuildDds(oddMasks, CountingBytes(32)), false},
        {"2D DDS given to the cube loader", goodArgb, true},
        {"random bytes", CountingBytes(300, 7), false},
        {"BMP cut short", std::vector<uint8_t>(bmp.begin(), bmp.end() - 5), false},
        {"TGA of width 0", zeroWidthTga, false},
        {"PNG wider than the device allows", widePng, false},
        {"PNG cut after its header", std::vector<uint8_t>(widePng.begin(), widePng.begin() + 20), false},
        {"JPEG cut short", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 3), false},
        {"image given to the cube loader", bmp, true},
    };
    for (const auto& c : cases) {
        const std::string path = WriteFile("refused.tex", c.bytes);
        if (!c.cubeOnly) {
            // The output starts as a non-null value, so the next check proves the loader wrote
            // null rather than leaving the pointer untouched.
            IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
            EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device, path.c_str(), &texture))) << c.name;
            EXPECT_EQ(texture, nullptr) << c.name;
        }
        IDirect3DCubeTexture9* cube = reinterpret_cast<IDirect3DCubeTexture9*>(1);
        EXPECT_TRUE(FAILED(D3DXCreateCubeTextureFromFileA(device, path.c_str(), &cube))) << c.name;
        EXPECT_EQ(cube, nullptr) << c.name;
        // No partly built texture or surface may survive a refused load.
        EXPECT_EQ(GetLiveObjectReport().liveObjects, withDevice.liveObjects) << c.name;
        // The texture readers refuse without showing any message box.
        EXPECT_TRUE(shownBoxes.empty()) << c.name;
    }
    device->Release();
    direct3d->Release();
}

// A fragment main() that reads seventeen samplers, all on its one line.
std::string SeventeenSamplers()
{
    // The uniforms and main() share one line, the line that replaces fragment FS's main, so the
    // error's line number is fixed.
    std::string uniforms, sum;
    for (int i = 0; i < 17; ++i) {
        uniforms += "uniform sampler2D Map" + std::to_string(i) + "; ";
        sum += " + texture(Map" + std::to_string(i) + ", vec2(0.5))";
    }
    return uniforms + "void main() { color = vec4(0.0)" + sum + "; }";
}

// Functions f0 ... fN, one a line, each calling the one before twice.
std::string DoublingCalls(int levels)
{
    std::string text = "float f0(float x) { return x; }\n";
    for (int i = 1; i <= levels; ++i)
        text += "float f" + std::to_string(i) + "(float x) { return f" + std::to_string(i - 1) + "(x) + f" +
                std::to_string(i - 1) + "(x * 0.5); }\n";
    // The closing declaration is added back because the replacement removes the original "out vec4
    // color;".
    return text + "out vec4 color;";
}

TEST_F(RefusalsTest, refused_effect_files_show_their_messages_and_leave_no_effect)
{
    const std::string good = R"(shared {
uniform mat4 matWorldViewProjection;
}
vertex VS {
in vec3 inPosition;
void main() { gl_Position = matWorldViewProjection * vec4(inPosition, 1.0); }
}
fragment FS {
out vec4 color;
void main() { color = vec4(1.0); }
}
technique TShader { pass P0 { vertex = VS; fragment = FS; } }
)";
    const struct {
        const char* name;
        std::string content;  // "(none)": no file
        // Expected right after "GlimvarToon.fx" in the box text, so the file name and line number
        // must come together.
        std::string message;  // a part of the one message box text; empty: no box
    } cases[] = {
        {"missing file", "(none)", ""},
        {"block never closed", good.substr(0, good.find("technique")) + "vertex Open {\n", "(12): error"},
        {"pass naming no such shader", Replace(good, "vertex = VS", "vertex = Nowhere"), "(12): error"},
        {"unknown render state value", Replace(good, "fragment = FS; }", "fragment = FS; CullMode = Sideways; }"),
         "(12): error"},
        {"GLSL that does not compile", Replace(good, "color = vec4(1.0);", "color = undefinedThing;"), "(10): error"},
        // Hostile files: what would overrun the device's texture stages or make the shader
        // compiler's text grow without bound is refused, on its line.
        {"seventeen samplers", Replace(good, "void main() { color = vec4(1.0); }", SeventeenSamplers()),
         "(12): error: the program reads 17 samplers"},
        {"a macro definition", Replace(good, "out vec4 color;", "#define TWICE(x) x x\nout vec4 color;"),
         "(9): error: '#define' is not allowed"},
        {"calls doubling at every level", Replace(good, "out vec4 color;", DoublingCalls(24)),
         "(22): error: function 'f13' has more than"},
    };
    // CreateEffect reads Shaders/GlimvarToon.fx from the working directory, so the test moves into
    // scratch and moves back at the end.
    const std::string workingDirectory = fs::current_path().string();
    fs::current_path(scratch);
    {
        // The App lives in a block, so it is destroyed, with its device, before the directory is
        // restored and TearDown counts objects.
        App app;
        ASSERT_NO_FATAL_FAILURE(CreateDevice(D3DDEVTYPE_HAL, &app.graphics.direct3d, &app.graphics.device));
        for (const auto& c : cases) {
            // Removing Shaders before each case makes the "(none)" case truly missing rather than
            // left over from a previous case.
            fs::remove_all(scratch / "Shaders");
            if (c.content != "(none)") WriteFile("Shaders/GlimvarToon.fx", c.content);
            const int liveBefore = GetLiveObjectReport().liveObjects;
            shownBoxes.clear();
            // A refused effect still returns S_OK; refusal shows only as a null effect and the
            // box.
            EXPECT_EQ(app.CreateEffect(), S_OK) << c.name;
            EXPECT_EQ(app.effect, nullptr) << c.name;
            if (c.message.empty()) {
                EXPECT_TRUE(shownBoxes.empty()) << c.name;
            } else {
                ASSERT_EQ(shownBoxes.size(), 1u) << c.name;
                // This reader's caption is "ERROR", unlike the SMD reader's "Error" checked by
                // ExpectBoxes.
                EXPECT_EQ(shownBoxes[0].caption, "ERROR") << c.name;
                EXPECT_EQ(shownBoxes[0].type, UINT(MB_OK)) << c.name;
                EXPECT_NE(shownBoxes[0].text.find("GlimvarToon.fx" + c.message), std::string::npos)
                    << c.name << ": " << shownBoxes[0].text;
            }
            // Only the vertex declaration was made; the message buffer is released.
            EXPECT_EQ(GetLiveObjectReport().liveObjects, liveBefore + 1) << c.name;
            ASSERT_NE(app.vertexDeclaration, nullptr) << c.name;
            // The declaration is released and cleared, so the next CreateEffect makes a fresh one
            // and each case's count rises by exactly one.
            app.vertexDeclaration->Release();
            app.vertexDeclaration = nullptr;
        }
        // The good file loads, so the cases above fail for their own fault.
        WriteFile("Shaders/GlimvarToon.fx", good);
        // S_OK with a non-null effect proves the fixture itself works, so each refused case failed
        // only because of its own edit.
        EXPECT_EQ(app.CreateEffect(), S_OK);
        EXPECT_NE(app.effect, nullptr);
    }
    fs::current_path(workingDirectory);
}

TEST_F(RefusalsTest, special_files_are_refused_at_once_by_every_reader)
{
    const std::string fifo = (scratch / "model->fifo").string();
    // A named pipe with no writer, created only for the owner.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = (scratch / "folder.smd").string();
    // A directory whose name ends in .smd, so only its file type can make the readers refuse it.
    fs::create_directories(directory);
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ASSERT_NO_FATAL_FAILURE(CreateDevice(D3DDEVTYPE_NULLREF, &direct3d, &device));
    const LiveObjectReport withDevice = GetLiveObjectReport();
    SmdModel* model = new SmdModel;
    ASSERT_TRUE(model->LoadReference(device, WriteFile("ref.smd", kReference).c_str()));
    // Image of the store holding one loaded reference; every special-file load must leave exactly
    // this.
    const std::string before = StoreImage(*model);

    // A reader that blocked on the FIFO or read /dev/zero forever would end the test here.
    alarm(60);
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/dev/zero", "a device, not a regular file"},
        {fifo.c_str(), "a FIFO, not a regular file"},
        {directory.c_str(), "a directory, not a regular file"},
    };
    for (const auto& c : cases) {
        SmdLoadReport report;
        // The fourth argument receives the report whose reason text names the kind of file
        // refused.
        EXPECT_FALSE(model->LoadReference(device, c.path, {}, &report)) << c.path;
        EXPECT_NE(std::string(report.reason).find(c.reason), std::string::npos) << report.reason;
        EXPECT_FALSE(model->LoadAnimation(c.path, &report)) << c.path;
        EXPECT_NE(std::string(report.reason).find(c.reason), std::string::npos) << report.reason;
        EXPECT_EQ(StoreImage(*model), before) << c.path;

        // Write and append modes are refused too, so no mode can open or replace a special file.
        for (const char* mode : {"rb", "rt", "r+", "w", "a"}) {
            EXPECT_EQ(Win32OpenFile(c.path, mode), nullptr) << c.path << " " << mode;
            EXPECT_STREQ(Win32OpenFileError(), c.reason) << c.path << " " << mode;
        }
        IDirect3DTexture9* texture = nullptr;
        EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device, c.path, &texture))) << c.path;
        IDirect3DCubeTexture9* cube = nullptr;
        EXPECT_TRUE(FAILED(D3DXCreateCubeTextureFromFileA(device, c.path, &cube))) << c.path;
        D3DXIMAGE_INFO info{};
        EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileA(c.path, &info))) << c.path;
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* messages = nullptr;
        // The effect reader is given the special file as well; it must fail before parsing.
        EXPECT_TRUE(FAILED(D3DXCreateEffectFromFileA(device, c.path, nullptr, nullptr, 0, nullptr, &effect, &messages)))
            << c.path;
        EXPECT_EQ(effect, nullptr) << c.path;
        // Any message buffer is released, so the live count below holds only the device and the
        // loaded mesh's objects.
        if (messages != nullptr) messages->Release();
        EXPECT_EQ(GetLiveObjectReport().liveObjects, withDevice.liveObjects + 2) << c.path;  // the loaded mesh
    }
    // Cancels the alarm once every reader has returned.
    alarm(0);
    EXPECT_TRUE(shownBoxes.empty());
    EXPECT_TRUE(fs::is_fifo(fifo));  // not replaced by an opening for writing

    // A regular file still opens in every mode, and "w" still empties it.
    const std::string regular = WriteFile("regular.txt", std::string("text"));
    // The special-file refusals must not stop a regular file from opening: "w" opens it and cuts
    // its four bytes to zero.
    FILE* file = Win32OpenFile(regular.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(fs::file_size(regular), 0u);
    // The model holding the loaded reference is deleted before the device it was loaded on.
    delete model;
    device->Release();
    direct3d->Release();
}
