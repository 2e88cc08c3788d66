// The font stand-in's work without a device: finding font files with fontconfig, and laying
// a line of text (decoded from CP949 by cp949_decoder.h) out and rendering it with FreeType
// into an 8-bit coverage bitmap clipped to a rectangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/cp949_decoder.h"
#include "platform/win32/win32.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// One face inside a font file.
struct FontFile {
    std::string path;
    int index = 0;       // face index inside the file
    std::string family;  // as fontconfig names it, e.g. "Liberation Sans"
    std::string style;   // e.g. "Bold"
};

// The face for the name, GDI weight (FW_*; 0 means normal) and slant, as fontconfig
// substitutes it, and a face that has Hangul syllables for the characters the first lacks.
// False when fontconfig finds no file at all; `fallback` is left empty when no Hangul face
// is installed.
bool FindFontFiles(const char* faceName, int weight, bool italic, FontFile* primary, FontFile* fallback);

// Coverage of a rendered line, 0 (none) to 255 (full); one byte a pixel, `width` bytes a
// row. (x, y) is the position of its top-left pixel in target pixels. Empty when nothing
// lies inside the clip rectangle.
struct CoverageBitmap {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Renders lines in one face (and its fallback) at one size. Glyphs are rendered once per
// code point and kept; drawing a line already seen allocates nothing.
class TextRasterizer {
public:
    TextRasterizer() = default;
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    // Loads the faces. `height` follows GDI: positive is the cell height (ascent + descent,
    // the height of a line), negative the character (em) height; 0 is refused. An empty
    // fallback path means no fallback.
    bool Open(const FontFile& primary, const FontFile& fallback, int height);

    // Height of one line in pixels.
    int LineHeight() const { return lineHeight; }
    // Distance from the top of a line to its baseline in pixels.
    int Ascent() const { return ascent; }

    // Lays the code points out on one line from (left, top), the baseline Ascent() below top,
    // and renders them into *bitmap, cut to *clip (x from left to right, y from top to
    // bottom, the right and bottom edges outside) unless clip is null. Control characters
    // take no space.
    void Rasterize(const char32_t* text, size_t count, int left, int top, const RECT* clip, CoverageBitmap* bitmap);

    // The width of the line in pixels: the sum of its glyphs' advances.
    int LineWidth(const char32_t* text, size_t count);

    // Number of glyphs rendered so far (each code point once).
    size_t RenderedGlyphCount() const { return glyphs.size(); }

private:
    struct Glyph {
        int left;  // from the pen position to the bitmap's left edge
        int top;   // from the baseline up to the bitmap's top edge
        int width;
        int height;
        int advance;    // pen movement in pixels
        size_t offset;  // of the bitmap in `glyphPixels`, width bytes a row
    };
    const Glyph& GlyphFor(char32_t codePoint);

    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* primaryFace = nullptr;   // owned, closed before the library
    FT_FaceRec_* fallbackFace = nullptr;  // owned, closed before the library; may be null
    int lineHeight = 0;
    int ascent = 0;
    std::unordered_map<char32_t, Glyph> glyphs;
    std::vector<uint8_t> glyphPixels;  // the bitmaps of all glyphs, one after another
};
