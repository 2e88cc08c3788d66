// A small software renderer for previews: z-buffered triangles with perspective-correct
// texture coordinates, Lambert lighting through a toon ramp, a cube-map background and dark
// outlines where the depth jumps, seen from the viewer's start camera.
#pragma once

#include <array>
#include <vector>

#include "image_files.h"
#include "model.h"

namespace datagen {

// Transforms of the viewer's start-up scene: the model's world matrix, the camera's view and
// its perspective projection for a width x height picture.
struct SceneCamera {
    Mat4 world;
    Mat4 view;
    Mat4 projection;
    Vec3 lightPosition;
};
SceneCamera StartCamera(int width, int height);

class Rasterizer {
public:
    Rasterizer(int width, int height, const std::vector<Image>& textures, const Image& ramp,
               const std::array<Image, 6>& sky);

    // Clears to the sky seen through the camera.
    void Clear(const SceneCamera& camera);
    // Draws triangles whose vertices are in model space.
    void Draw(const SceneCamera& camera, const std::vector<Triangle>& triangles);
    // Darkens the model's silhouette and creases into outlines and returns the picture.
    Image Finish() const;

private:
    Color SampleSky(Vec3 direction) const;

    int width;
    int height;
    const std::vector<Image>& textures;
    const Image& ramp;
    const std::array<Image, 6>& sky;
    Image picture;
    std::vector<double> depth;  // view-space distance; 0 where nothing was drawn
};

// Positions and normals of a reference's triangles carried from the bind pose into a pose
// given by each node's world matrix: bone space first, then the pose.
std::vector<Triangle> PoseTriangles(const Reference& reference, const std::vector<Mat4>& bindWorld,
                                    const std::vector<Mat4>& poseWorld);

}  // namespace datagen
