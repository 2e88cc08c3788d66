// Scan conversion by edge functions over each triangle's bounding box.
#include "rasterizer.h"

#include <algorithm>
#include <cmath>

namespace datagen {

// Matrices use row vectors, so a point is multiplied by world, then view, then projection.
SceneCamera StartCamera(int width, int height)
{
    SceneCamera camera;
    // Model transform: rotation (-pi/2, pi, 0) as roll, then pitch, then yaw; moved by (0, 0, 100).
    camera.world =
        Multiply(Multiply(Multiply(RotationZ(0.0), RotationX(-kPi / 2.0)), RotationY(kPi)), Translation({0, 0, 100}));
    // The view only translates: the model moves 100 down and 200 forward along +Z, the direction
    // the camera looks.
    camera.view = Translation({0, -100, 200});
    // yScale is the cotangent of half the pi/4 field of view, about 2.414; xScale divides it by
    // the aspect, about 1.811 at 800x600.
    double yScale = 1.0 / std::tan(kPi / 8.0);
    double xScale = yScale / (static_cast<double>(width) / height);
    double zn = 1.0, zf = 5000.0;
    Mat4 p;
    p.m[0][0] = xScale;
    p.m[1][1] = yScale;
    p.m[2][2] = zf / (zf - zn);
    // m[2][3] = 1 copies view z into w, and z maps zn to 0 and zf to 1; Draw uses w as depth.
    p.m[2][3] = 1.0;
    p.m[3][2] = -zn * zf / (zf - zn);
    p.m[3][3] = 0.0;
    camera.projection = p;
    camera.lightPosition = {500, 500, -500};
    return camera;
}

Rasterizer::Rasterizer(int width_, int height_, const std::vector<Image>& textures_, const Image& ramp_,
                       const std::array<Image, 6>& sky_)
    : width(width_),
      height(height_),
      textures(textures_),
      ramp(ramp_),
      sky(sky_),
      picture(width_, height_),
      depth(static_cast<size_t>(width_ * height_), 0.0)
{
}

// d need not be unit length: dividing by the major component puts s and t in [-1, 1]. For d (0.2,
// 0.1, 1), +Z wins, face 4, s 0.2, t -0.1, giving 0.6 of the width and 0.45 of the height.
Color Rasterizer::SampleSky(Vec3 d) const
{
    // Direct3D cube lookup: the major axis picks the face, the other two give s and t.
    double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    int face;
    double s, t, major;
    if (ax >= ay && ax >= az) {
        face = d.x > 0 ? 0 : 1;
        major = ax;
        s = d.x > 0 ? -d.z : d.z;
        t = -d.y;
    } else if (ay >= az) {
        face = d.y > 0 ? 2 : 3;
        major = ay;
        s = d.x;
        t = d.y > 0 ? d.z : -d.z;
    } else {
        face = d.z > 0 ? 4 : 5;
        major = az;
        s = d.z > 0 ? d.x : -d.x;
        t = -d.y;
    }
    const Image& image = sky[static_cast<size_t>(face)];
    // Clamping keeps s/major = 1 on the last column.
    int x = std::clamp(static_cast<int>((s / major * 0.5 + 0.5) * image.width), 0, image.width - 1);
    int y = std::clamp(static_cast<int>((t / major * 0.5 + 0.5) * image.height), 0, image.height - 1);
    return image.Get(x, y);
}

void Rasterizer::Clear(const SceneCamera& camera)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Undoes the projection's x and y scale to get the view-space ray through the pixel
            // centre at z 1; the sky ignores the model transform and, since the view only
            // translates, needs no camera rotation.
            double vx = (2.0 * (x + 0.5) / width - 1.0) / camera.projection.m[0][0];
            double vy = (1.0 - 2.0 * (y + 0.5) / height) / camera.projection.m[1][1];
            picture.Set(x, y, SampleSky({vx, vy, 1.0}));
        }
    }
    // Depth 0 marks a pixel no triangle has covered yet.
    std::fill(depth.begin(), depth.end(), 0.0);
}

