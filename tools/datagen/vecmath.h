// Small vector and matrix arithmetic for the generator, in the viewer's conventions:
// row vectors multiplied on the left, left-handed, radians; Multiply(a, b) applies a first.
#pragma once

#include <cmath>

namespace datagen {

constexpr double kPi = 3.14159265358979323846;

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalize(Vec3 a)
{
    double length = Length(a);
    // A zero vector comes back as zero instead of NaN.
    return length > 0.0 ? a * (1.0 / length) : Vec3{};
}
inline Vec3 Lerp(Vec3 a, Vec3 b, double t) { return a + (b - a) * t; }

// m[row][column]; the translation sits in row 3.
struct Mat4 {
    // Default construction gives the identity, and every builder below starts from it and sets
    // only the entries it needs.
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// out[r][c] sums a[r][k] * b[k][c]; with row vectors v * a * b, a acts first.
inline Mat4 Multiply(const Mat4& a, const Mat4& b)
{
    Mat4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    }
    return out;
}

inline Mat4 RotationX(double angle)
{
    Mat4 out;
    double c = std::cos(angle), s = std::sin(angle);
    // Row vector (0, 1, 0) maps to (0, c, s): a positive angle turns y toward z.
    out.m[1][1] = c;
    out.m[1][2] = s;
    out.m[2][1] = -s;
    out.m[2][2] = c;
    return out;
}

inline Mat4 RotationY(double angle)
{
    Mat4 out;
    double c = std::cos(angle), s = std::sin(angle);
    out.m[0][0] = c;
    out.m[0][2] = -s;
    out.m[2][0] = s;
    out.m[2][2] = c;
    return out;
}

inline Mat4 RotationZ(double angle)
{
    Mat4 out;
    double c = std::cos(angle), s = std::sin(angle);
    out.m[0][0] = c;
    out.m[0][1] = s;
    out.m[1][0] = -s;
    out.m[1][1] = c;
    return out;
}

inline Mat4 Translation(Vec3 t)
{
    Mat4 out;
    out.m[3][0] = t.x;
    out.m[3][1] = t.y;
    out.m[3][2] = t.z;
    return out;
}

// The rotation an SMD bone line describes: turned about x, then y, then z.
inline Mat4 RotationXYZ(Vec3 angles)
{
    // v * Rx * Ry * Rz: the x turn comes first.
    return Multiply(Multiply(RotationX(angles.x), RotationY(angles.y)), RotationZ(angles.z));
}

// Angles (x, y, z) with RotationXYZ(angles) equal to the rotation part of m.
inline Vec3 EulerXYZ(const Mat4& m)
{
    // For RotationXYZ, m[0][2] is -sin(y); m[1][2] and m[2][2] are sin(x)cos(y) and cos(x)cos(y),
    // and m[0][1] and m[0][0] are cos(y)sin(z) and cos(y)cos(z), which gives the atan2 pairs
    // below.
    double sy = -m.m[0][2];
    sy = sy > 1.0 ? 1.0 : (sy < -1.0 ? -1.0 : sy);
    double y = std::asin(sy);
    if (std::fabs(sy) < 0.999999) {
        return {std::atan2(m.m[1][2], m.m[2][2]), y, std::atan2(m.m[0][1], m.m[0][0])};
    }
    // Gimbal lock: put the whole turn about x.
    return {std::atan2(-m.m[2][1], m.m[1][1]), y, 0.0};
}

inline Vec3 GetTranslation(const Mat4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

inline Mat4 WithoutTranslation(Mat4 m)
{
    // Only row 3's first three entries are cleared; the rotation part and column 3 stay as they
    // were.
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0;
    return m;
}

// Inverse of a rotation followed by a translation.
inline Mat4 InverseRigid(const Mat4& m)
{
    Mat4 out;
    // The transpose inverts the 3x3 part only when it is a pure rotation with no scale; that is a
    // precondition here.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = m.m[c][r];
    Vec3 t = GetTranslation(m);
    for (int c = 0; c < 3; ++c)
        out.m[3][c] = -(t.x * out.m[0][c] + t.y * out.m[1][c] + t.z * out.m[2][c]);
    return out;
}

inline Vec3 TransformCoord(Vec3 v, const Mat4& m)
{
    double x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
    double y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
    double z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
    double w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
    // Divides by w so projection matrices give screen coordinates; for affine matrices w is 1.
    return {x / w, y / w, z / w};
}

inline Vec3 TransformNormal(Vec3 v, const Mat4& m)
{
    // Row 3 and column 3 are ignored, so translation has no effect; normals come out right only
    // when the 3x3 part is a rotation.
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// Rotation by angle about a unit axis, in the row-vector convention.
inline Mat4 RotationAxis(Vec3 axis, double angle)
{
    Vec3 a = Normalize(axis);
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    Mat4 out;
    // This is the transpose of the column-vector axis-angle matrix; the axis (1, 0, 0) reproduces
    // RotationX.
    out.m[0][0] = t * a.x * a.x + c;
    out.m[0][1] = t * a.x * a.y + s * a.z;
    out.m[0][2] = t * a.x * a.z - s * a.y;
    out.m[1][0] = t * a.x * a.y - s * a.z;
    out.m[1][1] = t * a.y * a.y + c;
    out.m[1][2] = t * a.y * a.z + s * a.x;
    out.m[2][0] = t * a.x * a.z + s * a.y;
    out.m[2][1] = t * a.y * a.z - s * a.x;
    out.m[2][2] = t * a.z * a.z + c;
    return out;
}

inline double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
inline double SmoothStep(double e0, double e1, double x)
{
    // e0 must differ from e1; x halfway between them gives 0.5, and x outside the edges clamps to
    // 0 or 1.
    double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace datagen
