/*
 * Maps $texrendermode words, texture file names and $texrendermode lines to the SMD_MATERIAL_ flag
 * bits, reads the mask colour from a paletted BMP's header and palette, and turns flags back into
 * words. Names are matched without regard to case, and file names without their folders.
 */
#include "smd/material_modes.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/win32/win32_platform.h"

unsigned char SmdRenderModeByName(const char* word)
{
    static const struct {
        const char* name;
        unsigned char mode;
    } kModes[] = {
        {"masked", SMD_MATERIAL_MASKED}, {"additive", SMD_MATERIAL_ADDITIVE},   {"fullbright", SMD_MATERIAL_FULLBRIGHT},
        {"chrome", SMD_MATERIAL_CHROME}, {"flatshade", SMD_MATERIAL_FLATSHADE},
    };
    for (const auto& mode : kModes) {
        if (strcasecmp(word, mode.name) == 0) {
            return mode.mode;
        }
    }
    // 0 is SMD_MATERIAL_OPAQUE, so an unknown word adds no flag when ORed in.
    return 0;
}

namespace {

// The part of a path after its last '/' or '\'.
const char* FileName(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') {
            name = c + 1;
        }
    }
    return name;
}

}  // namespace

unsigned char SmdTextureNameModes(const char* name)
{
    // Only the file name counts: "models/{grate.bmp" is masked, and "textures/chrome_a.bmp" is
    // chrome and flat-shaded.
    const char* file = FileName(name);
    unsigned char modes = 0;
    if (file[0] == '{') {
        modes |= SMD_MATERIAL_MASKED;
    }
    if (strncasecmp(file, "chrome", 6) == 0) {
        modes |= SMD_MATERIAL_CHROME | SMD_MATERIAL_FLATSHADE;
    }
    return modes;
}

unsigned char SmdRenderModesOf(const SmdTextureRenderMode* lines, int count, const char* material)
{
    unsigned char modes = 0;
    for (int k = 0; k < count; ++k) {
        // Both sides drop their folders, so a line for "tex/Foo.bmp" matches the material
        // "FOO.BMP".
        if (strcasecmp(FileName(lines[k].texture), FileName(material)) == 0) {
            modes |= lines[k].modes;
        }
    }
    return modes;
}

namespace {

uint32_t Little(const uint8_t* bytes, int size)
{
    uint32_t value = 0;
    // Little-endian: the bytes {0x34, 0x12} give 0x1234.
    for (int k = size - 1; k >= 0; --k) {
        value = value << 8 | bytes[k];
    }
    return value;
}

}  // namespace

bool SmdMaskColor(const char* path, D3DCOLOR* color)
{
    FILE* file = Win32OpenFile(path, "rb");
    if (file == nullptr) {
        return false;
    }
    // The file header (14 bytes), then the information header: its size, and in the old 12-byte
    // form the bit count at 10 with 3-byte palette entries, else the bit count at 14, the colours
    // used at 32 and 4-byte entries. The palette follows the information header.
    uint8_t header[14 + 36] = {};
    // At least the file header and 16 information-header bytes must be read; fields past a short
    // read stay 0 from the zeroed buffer.
    bool ok = std::fread(header, 1, sizeof header, file) >= 14 + 16 && header[0] == 'B' && header[1] == 'M';
    const uint32_t infoSize = Little(header + 14, 4);
    const bool core = infoSize == 12;
    const uint32_t bits = Little(header + 14 + (core ? 10 : 14), 2);
    const uint32_t used = core ? 0 : Little(header + 14 + 32, 4);
    ok = ok && (core || infoSize >= 40) && infoSize <= 1024 && (bits == 1 || bits == 4 || bits == 8);
    // A colours-used count of zero means a full palette: 8 bits gives 256 entries, so the last one
    // is entry 255.
    const uint32_t entries = ok ? (used == 0 ? 1u << bits : used) : 0;
    ok = ok && entries <= (1u << bits);
    const uint32_t entrySize = core ? 3 : 4;
    uint8_t entry[4] = {};
    // The last entry sits at 14 + infoSize + (entries - 1) * entrySize; a 40-byte header with 256
    // four-byte entries gives offset 1074.
    ok = ok && std::fseek(file, static_cast<long>(14 + infoSize + (entries - 1) * entrySize), SEEK_SET) == 0 &&
         std::fread(entry, 1, entrySize, file) == entrySize;
    std::fclose(file);
    if (ok) {
        *color = D3DCOLOR_ARGB(0xFF, entry[2], entry[1], entry[0]);
    }
    return ok;
}

void SmdDescribeMaterialModes(unsigned char modes, char* text, size_t size)
{
    static const char* const kWords[] = {"alpha-tested", "translucent", "masked",   "additive",
                                         "fullbright",   "chrome",      "flatshade"};
    size_t at = 0;
    // When snprintf cuts a word, at reaches or passes size, and the at < size test then stops any
    // further writes.
    text[0] = '\0';
    for (int bit = 0; bit < 7; ++bit) {
        if ((modes & (1 << bit)) != 0 && at < size) {
            const int written = std::snprintf(text + at, size - at, ", %s", kWords[bit]);
            at += written > 0 ? static_cast<size_t>(written) : 0;
        }
    }
}
