// Font lookup (fontconfig) and line rendering (FreeType).
#include "platform/d3dx9/text_rasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Only this one code point is tested when choosing and checking the Hangul fallback face.
constexpr char32_t kFirstHangulSyllable = 0xAC00;

// Fills *file from a matched pattern; false without a file name.
bool ReadMatch(FcPattern* match, FontFile* file)
{
    FcChar8* path = nullptr;
    if (!match || FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch) return false;
    file->path = reinterpret_cast<const char*>(path);
    int index = 0;
    // A match without an index property is read as face 0 of the file.
    file->index = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    FcChar8* text = nullptr;
    file->family = FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch ? (const char*)text : "";
    file->style = FcPatternGetString(match, FC_STYLE, 0, &text) == FcResultMatch ? (const char*)text : "";
    return true;
}

// Best match for the pattern after fontconfig's substitutions; consumes the pattern.
FcPattern* MatchPattern(FcConfig* config, FcPattern* pattern)
{
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    // The pattern is destroyed whether or not a font matched, so callers must not use it
    // afterwards; the returned match, which may be null, is theirs to destroy.
    FcPatternDestroy(pattern);
    return match;
}

FcPattern* StylePattern(int weight, bool italic)
{
    FcPattern* pattern = FcPatternCreate();
    // A weight of 0 or below becomes 400, normal; FcWeightFromOpenType maps the 100 to 900 scale
    // onto fontconfig's, so 700 asks for bold.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : 400));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Only scalable faces are asked for, since Open refuses any other.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    return pattern;
}

bool HasCharacter(FcPattern* match, char32_t codePoint)
{
    FcCharSet* charset = nullptr;
    // False for a null match or one without a charset, as well as for one lacking the character.
    return match && FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
           FcCharSetHasChar(charset, codePoint);
}

// Only C0 controls and DEL count; 0x80 to 0x9F are drawn as glyphs.
bool IsControl(char32_t codePoint) { return codePoint < 0x20 || codePoint == 0x7F; }

// Outline metrics that GDI sizes a cell with: the OS/2 table's Windows ascent and descent
// where present, else the face's own.
void CellMetrics(FT_Face face, int* ascender, int* descender)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // An OS/2 table whose two values are both zero falls back to the face's own metrics; FreeType
    // gives face->descender as negative, hence the negation.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascender = os2->usWinAscent;
        *descender = os2->usWinDescent;
    } else {
        *ascender = face->ascender;
        *descender = -face->descender;
    }
}

bool SetEmSize(FT_Face face, FT_Long emHeight26Dot6)
{
    // The height is the em in 26.6 pixels; the zero width means the same as the height.
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.height = emHeight26Dot6;
    return FT_Request_Size(face, &request) == 0;
}

}  // namespace

bool FindFontFiles(const char* faceName, int weight, bool italic, FontFile* primary, FontFile* fallback)
{
    // A configuration of our own, destroyed after the look-up: fontconfig's process-wide one
    // is never freed, which leak checkers report against every program that draws text.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return false;

    FcPattern* pattern = StylePattern(weight, italic);
    if (faceName && faceName[0]) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
    FcPattern* match = MatchPattern(config, pattern);
    const bool found = ReadMatch(match, primary);
    if (match) FcPatternDestroy(match);
    if (!found) {
        FcConfigDestroy(config);
        return false;
    }

    // The fallback: a Korean face in the same style that really has Hangul syllables.
    pattern = StylePattern(weight, italic);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ko"));
    FcCharSet* hangul = FcCharSetCreate();
    FcCharSetAddChar(hangul, kFirstHangulSyllable);
    FcPatternAddCharSet(pattern, FC_CHARSET, hangul);
    FcCharSetDestroy(hangul);
    match = MatchPattern(config, pattern);
    *fallback = FontFile{};
    if (HasCharacter(match, kFirstHangulSyllable)) ReadMatch(match, fallback);
    if (match) FcPatternDestroy(match);
    FcConfigDestroy(config);
    // True once a primary face is found, with or without a fallback.
    return true;
}

