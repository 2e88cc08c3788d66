// The file layout of the data tree.
#include "data_tree.h"

#include <filesystem>
#include <system_error>

#include "animations.h"
#include "character.h"
#include "image_files.h"
#include "sky.h"
#include "smd_writer.h"
#include "textures.h"

namespace datagen {

namespace {

// Edge length in pixels of each of the six square faces written into Snow.dds.
constexpr int kSkySize = 512;

}  // namespace

bool WriteDataTree(const std::string& directory, double detail, DataTreeSummary& summary, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path root(directory);
    const fs::path modelDir = root / "Model" / "SMD" / "Tobble_Red";
    const fs::path textureDir = root / "Textures";
    std::error_code code;
    fs::create_directories(modelDir, code);
    // Runs only when the first call succeeded, so code keeps the first failure; create_directories
    // also makes missing parents and succeeds when the directories already exist.
    if (!code) fs::create_directories(textureDir, code);
    if (code) {
        error = "cannot create directories under " + directory + ": " + code.message();
        return false;
    }
    // Records which file failed and returns false, so each write below can stop the run with
    // return failed(path); files written before the failure stay on disk.
    auto failed = [&](const fs::path& path) {
        error = "cannot write " + path.string();
        return false;
    };

    Skeleton skeleton = BuildSkeleton();
    Reference reference = BuildCharacter(skeleton, detail);
    if (!WriteReferenceSmd((modelDir / "Ref_Red.smd").string(), reference)) return failed(modelDir / "Ref_Red.smd");
    for (const Animation& animation : BuildAnimations(skeleton)) {
        fs::path path = modelDir / animation.fileName;
        // Each animation gets reference.nodes, so its bone lines follow the same node list as the
        // reference file.
        if (!WriteAnimationSmd(path.string(), reference.nodes, animation)) return failed(path);
    }
    for (int material = 0; material < kMaterialCount; ++material) {
        fs::path path = modelDir / MaterialFileName(material);
        if (!WriteBmp24(path.string(), PaintMaterial(material))) return failed(path);
    }
    if (!WriteDdsCube((textureDir / "Snow.dds").string(), PaintSkyCube(kSkySize)))
        return failed(textureDir / "Snow.dds");
    if (!WriteBmp24((textureDir / "64shade.bmp").string(), PaintShadeRamp())) return failed(textureDir / "64shade.bmp");

    // The summary is filled only after every file was written; on failure it is left as it was.
    summary.nodeCount = static_cast<int>(reference.nodes.size());
    summary.triangleCount = static_cast<int>(reference.triangles.size());
    return true;
}

}  // namespace datagen
