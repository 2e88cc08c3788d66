// glimvar-datagen-preview: renders the default character from the viewer's start camera to
// PNG pictures, without a GPU, to judge the data by eye.
//   glimvar-datagen-preview --out DIR
// Writes bind.png (the bind pose, 800x600), attack.png, run.png and stun.png (eight key
// frames each, 400x300 per frame), attack_side.png and run_side.png (the same seen from the
// character's side) and sky.png (the six cube faces unfolded).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "animations.h"
#include "character.h"
#include "rasterizer.h"
#include "sky.h"
#include "textures.h"

namespace {

using namespace datagen;

bool WritePng(const std::filesystem::path& path, const Image& image)
{
    return stbi_write_png(path.string().c_str(), image.width, image.height, 3, image.rgb.data(), image.width * 3) != 0;
}

void Paste(Image& sheet, const Image& cell, int left, int top)
{
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            sheet.Set(left + x, top + y, cell.Get(x, y));
}

struct Scene {
    Skeleton skeleton = BuildSkeleton();
    Reference reference = BuildCharacter(skeleton, 1.0);
    std::vector<Animation> animations = BuildAnimations(skeleton);
    std::vector<Image> textures;
    Image ramp = PaintShadeRamp();
    std::array<Image, 6> sky = PaintSkyCube(256);
    // World matrices of the bind pose as a reader rebuilds them from the written bone lines.
    std::vector<Mat4> bindWorld = WorldMatrices(reference.nodes, BindKeys(reference.nodes));

    Scene()
    {
        for (int m = 0; m < kMaterialCount; ++m)
            textures.push_back(PaintMaterial(m));
    }

    // turn: an extra turn of the model about its up axis, to see it from the side.
    Image Render(const std::vector<Mat4>& poseWorld, int width, int height, double turn = 0.0) const
    {
        SceneCamera camera = StartCamera(width, height);
        camera.world = Multiply(RotationZ(turn), camera.world);
        Rasterizer rasterizer(width, height, textures, ramp, sky);
        rasterizer.Clear(camera);
        rasterizer.Draw(camera, PoseTriangles(reference, bindWorld, poseWorld));
        return rasterizer.Finish();
    }

    // Eight key frames spread over the animation, in a 4 x 2 sheet.
    Image Sheet(const Animation& animation, double turn = 0.0) const
    {
        const int cellWidth = 400, cellHeight = 300;
        Image sheet(cellWidth * 4, cellHeight * 2);
        size_t count = animation.frames.size();
        for (size_t cell = 0; cell < 8; ++cell) {
            size_t frame = cell * count / 8;
            Image image = Render(WorldMatrices(reference.nodes, animation.frames[frame]), cellWidth, cellHeight, turn);
            Paste(sheet, image, static_cast<int>(cell % 4) * cellWidth, static_cast<int>(cell / 4) * cellHeight);
        }
        return sheet;
    }

    // Faces laid out as a cross: +Y above -X, +Z, +X, -Z, with -Y below.
    Image SkyCross() const
    {
        const int size = sky[0].width;
        Image cross(size * 4, size * 3);
        const int places[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
        for (int face = 0; face < 6; ++face)
            Paste(cross, sky[face], places[face][0] * size, places[face][1] * size);
        return cross;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--out") != 0) {
        std::fprintf(stderr, "usage: glimvar-datagen-preview --out DIR\n");
        return 2;
    }
    std::filesystem::path out(argv[2]);
    std::error_code code;
    std::filesystem::create_directories(out, code);
    Scene scene;
    bool written = WritePng(out / "bind.png", scene.Render(scene.bindWorld, 800, 600)) &&
                   WritePng(out / "attack.png", scene.Sheet(scene.animations[0])) &&
                   WritePng(out / "run.png", scene.Sheet(scene.animations[1])) &&
                   WritePng(out / "stun.png", scene.Sheet(scene.animations[2])) &&
                   WritePng(out / "attack_side.png", scene.Sheet(scene.animations[0], kPi / 2.0)) &&
                   WritePng(out / "run_side.png", scene.Sheet(scene.animations[1], kPi / 2.0)) &&
                   WritePng(out / "sky.png", scene.SkyCross());
    if (!written) {
        std::fprintf(stderr, "glimvar-datagen-preview: cannot write pictures into %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}
