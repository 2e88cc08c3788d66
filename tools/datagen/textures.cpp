// Skin, belly, eye, muzzle and detail textures, and the shade ramp.
#include "textures.h"

#include <cmath>

#include "noise.h"

namespace datagen {

namespace {

constexpr int kTextureSize = 256;

const Color kRed = Rgb(214, 40, 40);
const Color kDeepRed = Rgb(168, 24, 34);
const Color kCream = Rgb(255, 226, 176);
const Color kDark = Rgb(62, 16, 24);

// Red skin with a soft mottle and a few darker freckles.
Color SkinAt(double u, double t)
{
    double mottle = WrappedFbm(u, t, 10.0, 4, 11);
    double freckles = SmoothStep(0.64, 0.70, WrappedFbm(u, t, 22.0, 3, 23));
    Color base = Blend(kRed, kDeepRed, 0.35 * SmoothStep(0.3, 0.8, mottle));
    return Blend(base, kDeepRed, 0.7 * freckles);
}

// The lighter belly: an oval on the front of the body with soft scale bands.
Color BodyAt(double u, double t)
{
    double du = (u - 0.5) / 0.15;
    double dt = (t - 0.58) / 0.30;
    double inside = 1.0 - SmoothStep(0.92, 1.0, std::sqrt(du * du + dt * dt));
    double band = 0.5 + 0.5 * std::cos((t - 0.58) * 2.0 * kPi * 7.0);
    Color belly = Blend(kCream, Rgb(242, 200, 150), 0.45 * SmoothStep(0.75, 1.0, band));
    return Blend(SkinAt(u, t), belly, inside);
}

// A big cartoon eye looking straight out of the front: golden iris, round pupil, two glints.
Color EyeAt(double u, double t)
{
    // Arc lengths on the eye (half-widths 7.5 around, 10 high), so the iris comes out round.
    double x = (u - 0.5) * 2.0 * kPi * 7.5;
    double y = (t - 0.5) * kPi * 10.0;
    double d = std::sqrt(x * x + y * y);
    Color c = Rgb(252, 252, 248);
    if (d < 5.2) c = Blend(Rgb(255, 196, 40), Rgb(214, 120, 20), SmoothStep(1.5, 5.2, d));
    if (d > 4.8 && d < 5.4) c = Rgb(90, 40, 20);
    if (d < 3.0) c = Rgb(18, 12, 16);
    double glint = std::hypot(x + 1.3, y + 1.4);
    if (glint < 1.0) c = Rgb(255, 255, 255);
    double small = std::hypot(x - 1.4, y - 1.2);
    if (small < 0.45) c = Rgb(255, 255, 255);
    return c;
}

// Cream muzzle with a wide grin and one little fang.
Color MuzzleAt(double u, double t)
{
    double du = u - 0.5;
    Color c = Blend(kCream, Rgb(250, 205, 160), SmoothStep(0.5, 0.9, t));
    double mouthT = 0.63 - 4.0 * du * du;
    if (std::fabs(du) < 0.14 && std::fabs(t - mouthT) < 0.016) c = kDark;
    // Upturned corners.
    for (double side : {-1.0, 1.0}) {
        double cu = 0.5 + side * 0.14, ct = 0.63 - 4.0 * 0.14 * 0.14;
        if (std::hypot((u - cu) * 2.0, t - ct) < 0.022) c = kDark;
    }
    double fangU = 0.535;
    if (t > mouthT + 0.01 && t < mouthT + 0.07) {
        double width = 0.018 * (1.0 - (t - mouthT - 0.01) / 0.06);
        if (std::fabs(u - fangU) < width) c = Rgb(255, 255, 255);
    }
    return c;
}

Color CreamAt(double u, double t)
{
    return Blend(kCream, Rgb(236, 196, 150), 0.5 * WrappedFbm(u, t, 8.0, 3, 37) + 0.3 * t);
}

Color DarkAt(double u, double t) { return Blend(kDark, Rgb(40, 10, 16), WrappedFbm(u, t, 8.0, 2, 41)); }

}  // namespace

const char* MaterialFileName(int material)
{
    static const char* const kNames[kMaterialCount] = {"Red_Skin.bmp",   "Red_Body.bmp",  "Red_Eye.bmp",
                                                       "Red_Muzzle.bmp", "Red_Cream.bmp", "Red_Dark.bmp"};
    return kNames[material];
}

Image PaintMaterial(int material)
{
    Image image(kTextureSize, kTextureSize);
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            double u = (x + 0.5) / kTextureSize, t = (y + 0.5) / kTextureSize;
            Color c;
            switch (material) {
            case kMaterialSkin: c = SkinAt(u, t); break;
            case kMaterialBody: c = BodyAt(u, t); break;
            case kMaterialEye: c = EyeAt(u, t); break;
            case kMaterialMuzzle: c = MuzzleAt(u, t); break;
            case kMaterialCream: c = CreamAt(u, t); break;
            default: c = DarkAt(u, t); break;
            }
            image.Set(x, y, c);
        }
    }
    return image;
}

Image PaintShadeRamp()
{
    Image image(64, 4);
    for (int x = 0; x < 64; ++x) {
        Color c = x < 20 ? Rgb(120, 108, 140)
                         : (x < 40 ? Rgb(186, 178, 192) : (x < 58 ? Rgb(240, 238, 236) : Rgb(255, 255, 255)));
        for (int y = 0; y < 4; ++y)
            image.Set(x, y, c);
    }
    return image;
}

}  // namespace datagen