// ---- TextRasterizer ----------------------------------------------------------------------

TextRasterizer::~TextRasterizer()
{
    // Open can fail part-way with some of these set; each one that was opened is closed here.
    if (fallbackFace) FT_Done_Face(fallbackFace);
    if (primaryFace) FT_Done_Face(primaryFace);
    if (library) FT_Done_FreeType(library);
}

bool TextRasterizer::Open(const FontFile& primary, const FontFile& fallback, int height)
{
    if (library || height == 0 || height == INT_MIN) return false;
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return false;
    }
    if (FT_New_Face(library, primary.path.c_str(), primary.index, &primaryFace) != 0) {
        primaryFace = nullptr;
        return false;
    }
    if (!FT_IS_SCALABLE(primaryFace) || primaryFace->units_per_EM == 0) return false;

    int cellAscender = 0;
    int cellDescender = 0;
    CellMetrics(primaryFace, &cellAscender, &cellDescender);
    if (cellAscender + cellDescender <= 0) return false;
    const int64_t unitsPerEm = primaryFace->units_per_EM;
    const int64_t cellUnits = cellAscender + cellDescender;
    // The em size in 26.6 pixels; a positive height is the whole cell, a negative one the em.
    const int64_t em26Dot6 = height > 0 ? int64_t(height) * 64 * unitsPerEm / cellUnits : int64_t(-height) * 64;
    // Adding half of unitsPerEm*64 rounds to the nearest pixel: for height -12 above, (2288*768 +
    // 65536) / 131072 = 13.
    lineHeight = height > 0 ? height : int((cellUnits * em26Dot6 + unitsPerEm * 32) / (unitsPerEm * 64));
    // For height 16 above: (1854*916 + 65536) / 131072 = 13.
    ascent = int((cellAscender * em26Dot6 + unitsPerEm * 32) / (unitsPerEm * 64));
    if (!SetEmSize(primaryFace, FT_Long(em26Dot6))) return false;

    // The fallback is optional: without it, missing characters show the primary's box.
    if (!fallback.path.empty()) {
        if (FT_New_Face(library, fallback.path.c_str(), fallback.index, &fallbackFace) != 0) {
            fallbackFace = nullptr;
        } else if (!FT_IS_SCALABLE(fallbackFace) || !SetEmSize(fallbackFace, FT_Long(em26Dot6))) {
            FT_Done_Face(fallbackFace);
            fallbackFace = nullptr;
        }
    }
    return true;
}

const TextRasterizer::Glyph& TextRasterizer::GlyphFor(char32_t codePoint)
{
    // References into the unordered_map stay valid as it grows, so returning one is sound; pixels
    // are found by offset because glyphPixels may reallocate.
    auto found = glyphs.find(codePoint);
    if (found != glyphs.end()) return found->second;

    FT_Face face = primaryFace;
    // Index 0 is the missing glyph; when the fallback lacks the character too, the primary's
    // missing-glyph box is drawn.
    FT_UInt index = FT_Get_Char_Index(primaryFace, codePoint);
    if (index == 0 && fallbackFace) {
        const FT_UInt fallbackIndex = FT_Get_Char_Index(fallbackFace, codePoint);
        if (fallbackIndex != 0) {
            face = fallbackFace;
            index = fallbackIndex;
        }
    }
    // The offset is the current end of glyphPixels; if loading fails the glyph stays empty with
    // advance 0.
    Glyph glyph{0, 0, 0, 0, 0, glyphPixels.size()};
    // Outlines only: embedded bitmaps would come in other pixel modes and sizes.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The 26.6 advance rounded to the nearest pixel: 620 + 32 = 652, shifted right by 6 gives
        // 10.
        glyph.advance = int((slot->advance.x + 32) >> 6);
        // Bottom-up bitmaps have a negative pitch and fail this test; such a glyph keeps its
        // advance but draws nothing.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.pitch >= int(bitmap.width) && bitmap.buffer) {
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.width = int(bitmap.width);
            glyph.height = int(bitmap.rows);
            for (int row = 0; row < glyph.height; ++row) {
                const uint8_t* source = bitmap.buffer + size_t(row) * size_t(bitmap.pitch);
                // Rows are packed without padding, so row r starts at offset + r * width.
                glyphPixels.insert(glyphPixels.end(), source, source + glyph.width);
            }
        }
    }
    // Cached even when rendering failed, so each code point is attempted once.
    return glyphs.emplace(codePoint, glyph).first->second;
}

