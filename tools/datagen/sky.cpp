// Sky gradient with soft clouds above, far mountains, snowy hills with a few fir trees and a
// snowfield below; every feature is a function of direction, so the cube has no seams.
#include "sky.h"

#include <cmath>

#include "noise.h"

namespace datagen {

namespace {

// Palette shared by the sky, mountain, hill, snowfield and fir bands below.
const Color kHorizon = Rgb(222, 234, 246);
const Color kZenith = Rgb(70, 128, 208);
const Color kSnow = Rgb(246, 249, 255);
const Color kSnowShade = Rgb(196, 210, 236);
const Color kRock = Rgb(96, 112, 150);
const Color kFir = Rgb(34, 66, 60);

// Elevation (radians) of the far mountain ridge and the near hill ridge along an azimuth.
double MountainRidge(double cx, double cz)
{
    // The noise is sampled at the unit azimuth vector (cx, cz), so the ridge stays continuous
    // where atan2 wraps; a noise value of 0.35 or less gives 0.03 radians and 0.72 or more gives
    // 0.33.
    double n = Fbm3({cx * 2.2 + 5.0, cz * 2.2, 1.5}, 6, 101);
    return 0.03 + 0.3 * SmoothStep(0.35, 0.72, n);
}

double HillRidge(double cx, double cz)
{
    // Same idea with its own seed and offset, giving a lower ridge from -0.01 to 0.10 radians.
    return -0.01 + 0.11 * SmoothStep(0.25, 0.8, Fbm3({cx * 3.0, cz * 3.0 + 9.0, 4.0}, 4, 211));
}

Color SkyAbove(Vec3 d, double elevation)
{
    // The exponent 0.55 pulls the colour toward the zenith quickly above the horizon: at elevation
    // pi/4 the blend is 0.5^0.55, about 0.68.
    Color sky = Blend(kHorizon, kZenith, std::pow(Clamp01(elevation / (0.5 * kPi)), 0.55));
    Vec3 sun = Normalize({1.0, 0.9, -1.0});
    double toward = std::max(0.0, Dot(d, sun));
    // Two lobes around the sun: a broad glow (power 24) and a tight disc (power 900).
    sky = sky + Rgb(255, 240, 200) * (0.35 * std::pow(toward, 24.0) + 0.6 * std::pow(toward, 900.0));
    // Clouds on a plane above: projected coordinates stretch toward the horizon.
    double lift = std::max(d.y, 0.06);
    // Flooring lift at 0.06 caps the projection near and below the horizon at 15 times d.x and
    // d.z, instead of letting it run to infinity.
    Vec3 plane{d.x / lift * 0.9, 0.0, d.z / lift * 0.9};
    double density = Fbm3({plane.x, plane.z * 1.6, 0.5}, 5, 307);
    // Clouds are absent below elevation 0.06 and reach full strength above 0.35.
    double cloud = SmoothStep(0.48, 0.72, density) * SmoothStep(0.06, 0.35, elevation);
    Color cloudColor = Blend(Rgb(255, 255, 255), Rgb(196, 206, 224), SmoothStep(0.6, 0.9, density));
    return Blend(sky, cloudColor, 0.9 * cloud);
}

// Fir trees standing on the near ridge, in groves: three stacked cones each.
bool FirAt(double azimuth, double elevation)
{
    const double spacing = 0.03;
    // Each tree's centre lies 0.2 to 0.8 of a slot into its own slot, and its half-width is at
    // most 0.3 * 0.1 = 0.03, one spacing, so checking two slots on each side covers every tree
    // that can reach this azimuth.
    double slot = std::floor(azimuth / spacing);
    for (double k = slot - 2.0; k <= slot + 2.0; k += 1.0) {
        int64_t index = static_cast<int64_t>(k);
        // The grove density is noise on a circle of azimuths, so groves vary smoothly; the lattice
        // test on the next line then thins single slots.
        double grove = Fbm3({std::cos(k * spacing) * 2.0, std::sin(k * spacing) * 2.0, 8.0}, 2, 401);
        if (grove < 0.5 || LatticeValue(index, 0, 0, 419) < 0.3) continue;
        double center = (k + 0.2 + 0.6 * LatticeValue(index, 1, 0, 419)) * spacing;
        double height = 0.05 + 0.05 * LatticeValue(index, 2, 0, 419);
        // HillRidge takes (sin, cos) of the centre, matching SkyColor's azimuth = atan2(cx, cz),
        // and the tree's base sits 0.01 below that ridge.
        double base = HillRidge(std::sin(center), std::cos(center)) - 0.01;
        // rise is 0 at the base and 1 at the tip; anything outside that range is not this tree.
        double rise = (elevation - base) / height;
        if (rise < 0.0 || rise > 1.0) continue;
        if (rise < 0.08) {
            if (std::fabs(azimuth - center) < 0.04 * height) return true;  // trunk
            continue;
        }
        // The part above the trunk holds three cones; tier is the position within the current
        // cone, so the width narrows from each cone's base to 0.55 of that at its top, while the
        // whole tree tapers linearly to zero at the tip.
        double tier = std::fmod((rise - 0.08) / 0.92 * 3.0, 1.0);
        double halfWidth = 0.3 * height * (1.0 - (rise - 0.08) / 0.92) * (0.55 + 0.45 * (1.0 - tier));
        if (std::fabs(azimuth - center) < halfWidth) return true;
    }
    return false;
}

}  // namespace

Vec3 CubeFaceDirection(int face, double s, double t)
{
    switch (face) {
    // For each face the face's own axis is fixed at ±1 and s and t fill the other two axes; face 0
    // at s = t = 0 looks along +X.
    case 0: return Normalize({1.0, -t, -s});
    case 1: return Normalize({-1.0, -t, s});
    case 2: return Normalize({s, 1.0, t});
    case 3: return Normalize({s, -1.0, -t});
    case 4: return Normalize({s, -t, 1.0});
    default: return Normalize({-s, -t, -1.0});
    }
}

Color SkyColor(Vec3 d)
{
    d = Normalize(d);
    // The clamp keeps rounding just past ±1 out of asin.
    double elevation = std::asin(std::fmax(-1.0, std::fmin(1.0, d.y)));
    double flat = std::hypot(d.x, d.z);
    // Straight up or down has no azimuth, so +Z (azimuth 0) is used.
    double cx = flat > 0.0 ? d.x / flat : 0.0, cz = flat > 0.0 ? d.z / flat : 1.0;
    double azimuth = std::atan2(cx, cz);

    double hill = HillRidge(cx, cz);
    // Tests run from front to back: firs stand in front of mountains, which stand in front of the
    // sky, and all three lie only above the hill ridge.
    if (elevation > hill) {
        if (FirAt(azimuth, elevation)) {
            double snowy = SmoothStep(0.55, 0.75, Fbm3({d.x * 60.0, d.y * 90.0, d.z * 60.0}, 2, 503));
            return Blend(kFir, Rgb(230, 238, 250), 0.6 * snowy);
        }
        double mountain = MountainRidge(cx, cz);
        if (elevation < mountain) {
            // Snow caps fade in between 0.08 and 0.04 radians below the ridge line.
            double cap = SmoothStep(mountain - 0.08, mountain - 0.04, elevation);
            double streak = Fbm3({d.x * 14.0, d.y * 30.0, d.z * 14.0}, 3, 601);
            Color rock = Blend(kRock, kSnowShade, 0.5 * streak);
            Color face = Blend(rock, kSnow, std::max(cap, SmoothStep(0.58, 0.7, streak)));
            return Blend(face, kHorizon, 0.3);  // haze of distance
        }
        return SkyAbove(d, elevation);
    }
    // Snowy hills, shaded blue away from their crests, and the snowfield with its drifts.
    if (elevation > -0.02) {
        // crest rises to 1 over the 0.05 radians just below the hill ridge.
        double crest = SmoothStep(hill - 0.05, hill, elevation);
        double shade = Fbm3({cx * 9.0, elevation * 40.0, cz * 9.0}, 3, 733);
        Color hills = Blend(kSnowShade, kSnow, 0.35 + 0.65 * std::max(crest, SmoothStep(0.4, 0.7, shade)));
        return Blend(hills, kHorizon, 0.15);
    }
    // Projection onto a ground plane, as with the clouds; the floor of 0.02 caps the scale at 0.4
    // / 0.02 = 20.
    double below = std::max(-d.y, 0.02);
    Vec3 ground{d.x / below * 0.4, 0.0, d.z / below * 0.4};
    double drift = Fbm3({ground.x, ground.z, 2.0}, 5, 701);
    Color snow = Blend(kSnowShade, kSnow, SmoothStep(0.3, 0.65, drift));
    return Blend(snow, kSnow, SmoothStep(0.2, 0.8, -d.y));
}

std::array<Image, 6> PaintSkyCube(int size)
{
    std::array<Image, 6> faces;
    for (int face = 0; face < 6; ++face) {
        faces[face] = Image(size, size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Samples at pixel centres: with size 4, x = 0 gives s = -0.75.
                double s = 2.0 * (x + 0.5) / size - 1.0;
                double t = 2.0 * (y + 0.5) / size - 1.0;
                faces[face].Set(x, y, SkyColor(CubeFaceDirection(face, s, t)));
            }
        }
    }
    return faces;
}

}  // namespace datagen
