// Renders people take away, made by glimvar-snapshot headless: transparent and supersampled
// stills, turntables and sprite sheets, checked by their pixels; and the inputs it refuses
// before rendering (one line, exit status 2, nothing written).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "tests/support/box_model.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    const unsigned char* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

struct Box {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The files of one test process: ctest runs tests in parallel processes.
std::string Folder()
{
    const std::string folder = ::testing::TempDir() + "glimvar_renders_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

std::string Tool() { return "'" + std::string(GLIM_BINARY_DIR) + "/glimvar-snapshot'"; }

Picture Load(const std::string& path)
{
    Picture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (pixels == nullptr) {
        ADD_FAILURE() << "cannot read " << path;
        return picture;
    }
    picture.rgba.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 4);
    stbi_image_free(pixels);
    return picture;
}

// Runs the tool in the test's folder; the PNG it wrote.
Picture Render(const std::string& arguments, const std::string& out)
{
    const std::string command =
        "cd '" + Folder() + "' && " + Tool() + " " + arguments + " --out " + out + " > /dev/null";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "failed: " << command;
        return Picture{};
    }
    return Load(Folder() + out);
}

std::string DefaultData() { return std::string("--data '") + GLIM_RUN_DIR + "' "; }

// Where alpha is above threshold within the cell at (x0, y0) of size w x h.
Box AlphaBox(const Picture& picture, int x0, int y0, int w, int h, int threshold = 0)
{
    Box box;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            if (picture.At(x, y)[3] > threshold) {
                box.left = std::min(box.left, x - x0);
                box.right = std::max(box.right, x - x0);
                box.top = std::min(box.top, y - y0);
                box.bottom = std::max(box.bottom, y - y0);
            }
        }
    }
    return box;
}

// A box 100 units tall on a two-node skeleton, and an animation of three key frames that hold
// it still.
void WriteStillBoxModel(const std::string& folder) { WriteBoxModel(folder, "hold", 3, 0.0f); }

TEST(CleanStill, transparent_background_is_alpha_0_around_the_model_and_opaque_inside)
{
    const Picture picture = Render(DefaultData() + "--no-hud --background transparent --size 200x240", "clear.png");
    ASSERT_EQ(picture.width, 200);
    for (const auto& corner : {std::pair{0, 0}, std::pair{199, 0}, std::pair{0, 239}, std::pair{199, 239}}) {
        EXPECT_EQ(picture.At(corner.first, corner.second)[3], 0) << corner.first << "," << corner.second;
    }
    // No text either: the rows where the on-screen text stands are empty.
    EXPECT_EQ(AlphaBox(picture, 0, 0, 200, 30).right, -1);
    EXPECT_EQ(picture.At(100, 120)[3], 255);
    // The outline keeps its alpha: the left edge of the model is opaque and dark.
    const Box box = AlphaBox(picture, 0, 0, 200, 240);
    const int row = (box.top + box.bottom) / 2;
    int x = 0;
    while (x < 200 && picture.At(x, row)[3] == 0)
        ++x;
    ASSERT_LT(x, 200);
    EXPECT_EQ(picture.At(x, row)[3], 255);
    EXPECT_LT(picture.At(x, row)[0], 60);
}

TEST(CleanStill, a_colour_background_fills_what_the_model_leaves)
{
    const Picture picture = Render(DefaultData() + "--no-hud --background '#20C040' --size 160x120", "green.png");
    ASSERT_EQ(picture.width, 160);
    const unsigned char* p = picture.At(2, 2);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0x20, 0xC0, 0x40, 255}));
}

// Supersampling smooths the silhouette (many partly covered pixels where the plain render has
// none) and keeps the model's size and its outlines' width.
TEST(CleanStill, supersampled_silhouette_is_smooth_with_outlines_of_the_same_width)
{
    const std::string common = DefaultData() + "--no-hud --background transparent --size 256x256 ";
    const Picture plain = Render(common, "plain.png");
    const Picture smooth = Render(common + "--supersample 2", "smooth.png");
    ASSERT_EQ(smooth.width, 256);
    ASSERT_EQ(smooth.height, 256);
    auto partial = [](const Picture& p) {
        int count = 0;
        for (size_t i = 3; i < p.rgba.size(); i += 4)
            count += p.rgba[i] > 0 && p.rgba[i] < 255;
        return count;
    };
    auto dark = [](const Picture& p) {
        int count = 0;
        for (size_t i = 0; i < p.rgba.size(); i += 4) {
            count += p.rgba[i + 3] > 128 && p.rgba[i] < 60 && p.rgba[i + 1] < 60 && p.rgba[i + 2] < 60;
        }
        return count;
    };
    EXPECT_EQ(partial(plain), 0);
    EXPECT_GT(partial(smooth), 100);
    const Box a = AlphaBox(plain, 0, 0, 256, 256, 127);
    const Box b = AlphaBox(smooth, 0, 0, 256, 256, 127);
    EXPECT_NEAR(a.Width(), b.Width(), 3);
    EXPECT_NEAR(a.Height(), b.Height(), 3);
    // Outlines half as wide would leave about half the dark pixels.
    EXPECT_NEAR(static_cast<double>(dark(smooth)) / dark(plain), 1.0, 0.25);
}