void Rasterizer::Draw(const SceneCamera& camera, const std::vector<Triangle>& triangles)
{
    // View then projection, in row-vector order.
    Mat4 viewProjection = Multiply(camera.view, camera.projection);
    for (const Triangle& triangle : triangles) {
        double sx[3], sy[3], invW[3];
        Vec3 worldPos[3], worldNormal[3];
        bool visible = true;
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = triangle.vertices[k];
            worldPos[k] = TransformCoord(v.position, camera.world);
            worldNormal[k] = TransformNormal(v.normal, camera.world);
            Vec3 p = worldPos[k];
            const Mat4& m = viewProjection;
            double cx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
            double cy = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
            // Only x, y and w are needed; clip z is never used since the depth test uses w.
            double cw = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
            // Any vertex nearer than the near plane or behind the camera drops the whole triangle;
            // there is no clipping.
            if (cw < 1.0) visible = false;
            invW[k] = 1.0 / cw;
            sx[k] = (cx * invW[k] * 0.5 + 0.5) * width;
            // y is flipped so clip +y lands on the top rows.
            sy[k] = (0.5 - cy * invW[k] * 0.5) * height;
        }
        if (!visible) continue;
        // Signed doubled area; the barycentrics divide by it, so triangles of either winding draw
        // alike with no culling, and degenerate ones are skipped.
        double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-12) continue;
        // Bounding box of the three screen points, clamped to the picture.
        int x0 = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        int y0 = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        const Image& texture = textures[static_cast<size_t>(triangle.material)];
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                double px = x + 0.5, py = y + 0.5;
                double b0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                double b1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                double b2 = 1.0 - b0 - b1;
                // Edge functions over the signed area: the pixel centre is inside when all three
                // weights are non-negative.
                if (b0 < 0.0 || b1 < 0.0 || b2 < 0.0) continue;
                // Perspective-correct weights.
                double w0 = b0 * invW[0], w1 = b1 * invW[1], w2 = b2 * invW[2];
                double sum = w0 + w1 + w2;
                w0 /= sum;
                w1 /= sum;
                w2 /= sum;
                // Screen weights divided by w and renormalised give perspective-correct weights;
                // 1/sum is the interpolated view depth.
                double distance = 1.0 / sum;
                size_t index = static_cast<size_t>(y * width + x);
                // The nearer fragment wins; on a tie the earlier triangle stays.
                if (depth[index] != 0.0 && depth[index] <= distance) continue;
                depth[index] = distance;
                const Vertex* v = triangle.vertices;
                double u = v[0].u * w0 + v[1].u * w1 + v[2].u * w2;
                double t = v[0].t * w0 + v[1].t * w1 + v[2].t * w2;
                Vec3 normal = Normalize(worldNormal[0] * w0 + worldNormal[1] * w1 + worldNormal[2] * w2);
                Vec3 position = worldPos[0] * w0 + worldPos[1] * w1 + worldPos[2] * w2;
                Vec3 toLight = Normalize(camera.lightPosition - position);
                double lambert = Dot(normal, toLight);
                // Lambert in -1 to 1 maps to a ramp column from 0 to the right end, read from row
                // 0 only; a face turned fully away gets column 0.
                int rampX = std::clamp(static_cast<int>((lambert * 0.5 + 0.5) * ramp.width), 0, ramp.width - 1);
                // u wraps around, negative values included; t is clamped instead.
                int tx = static_cast<int>(std::floor(u * texture.width)) % texture.width;
                if (tx < 0) tx += texture.width;
                int ty = std::clamp(static_cast<int>(t * texture.height), 0, texture.height - 1);
                Color base = texture.Get(tx, ty);
                Color shade = ramp.Get(rampX, 0);
                // Texture colour tinted channel by channel by the ramp colour.
                picture.Set(x, y, {base.r * shade.r, base.g * shade.g, base.b * shade.b});
            }
        }
    }
}

// Outlines a copy: a covered pixel whose 3x3 neighbourhood holds an empty pixel or one more than
// 4% plus 1.5 farther gets ink, so at depth 100 the limit is 105.5; only the nearer side of a
// depth jump is inked.
Image Rasterizer::Finish() const
{
    Image out = picture;
    const Color ink = Rgb(40, 14, 20);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double d = depth[static_cast<size_t>(y * width + x)];
            if (d == 0.0) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy) {
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    double n = depth[static_cast<size_t>(ny * width + nx)];
                    edge = n == 0.0 || n > d * 1.04 + 1.5;
                }
            }
            if (edge) out.Set(x, y, ink);
        }
    }
    return out;
}

// Each bone's skin matrix takes a bind-pose model-space point into the bone's space through the
// rigid inverse, then out through the posed bone; each vertex uses its own bone index, and the
// reference's triangles stay in bind pose.
std::vector<Triangle> PoseTriangles(const Reference& reference, const std::vector<Mat4>& bindWorld,
                                    const std::vector<Mat4>& poseWorld)
{
    std::vector<Mat4> skin(bindWorld.size());
    for (size_t i = 0; i < bindWorld.size(); ++i)
        skin[i] = Multiply(InverseRigid(bindWorld[i]), poseWorld[i]);
    std::vector<Triangle> posed = reference.triangles;
    for (Triangle& triangle : posed) {
        for (int k = 0; k < 3; ++k) {
            const Mat4& m = skin[static_cast<size_t>(triangle.bones[k])];
            triangle.vertices[k].position = TransformCoord(triangle.vertices[k].position, m);
            triangle.vertices[k].normal = TransformNormal(triangle.vertices[k].normal, m);
        }
    }
    return posed;
}

}  // namespace datagen
