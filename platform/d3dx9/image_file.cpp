// Image decoding (JPEG through libjpeg-turbo, BMP, TGA and PNG through stb_image, compiled
// here and private to this file), conversion of uncompressed DDS pixels, and the box filter
// of the mip chain.
#include "platform/d3dx9/image_file.h"

#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

// Only the formats the loaders offer, from memory only, refusing oversized images before
// any allocation.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS kImageMaxEdge
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

uint32_t ReadLe16(std::span<const uint8_t> file, size_t at) { return file[at] | uint32_t(file[at + 1]) << 8; }
uint32_t ReadLe32(std::span<const uint8_t> file, size_t at)
{
    return ReadLe16(file, at) | ReadLe16(file, at + 2) << 16;
}
uint32_t ReadBe32(std::span<const uint8_t> file, size_t at)
{
    return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
}

// stb_image fills BMP and TGA pixels missing at the end of the file with zeros; these
// checks refuse such files instead. Uncompressed BMP: the rows, each padded to four bytes,
// from the pixel data offset. TGA: the pixels, or for run-length data the packets that
// cover them, after the header, image id and colour map. Called with sizes already checked.
bool IsCompleteBmp(std::span<const uint8_t> file)
{
    if (file.size() < 30) return false;
    const uint64_t dataOffset = ReadLe32(file, 10);
    const bool core = ReadLe32(file, 14) == 12;  // the old 12-byte header: 16-bit fields
    const uint64_t width = core ? ReadLe16(file, 18) : ReadLe32(file, 18);
    const int32_t height = core ? int32_t(ReadLe16(file, 20)) : int32_t(ReadLe32(file, 22));
    const uint64_t bitCount = ReadLe16(file, core ? 24 : 28);
    // stb refuses RLE (1, 2) and the codes from 4 up; it reads every other code, negative
    // ones included, as rows of pixels.
    const int32_t compression = core || file.size() < 34 ? 0 : int32_t(ReadLe32(file, 30));
    if (compression == 1 || compression == 2 || compression >= 4) return true;  // stb refuses these
    const uint64_t rowBytes = (width * bitCount + 31) / 32 * 4;
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    return dataOffset + rowBytes * rows <= file.size();
}

bool IsCompleteTga(std::span<const uint8_t> file)
{
    if (file.size() < 18) return false;
    const uint64_t colorMapBytes = file[1] ? ReadLe16(file, 5) * uint64_t((file[7] + 7) / 8) : 0;
    const uint64_t pixelBytes = (file[16] + 7) / 8;
    const uint64_t pixels = uint64_t(ReadLe16(file, 12)) * ReadLe16(file, 14);
    uint64_t at = 18 + uint64_t(file[0]) + colorMapBytes;
    if (file[2] < 8) return at + pixels * pixelBytes <= file.size();
    for (uint64_t done = 0; done < pixels;) {
        if (at >= file.size()) return false;
        const uint8_t packet = file[at++];
        const uint64_t count = (packet & 0x7F) + 1;
        at += packet & 0x80 ? pixelBytes : count * pixelBytes;
        done += count;
    }
    return at <= file.size();
}

// PNG: every chunk up to IEND lies inside the file, and the data chunks hold enough deflate
// data for the image: deflate packs at most 1032 bytes into one (a 258-byte match in two bits).
// stb_image grows its buffer to a data chunk's stated length before finding the bytes missing,
// and a short stream would only be found out after the image's rows were allocated, so a
// 100-byte file could make it reserve gigabytes; it refuses such files anyway, so this changes
// no result but the cost.
bool IsCompletePng(std::span<const uint8_t> file)
{
    uint64_t pixelBits = 0;
    uint64_t dataBytes = 0;
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint64_t length = ReadBe32(file, at);
        if (length + 12 > file.size() - at) return false;
        const auto kind = file.begin() + at + 4;
        if (at == 8 && std::equal(kind, kind + 4, "IHDR") && length >= 13) {
            // Edges beyond the largest taken are refused elsewhere; capped here, the product fits.
            const uint64_t width = std::min(ReadBe32(file, at + 8), kImageMaxEdge + 1);
            const uint64_t height = std::min(ReadBe32(file, at + 12), kImageMaxEdge + 1);
            static const uint64_t kSamples[] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
            const uint8_t colourType = file[at + 17];
            pixelBits = width * height * (colourType < 7 ? kSamples[colourType] : 0) * file[at + 16];
        }
        if (std::equal(kind, kind + 4, "IDAT")) dataBytes += length;
        if (std::equal(kind, kind + 4, "IEND")) return dataBytes * 1032 * 8 >= pixelBits;
        at += 12 + length;
    }
    return false;
}

bool IsJpeg(std::span<const uint8_t> file) { return file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8; }

bool EdgesInRange(int width, int height)
{
    return width > 0 && height > 0 && uint32_t(width) <= kImageMaxEdge && uint32_t(height) <= kImageMaxEdge;
}

bool Fail(const char* message, const char** error)
{
    if (error) *error = message;
    return false;
}

bool IsComplete(std::span<const uint8_t> file)
{
    static const uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return IsCompleteBmp(file);
    if (file.size() >= 4 && std::equal(kPngSignature, kPngSignature + 4, file.begin())) return IsCompletePng(file);
    return IsCompleteTga(file);
}

using TurboJpeg = std::unique_ptr<void, int (*)(tjhandle)>;

