// BMP and DDS writers: little-endian headers built byte by byte.
#include "image_files.h"

#include <cmath>
#include <cstdio>

namespace datagen {

namespace {

uint8_t ToByte(double v)
{
    double scaled = std::round(v * 255.0);
    return static_cast<uint8_t>(scaled < 0.0 ? 0.0 : (scaled > 255.0 ? 255.0 : scaled));
}

// Little-endian, low byte first; only the low 16 bits of v are written.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Succeeds only when every byte was written and fclose also succeeded, since buffered data can
// still fail to reach the file on close.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    bool closed = std::fclose(file) == 0;
    return written == bytes.size() && closed;
}

}  // namespace

void Image::Set(int x, int y, Color c)
{
    // Rows are stored from the top, three bytes per pixel: x 2, y 1 in a 4-wide image starts at (4
    // + 2) * 3 = 18.
    size_t i = static_cast<size_t>((y * width + x) * 3);
    rgb[i] = ToByte(c.r);
    rgb[i + 1] = ToByte(c.g);
    rgb[i + 2] = ToByte(c.b);
}

Color Image::Get(int x, int y) const
{
    size_t i = static_cast<size_t>((y * width + x) * 3);
    // Returns the stored bytes, so a colour read back after Set is quantised to steps of 1/255.
    return Rgb(rgb[i], rgb[i + 1], rgb[i + 2]);
}

bool WriteBmp24(const std::string& path, const Image& image)
{
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, and (15 + 3) & ~3 =
    // 16.
    const uint32_t rowBytes = static_cast<uint32_t>((image.width * 3 + 3) & ~3);
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(image.height);
    std::vector<uint8_t> out;
    // File header.
    out.push_back('B');
    out.push_back('M');
    // Total file size: the 14-byte file header, the 40-byte info header and the padded rows.
    Put32(out, 14 + 40 + pixelBytes);
    Put32(out, 0);
    // Pixel data starts right after the two headers.
    Put32(out, 14 + 40);
    // Info header: bottom-up rows, no compression, 72 dpi.
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(image.width));
    // A positive height means bottom-up rows, so the loop below writes the image's last row first.
    Put32(out, static_cast<uint32_t>(image.height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, pixelBytes);
    // 2835 pixels per metre in both directions.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            size_t i = static_cast<size_t>((y * image.width + x) * 3);
            // BMP pixels are blue, green, red, the reverse of Image's byte order.
            out.push_back(image.rgb[i + 2]);
            out.push_back(image.rgb[i + 1]);
            out.push_back(image.rgb[i]);
        }
        // Fills from the row's pixel bytes up to rowBytes with zeros.
        for (uint32_t pad = static_cast<uint32_t>(image.width * 3); pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return WriteFile(path, out);
}

bool WriteDdsCube(const std::string& path, const std::array<Image, 6>& faces)
{
    // All faces are taken to have the first face's size.
    const uint32_t size = static_cast<uint32_t>(faces[0].width);
    const uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000;
    const uint32_t kAlphaPixels = 0x1, kRgb = 0x40;
    const uint32_t kComplex = 0x8, kTexture = 0x1000;
    const uint32_t kCubeMap = 0x200, kAllFaces = 0xFC00;
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    Put32(out, 124);
    Put32(out, kCaps | kHeight | kWidth | kPitch | kPixelFormat);
    Put32(out, size);      // height
    Put32(out, size);      // width
    Put32(out, size * 4);  // pitch
    Put32(out, 0);         // depth
    Put32(out, 0);         // mip levels: only the top one
    // Eleven reserved header words.
    for (int i = 0; i < 11; ++i)
        Put32(out, 0);
    // Pixel format: A8R8G8B8.
    Put32(out, 32);
    Put32(out, kRgb | kAlphaPixels);
    Put32(out, 0);
    Put32(out, 32);
    // With these masks red sits in bits 16-23, green 8-15, blue 0-7 and alpha 24-31, which as
    // little-endian bytes is blue, green, red, alpha, the order written below.
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
    Put32(out, kComplex | kTexture);
    // Cube map flag together with the flags for all six faces.
    Put32(out, kCubeMap | kAllFaces);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // Faces follow in array order, each in Image's top-down row order, with alpha 255.
    for (const Image& face : faces) {
        for (size_t i = 0; i < face.rgb.size(); i += 3) {
            out.push_back(face.rgb[i + 2]);
            out.push_back(face.rgb[i + 1]);
            out.push_back(face.rgb[i]);
            out.push_back(255);
        }
    }
    return WriteFile(path, out);
}

}  // namespace datagen
