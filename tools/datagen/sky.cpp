// Sky gradient with soft clouds above, far mountains, snowy hills with a few fir trees and a
// snowfield below; every feature is a function of direction, so the cube has no seams.
#include "sky.h"

#include <cmath>

#include "noise.h"

namespace datagen {

namespace {

const Color kHorizon = Rgb(222, 234, 246);
const Color kZenith = Rgb(70, 128, 208);
const Color kSnow = Rgb(246, 249, 255);
const Color kSnowShade = Rgb(196, 210, 236);
const Color kRock = Rgb(118, 134, 166);
const Color kFir = Rgb(34, 66, 60);

// Elevation (radians) of the far mountain ridge and the near hill ridge along an azimuth.
double MountainRidge(double cx, double cz) {
    double n = Fbm3({cx * 2.2 + 5.0, cz * 2.2, 1.5}, 5, 101);
    return 0.015 + 0.16 * SmoothStep(0.35, 0.8, n);
}

double HillRidge(double cx, double cz) {
    return -0.01 + 0.07 * Fbm3({cx * 3.5, cz * 3.5 + 9.0, 4.0}, 4, 211);
}

Color SkyAbove(Vec3 d, double elevation) {
    Color sky = Blend(kHorizon, kZenith, std::pow(Clamp01(elevation / (0.5 * kPi)), 0.55));
    Vec3 sun = Normalize({1.0, 0.9, -1.0});
    double toward = std::max(0.0, Dot(d, sun));
    sky = sky + Rgb(255, 240, 200) * (0.35 * std::pow(toward, 24.0) + 0.6 * std::pow(toward, 900.0));
    // Clouds on a plane above: projected coordinates stretch toward the horizon.
    double lift = std::max(d.y, 0.06);
    Vec3 plane{d.x / lift * 0.9, 0.0, d.z / lift * 0.9};
    double density = Fbm3({plane.x, plane.z * 1.6, 0.5}, 5, 307);
    double cloud = SmoothStep(0.48, 0.72, density) * SmoothStep(0.02, 0.2, elevation);
    Color cloudColor = Blend(Rgb(255, 255, 255), Rgb(196, 206, 224), SmoothStep(0.6, 0.9, density));
    return Blend(sky, cloudColor, 0.9 * cloud);
}

// Fir trees standing on the near ridge, in groves.
bool FirAt(double azimuth, double elevation) {
    const double spacing = 0.018;
    double slot = std::floor(azimuth / spacing);
    for (double k = slot - 1.0; k <= slot + 1.0; k += 1.0) {
        int64_t index = static_cast<int64_t>(k);
        double grove = Fbm3({std::cos(k * spacing) * 3.0, std::sin(k * spacing) * 3.0, 8.0}, 2, 401);
        if (grove < 0.52 || LatticeValue(index, 0, 0, 419) < 0.35) continue;
        double center = (k + 0.2 + 0.6 * LatticeValue(index, 1, 0, 419)) * spacing;
        double height = 0.025 + 0.035 * LatticeValue(index, 2, 0, 419);
        double ca = std::sin(center), cb = std::cos(center);
        double base = HillRidge(ca, cb) - 0.004;
        double rise = (elevation - base) / height;
        if (rise < 0.0 || rise > 1.0) continue;
        double halfWidth = 0.32 * height * (1.0 - rise);
        if (std::fabs(azimuth - center) < halfWidth) return true;
    }
    return false;
}

}  // namespace

Vec3 CubeFaceDirection(int face, double s, double t) {
    switch (face) {
    case 0: return Normalize({1.0, -t, -s});
    case 1: return Normalize({-1.0, -t, s});
    case 2: return Normalize({s, 1.0, t});
    case 3: return Normalize({s, -1.0, -t});
    case 4: return Normalize({s, -t, 1.0});
    default: return Normalize({-s, -t, -1.0});
    }
}

Color SkyColor(Vec3 d) {
    d = Normalize(d);
    double elevation = std::asin(std::fmax(-1.0, std::fmin(1.0, d.y)));
    double flat = std::hypot(d.x, d.z);
    double cx = flat > 0.0 ? d.x / flat : 0.0, cz = flat > 0.0 ? d.z / flat : 1.0;
    double azimuth = std::atan2(cx, cz);

    double hill = HillRidge(cx, cz);
    if (elevation > hill) {
        if (FirAt(azimuth, elevation)) {
            double snowy = SmoothStep(0.55, 0.75, Fbm3({d.x * 60.0, d.y * 90.0, d.z * 60.0}, 2, 503));
            return Blend(kFir, Rgb(230, 238, 250), 0.6 * snowy);
        }
        double mountain = MountainRidge(cx, cz);
        if (elevation < mountain) {
            double cap = SmoothStep(mountain - 0.06, mountain - 0.03, elevation);
            double streak = Fbm3({d.x * 14.0, d.y * 30.0, d.z * 14.0}, 3, 601);
            Color rock = Blend(kRock, kSnowShade, 0.5 * streak);
            Color face = Blend(rock, kSnow, std::max(cap, SmoothStep(0.55, 0.7, streak)));
            return Blend(face, kHorizon, 0.45);  // haze of distance
        }
        return SkyAbove(d, elevation);
    }
    // Snowy hills and the snowfield, shaded by drifts, lighter toward the viewer.
    double below = std::max(-d.y, 0.02);
    Vec3 ground{d.x / below * 0.4, 0.0, d.z / below * 0.4};
    double drift = Fbm3({ground.x, ground.z, 2.0}, 5, 701);
    double nearRidge = SmoothStep(hill - 0.02, hill, elevation);
    Color snow = Blend(kSnowShade, kSnow, SmoothStep(0.3, 0.7, drift));
    snow = Blend(snow, kSnow, SmoothStep(0.1, 0.6, -d.y));
    return Blend(snow, Blend(kSnowShade, kHorizon, 0.4), 0.6 * nearRidge);
}

std::array<Image, 6> PaintSkyCube(int size) {
    std::array<Image, 6> faces;
    for (int face = 0; face < 6; ++face) {
        faces[face] = Image(size, size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                double s = 2.0 * (x + 0.5) / size - 1.0;
                double t = 2.0 * (y + 0.5) / size - 1.0;
                faces[face].Set(x, y, SkyColor(CubeFaceDirection(face, s, t)));
            }
        }
    }
    return faces;
}

}  // namespace datagen
