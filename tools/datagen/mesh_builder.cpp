// Surface grids: rings of points from pole to pole, smooth normals averaged over the grid,
// triangles wound consistently (counter-clockwise seen from outside, in file order).
#include "mesh_builder.h"

#include <cmath>
#include <vector>

namespace datagen {

// s from 0 to 1 sweeps the angle 0 to pi, tracing a unit circle from height 1 to -1; s 0.5 gives
// radius 1 at height 0. AddSurface's scale stretches it into an ellipsoid.
ProfilePoint EllipsoidProfile(double s)
{
    double theta = s * kPi;
    return {std::sin(theta), std::cos(theta)};
}

// Splits s in proportion to path length along the profile (top quarter arc, straight side, bottom
// quarter arc), so rings are spaced by distance: length 2 and radii 1 give arcs of about 1.571, a
// total of 5.14, s1 about 0.306 and s2 about 0.694.
Profile CapsuleProfile(double length, double bottomRadius, double topRadius)
{
    double topArc = 0.5 * kPi * topRadius;
    double bottomArc = 0.5 * kPi * bottomRadius;
    double total = topArc + length + bottomArc;
    double s1 = topArc / total;
    double s2 = (topArc + length) / total;
    return [=](double s) -> ProfilePoint {
        if (s <= s1) {
            double theta = 0.5 * kPi * (s / s1);
            // Top cap: a quarter circle centred at height length, from the pole out to radius
            // topRadius.
            return {topRadius * std::sin(theta), length + topRadius * std::cos(theta)};
        }
        if (s <= s2) {
            double f = (s - s1) / (s2 - s1);
            // Side: the radius blends linearly from topRadius to bottomRadius as the height falls
            // from length to 0.
            return {Mix(topRadius, bottomRadius, f), length * (1.0 - f)};
        }
        // Bottom cap: theta runs from pi/2 to pi, so the radius shrinks to 0 and the height drops
        // to -bottomRadius.
        double theta = 0.5 * kPi * (1.0 + (s - s2) / (1.0 - s2));
        return {bottomRadius * std::sin(theta), bottomRadius * std::cos(theta)};
    };
}

ProfilePoint TeardropProfile(double s)
{
    // pow(s, 0.9) and the square root both give radius 0 at the ends (height 1 and 0); max keeps
    // the square root off negative arguments.
    double radius = std::pow(s, 0.9) * std::sqrt(std::max(0.0, 1.0 - s)) * 1.6;
    return {radius, 1.0 - s};
}

// Row-vector order: the local point is rotated first, then moved to origin.
Mat4 FrameAt(Vec3 origin, Vec3 orientation) { return Multiply(RotationXYZ(orientation), Translation(origin)); }

Mat4 FrameAlong(Vec3 a, Vec3 b, Vec3 front)
{
    Vec3 z = Normalize(b - a);
    Vec3 back = front * -1.0;
    // y is -front with its part along z removed, falling back to world +Z made perpendicular to z
    // when front is parallel to the axis; x = y cross z completes the frame, whose rows are the
    // axes and then the origin a.
    Vec3 y = back - z * Dot(back, z);
    if (Length(y) < 1e-6) y = Vec3{0, 0, 1} - z * z.z;
    y = Normalize(y);
    Vec3 x = Cross(y, z);
    Mat4 frame;
    Vec3 axes[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        frame.m[r][0] = axes[r].x;
        frame.m[r][1] = axes[r].y;
        frame.m[r][2] = axes[r].z;
    }
    frame.m[3][0] = a.x;
    frame.m[3][1] = a.y;
    frame.m[3][2] = a.z;
    return frame;
}

MeshBuilder::MeshBuilder(Reference& reference_, double detail_) : reference(reference_), detail(detail_) {}

void MeshBuilder::AddSurface(const Profile& profile, Vec3 scale, const Mat4& frame, int columns, int rows, int bone,
                             int material)
{
    // detail scales the grid, keeping at least 3 columns and 2 rows: 16 columns at detail 1.414
    // become lround(22.6) = 23.
    columns = std::max(3, static_cast<int>(std::lround(columns * detail)));
    rows = std::max(2, static_cast<int>(std::lround(rows * detail)));
    // One extra column per ring duplicates column 0 at the seam so texture u can reach 1 there.
    const int stride = columns + 1;
    std::vector<Vec3> points(static_cast<size_t>((rows + 1) * stride));
    auto at = [&](int ring, int column) -> size_t { return static_cast<size_t>(ring * stride + column); };

    for (int ring = 0; ring <= rows; ++ring) {
        ProfilePoint p = profile(static_cast<double>(ring) / rows);
        // Pole rings are forced to radius 0 so the surface closes even where the profile gives a
        // tiny value such as sin(pi).
        if (ring == 0 || ring == rows) p.radius = 0.0;
        for (int column = 0; column <= columns; ++column) {
            // column % columns gives the seam column exactly the angle of column 0, so the seam
            // points coincide.
            double phi = 2.0 * kPi * (column % columns) / columns;
            Vec3 local{p.radius * std::sin(phi) * scale.x, p.radius * std::cos(phi) * scale.y, p.height * scale.z};
            points[at(ring, column)] = TransformCoord(local, frame);
        }
    }

    // Smooth normals: each grid point sums the normals of the quads around it.
    std::vector<Vec3> normals(points.size());
    for (int ring = 0; ring < rows; ++ring) {
        for (int column = 0; column < columns; ++column) {
            // Cross product of the quad's diagonals: its length grows with the quad's area, so
            // larger quads weigh more; its sign is settled below.
            Vec3 n = Cross(points[at(ring + 1, column + 1)] - points[at(ring, column)],
                           points[at(ring, column + 1)] - points[at(ring + 1, column)]);
            int corners[4][2] = {{ring, column}, {ring, column + 1}, {ring + 1, column}, {ring + 1, column + 1}};
            for (auto& corner : corners) {
                // Seam corners add into column 0, so both sides of the seam share one normal.
                int c = corner[1] % columns;
                normals[at(corner[0], c)] = normals[at(corner[0], c)] + n;
            }
        }
    }
    // All points of a pole coincide, so each gets the sum over the whole ring.
    for (int pole : {0, rows}) {
        Vec3 sum;
        for (int column = 0; column < columns; ++column)
            sum = sum + normals[at(pole, column)];
        for (int column = 0; column < columns; ++column)
            normals[at(pole, column)] = sum;
    }
    Vec3 centroid;
    for (const Vec3& p : points)
        centroid = centroid + p;
    centroid = centroid * (1.0 / static_cast<double>(points.size()));
    double outward = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
        outward += Dot(normals[i], points[i] - centroid);
    // When the normals point on average toward the centroid, as under a mirroring scale or frame,
    // every normal is flipped.
    double sign = outward < 0.0 ? -1.0 : 1.0;
    for (int ring = 0; ring <= rows; ++ring) {
        // The seam column copies column 0 before normalising, so both stay equal.
        normals[at(ring, columns)] = normals[at(ring, 0)];
        for (int column = 0; column <= columns; ++column) {
            normals[at(ring, column)] = Normalize(normals[at(ring, column)] * sign);
        }
    }

    auto vertex = [&](int ring, int column, double poleU) {
        Vertex v;
        v.position = points[at(ring, column)];
        v.normal = normals[at(ring, column)];
        // A pole vertex has no single u, so each pole triangle takes the middle of its column.
        v.u = (ring == 0 || ring == rows) ? poleU : static_cast<double>(column) / columns;
        v.t = static_cast<double>(ring) / rows;
        return v;
    };
    auto emit = [&](Vertex a, Vertex b, Vertex c) {
        // Counter-clockwise seen from outside: (b - a) x (c - a) points inward.
        Vec3 facing = Cross(b.position - a.position, c.position - a.position);
        // When the face normal agrees with the outward vertex normals, b and c swap to give the
        // winding the comment states.
        if (Dot(facing, a.normal + b.normal + c.normal) > 0.0) std::swap(b, c);
        Triangle triangle;
        triangle.material = material;
        triangle.bones[0] = triangle.bones[1] = triangle.bones[2] = bone;
        triangle.vertices[0] = a;
        triangle.vertices[1] = b;
        triangle.vertices[2] = c;
        reference.triangles.push_back(triangle);
    };
    for (int ring = 0; ring < rows; ++ring) {
        for (int column = 0; column < columns; ++column) {
            double poleU = (column + 0.5) / columns;
            Vertex v00 = vertex(ring, column, poleU), v01 = vertex(ring, column + 1, poleU);
            Vertex v10 = vertex(ring + 1, column, poleU), v11 = vertex(ring + 1, column + 1, poleU);
            // At the poles two corners of the quad coincide, so only one triangle is emitted: the
            // top ring drops v01, the bottom ring drops v11.
            if (ring == 0) {
                emit(v00, v10, v11);
            } else if (ring == rows - 1) {
                emit(v00, v10, v01);
            } else {
                emit(v00, v10, v11);
                emit(v00, v11, v01);
            }
        }
    }
}

void MeshBuilder::AddEllipsoid(Vec3 center, Vec3 radii, Vec3 orientation, int columns, int rows, int bone, int material)
{
    AddSurface(EllipsoidProfile, radii, FrameAt(center, orientation), columns, rows, bone, material);
}

void MeshBuilder::AddCapsule(Vec3 a, Vec3 b, double radiusA, double radiusB, int columns, int rows, int bone,
                             int material)
{
    // radiusA lies at height 0, at a, and radiusB at b; the front is model -Y, where u is 0.5.
    AddSurface(CapsuleProfile(Length(b - a), radiusA, radiusB), {1, 1, 1}, FrameAlong(a, b, {0, -1, 0}), columns, rows,
               bone, material);
}

}  // namespace datagen