TEST(Turntable, views_go_around_the_model_each_centred)
{
    const int w = 120, h = 160, views = 4;
    const Picture row =
        Render(DefaultData() + "--no-hud --background transparent --size 120x160 --turntable 4", "turntable.png");
    ASSERT_EQ(row.width, w * views);
    ASSERT_EQ(row.height, h);
    for (int v = 0; v < views; ++v) {
        const Box box = AlphaBox(row, v * w, 0, w, h);
        EXPECT_NEAR((box.left + box.right) / 2.0, w / 2.0, w * 0.1) << "view " << v;
        EXPECT_NEAR((box.top + box.bottom) / 2.0, h / 2.0, h * 0.1) << "view " << v;
    }
    int differing = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            differing += !std::equal(row.At(x, y), row.At(x, y) + 4, row.At(x + 2 * w, y));
        }
    }
    EXPECT_GT(differing, w * h / 20) << "the first and the middle view";

    // Into a folder: one numbered PNG a view, each the cell of the row.
    const std::string folder = Folder() + "views/";
    const std::string command = "cd '" + Folder() + "' && " + Tool() + " " + DefaultData() +
                                "--no-hud --size 120x160 --turntable 4 --out views/ > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int v = 1; v <= views; ++v) {
        const Picture view = Load(folder + "turntable_" + std::to_string(v) + ".png");
        EXPECT_EQ(view.width, w);
        EXPECT_EQ(view.height, h);
    }
}

TEST(SpriteSheet, every_cell_holds_the_model_at_one_scale_and_the_json_names_every_cell)
{
    WriteStillBoxModel(Folder());
    const int w = 96, h = 128, directions = 4, frames = 2;  // three key frames: a loop of two
    // A parallel projection: from every yaw the box's height is the same number of pixels.
    const Picture sheet =
        Render("box_ref.smd hold.smd --no-hud --background transparent --size 96x128 --ortho --sheet 4", "sheet.png");
    ASSERT_EQ(sheet.width, w * frames);
    ASSERT_EQ(sheet.height, h * directions);
    const Box first = AlphaBox(sheet, 0, 0, w, h);
    for (int d = 0; d < directions; ++d) {
        for (int f = 0; f < frames; ++f) {
            const Box box = AlphaBox(sheet, f * w, d * h, w, h);
            SCOPED_TRACE(testing::Message() << "direction " << d << " frame " << f);
            // Upright and in the same place in every cell; only its width turns with the yaw.
            EXPECT_NEAR(box.Height(), first.Height(), 2);
            EXPECT_NEAR(box.bottom, first.bottom, 2);
            EXPECT_NEAR((box.left + box.right) / 2.0, w / 2.0, 3);
        }
    }
    // Seen from the side the box is narrower than from the front (0.3 against 0.5 of its height).
    EXPECT_LT(AlphaBox(sheet, 0, h, w, h).Width(), first.Width() * 0.8);

    std::ifstream file(Folder() + "sheet.json");
    std::stringstream text;
    text << file.rdbuf();
    const std::string json = text.str();
    size_t cells = 0;
    for (size_t at = json.find("\"frame\": {"); at != std::string::npos; at = json.find("\"frame\": {", at + 1)) {
        ++cells;
    }
    EXPECT_EQ(cells, static_cast<size_t>(directions * frames));
    for (const char* expected :
         {"\"frame\": {\"x\": 96, \"y\": 384, \"w\": 96, \"h\": 128}", "\"duration\": 33", "\"image\": \"sheet.png\"",
          "\"size\": {\"w\": 192, \"h\": 512}", "\"name\": \"hold/3\", \"from\": 6, \"to\": 7"}) {
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
    }
}

TEST(SnapshotRefusals, bad_outputs_and_sizes_are_refused_in_one_line_before_rendering)
{
    WriteStillBoxModel(Folder());
    const struct {
        const char* arguments;
        const char* said;
    } cases[] = {
        {"--size 0x100", "--size takes"},
        {"--size -5x100", "--size takes"},
        {"--supersample 5", "--supersample takes"},
        {"--background pink", "--background takes"},
        {"--view under", "--view takes"},
        {"--out refused.bmp", "unknown output type"},
        {"--out refused.gif --seconds 0", "--seconds takes"},
        {"box_ref.smd hold.smd --size 101x100 --out refused.mp4", "even width and height"},
        {"--seconds 2", "--seconds is for animated output"},
        {"--turntable 3 --out refused.gif", "written as .png"},
        {"--out no/such/folder/refused.png", "no folder"},
        {"--supersample 4 --size 4000x100", "exceeds the device's limit"},
        {"--turntable 40 --size 500x100", "would exceed 16384"},
        {"box_ref.smd hold.smd --sheet 64 --size 300x300", "would exceed 16384"},
        {"--turntable 2 --sheet 2", "cannot be combined"},
    };
    for (const auto& c : cases) {
        const std::string command = "cd '" + Folder() + "' && " + Tool() + " " + DefaultData() + "--out refused.png " +
                                    c.arguments + " > /dev/null 2> refused.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.arguments;
        std::ifstream said(Folder() + "refused.txt");
        std::string line;
        std::string rest;
        std::getline(said, line);
        std::getline(said, rest);
        EXPECT_NE(line.find(c.said), std::string::npos) << c.arguments << ": " << line;
        EXPECT_TRUE(rest.empty() && said.eof()) << c.arguments << ": more than one line";
        for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.rfind("refused.", 0) != 0 || name == "refused.txt") << c.arguments << " wrote " << name;
        }
    }
}

}  // namespace

