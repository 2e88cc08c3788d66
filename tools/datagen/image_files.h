// Images in memory and the two file formats the viewer reads them from: 24-bit BMP and
// uncompressed 32-bit DDS cube maps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct Color {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

inline Color operator+(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Color operator*(Color a, double s) { return {a.r * s, a.g * s, a.b * s}; }
inline Color Blend(Color a, Color b, double t) { return a * (1.0 - t) + b * t; }
// 0-255 components.
inline Color Rgb(double r, double g, double b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// Rows from the top; 8-bit red, green, blue per pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    Image() = default;
    Image(int width_, int height_) : width(width_), height(height_), rgb(static_cast<size_t>(width_ * height_ * 3)) {}
    void Set(int x, int y, Color c);
    Color Get(int x, int y) const;
};

// Both return false when the file cannot be written completely.
bool WriteBmp24(const std::string& path, const Image& image);
// Faces in the order +X, -X, +Y, -Y, +Z, -Z, all square and of one size; one mip level.
bool WriteDdsCube(const std::string& path, const std::array<Image, 6>& faces);

}  // namespace datagen