// libjpeg-turbo checks its Huffman tables and the entropy-coded data, which stb_image's JPEG
// decoder does not. Any warning (data cut off, corrupt data) refuses the file, as a cut-off
// BMP or TGA is refused.
bool ReadJpegSize(std::span<const uint8_t> file, const TurboJpeg& decoder, int* width, int* height, const char** error)
{
    if (!decoder) return Fail("JPEG decoder unavailable", error);
    int subsampling = 0;
    int colorspace = 0;
    const auto length = static_cast<unsigned long>(file.size());
    if (tjDecompressHeader3(decoder.get(), file.data(), length, width, height, &subsampling, &colorspace) != 0)
        return Fail("damaged image data", error);
    return true;
}

}  // namespace

bool ReadImageSize(std::span<const uint8_t> file, uint32_t* width, uint32_t* height, const char** error)
{
    if (file.empty() || file.size() > size_t(INT_MAX)) return Fail("no image data", error);
    int fileWidth = 0;
    int fileHeight = 0;
    if (IsJpeg(file)) {
        if (!ReadJpegSize(file, TurboJpeg(tjInitDecompress(), tjDestroy), &fileWidth, &fileHeight, error)) return false;
    } else {
        int channels = 0;
        if (!stbi_info_from_memory(file.data(), int(file.size()), &fileWidth, &fileHeight, &channels))
            return Fail("not a BMP, TGA, PNG or JPEG image", error);
    }
    if (!EdgesInRange(fileWidth, fileHeight)) return Fail("image size out of range", error);
    *width = uint32_t(fileWidth);
    *height = uint32_t(fileHeight);
    return true;
}

bool CheckImageData(std::span<const uint8_t> file, const char** error)
{
    return IsJpeg(file) || IsComplete(file) || Fail("image data cut off", error);
}

bool DecodeImageRows(std::span<const uint8_t> file, uint32_t width, uint32_t height, uint8_t* rows, size_t pitch,
                     const char** error)
{
    if (IsJpeg(file)) {
        const TurboJpeg decoder(tjInitDecompress(), tjDestroy);
        if (!decoder) return Fail("JPEG decoder unavailable", error);
        if (tjDecompress2(decoder.get(), file.data(), static_cast<unsigned long>(file.size()), rows, int(width),
                          int(pitch), int(height), TJPF_BGRA, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
            return Fail("damaged image data", error);
        return true;
    }
    int decodedWidth = 0;
    int decodedHeight = 0;
    int channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(file.data(), int(file.size()), &decodedWidth, &decodedHeight, &channels, 4);
    if (!rgba) return Fail("damaged image data", error);
    const bool sameSize = uint32_t(decodedWidth) == width && uint32_t(decodedHeight) == height;
    for (uint32_t y = 0; sameSize && y < height; ++y) {
        const uint8_t* source = rgba + size_t(y) * width * 4;
        uint8_t* target = rows + y * pitch;
        for (size_t i = 0; i < size_t(width) * 4; i += 4) {
            target[i + 0] = source[i + 2];
            target[i + 1] = source[i + 1];
            target[i + 2] = source[i + 0];
            target[i + 3] = source[i + 3];
        }
    }
    stbi_image_free(rgba);
    return sameSize || Fail("damaged image data", error);
}

// The pixels are decoded into a buffer that is not cleared first.
bool DecodeImageFile(std::span<const uint8_t> file, BgraImage* image, const char** error)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!ReadImageSize(file, &width, &height, error) || !CheckImageData(file, error)) return false;
    const size_t bytes = size_t(width) * height * 4;
    const std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]);
    if (!pixels) return Fail("image too large for memory", error);
    if (!DecodeImageRows(file, width, height, pixels.get(), size_t(width) * 4, error)) return false;
    image->width = width;
    image->height = height;
    image->pixels.assign(pixels.get(), pixels.get() + bytes);
    return true;
}

void ConvertRowsToBgra(D3DFORMAT format, const uint8_t* rows, size_t pitch, uint32_t width, uint32_t height,
                       uint8_t* target, size_t targetPitch)
{
    const bool swapRedBlue = format == D3DFMT_A8B8G8R8 || format == D3DFMT_X8B8G8R8;
    const bool hasAlpha = format == D3DFMT_A8R8G8B8 || format == D3DFMT_A8B8G8R8;
    const uint32_t sourceBytes = format == D3DFMT_R8G8B8 ? 3 : 4;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* source = rows + size_t(y) * pitch;
        uint8_t* out = target + size_t(y) * targetPitch;
        for (uint32_t x = 0; x < width; ++x, source += sourceBytes, out += 4) {
            out[0] = swapRedBlue ? source[2] : source[0];
            out[1] = source[1];
            out[2] = swapRedBlue ? source[0] : source[2];
            out[3] = hasAlpha ? source[3] : 255;
        }
    }
}

void HalveRows(const uint8_t* source, size_t sourcePitch, uint32_t width, uint32_t height, uint8_t* target,
               size_t targetPitch)
{
    const uint32_t halfWidth = std::max<uint32_t>(width / 2, 1);
    const uint32_t halfHeight = std::max<uint32_t>(height / 2, 1);
    for (uint32_t y = 0; y < halfHeight; ++y) {
        const uint8_t* row0 = source + std::min(2 * y, height - 1) * sourcePitch;
        const uint8_t* row1 = source + std::min(2 * y + 1, height - 1) * sourcePitch;
        uint8_t* out = target + size_t(y) * targetPitch;
        for (uint32_t x = 0; x < halfWidth; ++x) {
            const size_t x0 = size_t(std::min(2 * x, width - 1)) * 4;
            const size_t x1 = size_t(std::min(2 * x + 1, width - 1)) * 4;
            for (size_t c = 0; c < 4; ++c)
                out[x * 4 + c] = uint8_t((row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c] + 2) / 4);
        }
    }
}

uint32_t FullMipLevelCount(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    for (uint32_t edge = std::max(width, height); edge > 1; edge /= 2)
        ++levels;
    return levels;
}