namespace {

// A folder of generated models: a QC with its own reference and animation (not rendered
// again), two references of one name in two folders, an animation alone (not a model) and a
// broken reference. The broken one is listed, the rest render, the status says one failed.
TEST(Batch, thumbnails_every_model_lists_the_broken_one_and_fails_the_status)
{
    const std::string in = Folder() + "batch_in/";
    const std::string out = Folder() + "batch_out/";
    std::filesystem::remove_all(out);
    for (const char* sub : {"qc", "one", "two"}) {
        std::filesystem::create_directories(in + sub);
        WriteStillBoxModel(in + sub + "/");
    }
    std::ofstream(in + "qc/model.qc") << "$body main \"box_ref.smd\"\n$sequence hold \"hold.smd\"\n";
    std::ofstream(in + "two/broken.smd")
        << "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\nm.bmp\n0 1 2\n";
    const std::string command =
        "cd '" + Folder() + "' && " + Tool() + " --batch batch_in --out-dir batch_out --size 64x64 > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"box_ref-2.png", "box_ref.png", "index.html", "model.png"}));
    EXPECT_EQ(Load(out + "model.png").width, 64);
    std::ifstream file(out + "index.html");
    std::stringstream html;
    html << file.rdbuf();
    for (const char* expected : {"batch_in/two/broken.smd (failed)", "the file ends inside the triangles section",
                                 "src=\"box_ref-2.png\"", "src=\"model.png\"", "4 models, 1 failed"}) {
        EXPECT_NE(html.str().find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(html.str().find("hold"), std::string::npos) << "an animation is no model";

    // Without the broken file every model renders and the status is 0.
    std::filesystem::remove(in + "two/broken.smd");
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace

namespace {

// What cmake --install puts in place for file managers: the thumbnailer entry, whose command
// (with the size, output and input filled in as a file manager does) renders a transparent
// toon thumbnail of a model, and the MIME types that name .smd and .qc files.
TEST(DesktopThumbnails, the_installed_thumbnailer_command_renders_a_model)
{
    const std::string prefix = Folder() + "prefix";
    const std::string install =
        "cmake --install '" + std::string(GLIM_BINARY_DIR) + "' --prefix '" + prefix + "' > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    std::ifstream mime(prefix + "/share/mime/packages/glimvar-models.xml");
    std::stringstream types;
    types << mime.rdbuf();
    for (const char* expected :
         {"type=\"model/x-smd\"", "pattern=\"*.smd\"", "type=\"text/x-qc\"", "pattern=\"*.qc\""}) {
        EXPECT_NE(types.str().find(expected), std::string::npos) << expected;
    }
    std::ifstream entry(prefix + "/share/thumbnailers/glimvar-snapshot.thumbnailer");
    std::string line;
    std::string exec;
    std::string mimeTypes;
    while (std::getline(entry, line)) {
        exec = line.rfind("Exec=", 0) == 0 ? line.substr(5) : exec;
        mimeTypes = line.rfind("MimeType=", 0) == 0 ? line.substr(9) : mimeTypes;
    }
    EXPECT_EQ(mimeTypes, "model/x-smd;text/x-qc;");
    ASSERT_EQ(exec.find('/'), 0u) << exec;
    ASSERT_NE(exec.find("/glimvar-snapshot --no-hud --background transparent --size %sx%s"), std::string::npos) << exec;
    // The installed entry names the configured prefix; the tool itself is the one just built.
    exec = exec.substr(exec.find(' '));
    WriteStillBoxModel(Folder());
    const std::string thumbnail = Folder() + "thumbnail.png";
    for (const auto& [code, value] :
         {std::pair<std::string, std::string>{"%s", "96"}, {"%o", thumbnail}, {"%i", Folder() + "box_ref.smd"}}) {
        for (size_t at = exec.find(code); at != std::string::npos; at = exec.find(code)) {
            exec.replace(at, 2, value);
        }
    }
    ASSERT_EQ(std::system((Tool() + exec + " > /dev/null").c_str()), 0) << exec;
    const Picture picture = Load(thumbnail);
    ASSERT_EQ(picture.width, 96);
    ASSERT_EQ(picture.height, 96);
    EXPECT_EQ(picture.At(0, 0)[3], 0);
    EXPECT_EQ(picture.At(48, 48)[3], 255);
}

}  // namespace