int TextRasterizer::LineWidth(const char32_t* text, size_t count)
{
    if (!primaryFace) return 0;
    int64_t width = 0;
    for (size_t i = 0; i < count; ++i) {
        // Only advances are summed; a glyph's ink can reach past this width on either side.
        if (!IsControl(text[i])) width += GlyphFor(text[i]).advance;
    }
    return int(std::min<int64_t>(width, INT_MAX));
}

void TextRasterizer::Rasterize(const char32_t* text, size_t count, int left, int top, const RECT* clip,
                               CoverageBitmap* bitmap)
{
    // Cleared first, so each early return leaves an empty bitmap.
    bitmap->x = bitmap->y = bitmap->width = bitmap->height = 0;
    bitmap->pixels.clear();
    if (!primaryFace) return;

    // Pass 1: the box that the glyphs cover, cut to the clip rectangle (or to int range).
    const int64_t baseline = int64_t(top) + ascent;
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    int64_t pen = left;
    for (size_t i = 0; i < count; ++i) {
        if (IsControl(text[i])) continue;
        const Glyph& glyph = GlyphFor(text[i]);
        if (glyph.width > 0 && glyph.height > 0) {
            x0 = std::min(x0, pen + glyph.left);
            x1 = std::max(x1, pen + glyph.left + glyph.width);
            y0 = std::min(y0, baseline - glyph.top);
            y1 = std::max(y1, baseline - glyph.top + glyph.height);
        }
        pen += glyph.advance;
    }
    const int64_t clipLeft = clip ? clip->left : INT_MIN, clipTop = clip ? clip->top : INT_MIN;
    const int64_t clipRight = clip ? clip->right : INT_MAX, clipBottom = clip ? clip->bottom : INT_MAX;
    x0 = std::max(x0, clipLeft);
    y0 = std::max(y0, clipTop);
    x1 = std::min(x1, clipRight);
    y1 = std::min(y1, clipBottom);
    if (x0 >= x1 || y0 >= y1) return;

    bitmap->x = int(x0);
    bitmap->y = int(y0);
    bitmap->width = int(x1 - x0);
    bitmap->height = int(y1 - y0);
    bitmap->pixels.assign(size_t(bitmap->width) * size_t(bitmap->height), 0);

    // Pass 2: every glyph's coverage, cut to the box; overlapping glyphs keep the larger value.
    pen = left;
    for (size_t i = 0; i < count; ++i) {
        if (IsControl(text[i])) continue;
        const Glyph& glyph = GlyphFor(text[i]);
        const int64_t glyphX = pen + glyph.left;
        const int64_t glyphY = baseline - glyph.top;
        // The pen moves before clipping, so glyphs wholly outside the box still take their space.
        pen += glyph.advance;
        // A glyph outside the box, or with no pixels, gets from >= to and draws nothing.
        const int64_t fromX = std::max(glyphX, x0), toX = std::min(glyphX + glyph.width, x1);
        const int64_t fromY = std::max(glyphY, y0), toY = std::min(glyphY + glyph.height, y1);
        for (int64_t y = fromY; y < toY; ++y) {
            const uint8_t* source = glyphPixels.data() + glyph.offset + size_t(y - glyphY) * size_t(glyph.width);
            uint8_t* target = bitmap->pixels.data() + size_t(y - y0) * size_t(bitmap->width);
            // Taking the larger coverage keeps overlapping glyph edges from adding up past 255.
            for (int64_t x = fromX; x < toX; ++x)
                target[x - x0] = std::max(target[x - x0], source[x - glyphX]);
        }
    }
}
