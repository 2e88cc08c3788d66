// Hash-based value noise: a pure function of its coordinates, so pictures made from it are
// the same on every run and seamless where the coordinates wrap.
#pragma once

#include <cmath>
#include <cstdint>

#include "vecmath.h"

namespace datagen {

inline double LatticeValue(int64_t x, int64_t y, int64_t z, uint32_t seed)
{
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B185EBCA87ull ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                 static_cast<uint64_t>(z) * 0x165667B19E3779F9ull ^ (static_cast<uint64_t>(seed) << 32);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

inline double Fade(double t) { return t * t * (3.0 - 2.0 * t); }

// Smooth noise in [0, 1) over 3D space.
inline double ValueNoise3(Vec3 p, uint32_t seed)
{
    double fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy), iz = static_cast<int64_t>(fz);
    double tx = Fade(p.x - fx), ty = Fade(p.y - fy), tz = Fade(p.z - fz);
    double result = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        int dx = corner & 1, dy = (corner >> 1) & 1, dz = (corner >> 2) & 1;
        double weight = (dx ? tx : 1.0 - tx) * (dy ? ty : 1.0 - ty) * (dz ? tz : 1.0 - tz);
        result += weight * LatticeValue(ix + dx, iy + dy, iz + dz, seed);
    }
    return result;
}

// Sum of octaves, normalised to [0, 1).
inline double Fbm3(Vec3 p, int octaves, uint32_t seed)
{
    double sum = 0.0, amplitude = 1.0, total = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * ValueNoise3(p, seed + static_cast<uint32_t>(i));
        total += amplitude;
        amplitude *= 0.5;
        p = p * 2.03;
    }
    return sum / total;
}

// Noise over a texture that wraps left to right: u in [0, 1) maps onto a circle.
inline double WrappedFbm(double u, double t, double scale, int octaves, uint32_t seed)
{
    double angle = 2.0 * kPi * u;
    double radius = scale / (2.0 * kPi);
    return Fbm3({radius * std::cos(angle), radius * std::sin(angle), t * scale * 0.5}, octaves, seed);
}

}  // namespace datagen
