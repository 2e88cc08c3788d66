// Font lookup, CP949 decoding and line rendering with the installed fonts, without a device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/d3dx9/text_rasterizer.h"
#include "tests/d3dx9_font/allocation_counter.h"

namespace {

// The seven on-screen lines as the viewer stores them: CP949 bytes, with their Unicode form.
struct HudLine {
    const char* cp949;
    size_t bytes;
    std::u32string unicode;
};
const HudLine kHudLines[] = {
    {"FPS: %f", 7, U"FPS: %f"},
    {"[CAMERA]X:%f, Y:%f, Z:%f", 24, U"[CAMERA]X:%f, Y:%f, Z:%f"},
    {"[\xb1\xa4\xbf\xf8]X:%f, Y:%f, Z:%f", 22, U"[광원]X:%f, Y:%f, Z:%f"},
    {"[Camera\xc0\xcc\xb5\xbf] W/A/S/D [Roll] Q/E [\xa1\xe8\xa1\xe9] R/F", 42,
     U"[Camera이동] W/A/S/D [Roll] Q/E [↑↓] R/F"},
    {"[Camera\xc8\xb8\xc0\xfc] \xb8\xb6\xbf\xec\xbd\xba R \xb9\xf6\xc6\xb0", 26, U"[Camera회전] 마우스 R 버튼"},
    {"[Light\xc0\xcc\xb5\xbf] [X\xc0\xcc\xb5\xbf]NUM8/NUM5 [Y\xc0\xcc\xb5\xbf]NUM4/NUM6 [Z\xc0\xcc\xb5\xbf]NUM7/NUM9",
     62, U"[Light이동] [X이동]NUM8/NUM5 [Y이동]NUM4/NUM6 [Z이동]NUM7/NUM9"},
    {"[WIRE/SOLID] SPACE BAR", 22, U"[WIRE/SOLID] SPACE BAR"},
};

constexpr int kCellHeight = 20;

std::u32string Decode(Cp949Decoder& decoder, const char* bytes, size_t count)
{
    std::vector<char32_t> text;
    decoder.Decode(bytes, count, &text);
    return std::u32string(text.begin(), text.end());
}

int CoverageSum(const CoverageBitmap& bitmap)
{
    int sum = 0;
    for (uint8_t value : bitmap.pixels)
        sum += value;
    return sum;
}

// The viewer's font: "Arial", bold, 20-pixel cells.
class ViewerFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FindFontFiles("Arial", 700, false, &primary, &fallback));
        ASSERT_TRUE(rasterizer.Open(primary, fallback, kCellHeight));
    }
    // Renders a CP949 line the way the viewer lays it out: from (left, top), clipped to
    // (left, top, bytes * cell height, top + cell height) unless clip is false.
    CoverageBitmap Render(const char* cp949, int left, int top, bool clip = true)
    {
        const size_t bytes = std::strlen(cp949);
        std::vector<char32_t> text;
        decoder.Decode(cp949, bytes, &text);
        const RECT rect{left, top, LONG(bytes) * kCellHeight, top + kCellHeight};
        CoverageBitmap bitmap;
        rasterizer.Rasterize(text.data(), text.size(), left, top, clip ? &rect : nullptr, &bitmap);
        return bitmap;
    }

    FontFile primary;
    FontFile fallback;
    Cp949Decoder decoder;
    TextRasterizer rasterizer;
};

TEST(FontLookup, arial_bold_and_a_hangul_fallback_are_found)
{
    FontFile primary;
    FontFile fallback;
    ASSERT_TRUE(FindFontFiles("Arial", 700, false, &primary, &fallback));
    EXPECT_EQ(primary.family, "Liberation Sans");  // Arial's metric twin on Debian
    EXPECT_NE(primary.style.find("Bold"), std::string::npos) << primary.style;
    EXPECT_FALSE(fallback.path.empty());

    FontFile regular;
    ASSERT_TRUE(FindFontFiles("Arial", 400, false, &regular, &fallback));
    EXPECT_EQ(regular.style.find("Bold"), std::string::npos) << regular.style;
}

TEST(Cp949, hud_lines_have_the_stored_byte_counts_and_decode_to_their_text)
{
    Cp949Decoder decoder;
    ASSERT_TRUE(decoder.IsOpen());
    for (const HudLine& line : kHudLines) {
        EXPECT_EQ(std::strlen(line.cp949), line.bytes) << line.cp949;
        EXPECT_TRUE(Decode(decoder, line.cp949, line.bytes) == line.unicode) << line.cp949;
    }
}

TEST(Cp949, invalid_bytes_become_replacement_characters_and_decoding_goes_on)
{
    Cp949Decoder decoder;
    const struct {
        const char* name;
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"byte never used",
         "A\xff"
         "B",
         U"A\uFFFDB"},
        {"lone 0x80", "\x80", U"\uFFFD"},
        {"lead byte at the end", "AB\xb1", U"AB\uFFFD"},
        {"lead byte before ASCII", "\xb1 x", U"\uFFFD x"},
        {"valid after invalid", "\xff\xb1\xa4", U"\uFFFD광"},
        {"zero byte inside the count", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Decode(decoder, c.bytes.data(), c.bytes.size()) == c.expected) << c.name;
    // The decoder is left in its first state: a valid line after the errors decodes whole.
    EXPECT_TRUE(Decode(decoder, kHudLines[2].cp949, kHudLines[2].bytes) == kHudLines[2].unicode);
}

TEST_F(ViewerFont, positive_height_is_the_cell_every_glyph_fits_in)
{
    EXPECT_EQ(rasterizer.LineHeight(), kCellHeight);
    EXPECT_GT(rasterizer.Ascent(), kCellHeight / 2);
    EXPECT_LT(rasterizer.Ascent(), kCellHeight);
    // Tall capitals and a descender, unclipped, stay inside the 20-pixel cell.
    const CoverageBitmap bitmap = Render("H[gjy]|", 0, 100, false);
    ASSERT_FALSE(bitmap.pixels.empty());
    EXPECT_GE(bitmap.y, 100);
    EXPECT_LE(bitmap.y + bitmap.height, 100 + kCellHeight);
}

TEST_F(ViewerFont, every_hud_line_renders_inside_its_rectangle_with_hangul_drawn)
{
    int y = 10;
    for (const HudLine& line : kHudLines) {
        const CoverageBitmap bitmap = Render(line.cp949, 1, y);
        ASSERT_GT(bitmap.width, 0) << line.cp949;
        EXPECT_GE(bitmap.x, 1) << line.cp949;
        EXPECT_GE(bitmap.y, y) << line.cp949;
        EXPECT_LE(bitmap.x + bitmap.width, int(line.bytes) * kCellHeight) << line.cp949;
        EXPECT_LE(bitmap.y + bitmap.height, y + kCellHeight) << line.cp949;
        EXPECT_EQ(bitmap.pixels.size(), size_t(bitmap.width) * size_t(bitmap.height));
        y += 20;
    }
    // A Hangul syllable alone comes from the fallback face and covers pixels; the primary
    // face's missing-glyph box would be hollow and much lighter.
    const CoverageBitmap syllable = Render("\xb1\xa4", 0, 0);  // 광
    const CoverageBitmap box = Render("\xff", 0, 0);           // U+FFFD, in neither face
    EXPECT_GT(CoverageSum(syllable), 255 * 20);
    EXPECT_GT(CoverageSum(syllable), CoverageSum(box));
}

TEST_F(ViewerFont, clipping_cuts_the_line_at_every_edge_and_noclip_does_not)
{
    const char* text = "WWWWWWWWWW";
    const CoverageBitmap whole = Render(text, 0, 0, false);
    ASSERT_GT(whole.width, 60);
    const struct {
        const char* name;
        RECT clip;
    } cases[] = {
        {"right", {0, 0, 37, 20}},  {"left", {23, 0, 200, 20}},    {"top", {0, 7, 200, 20}},
        {"bottom", {0, 0, 200, 9}}, {"all four", {13, 5, 41, 11}},
    };
    std::vector<char32_t> code(text, text + std::strlen(text));
    for (const auto& c : cases) {
        CoverageBitmap bitmap;
        rasterizer.Rasterize(code.data(), code.size(), 0, 0, &c.clip, &bitmap);
        ASSERT_FALSE(bitmap.pixels.empty()) << c.name;
        EXPECT_GE(bitmap.x, c.clip.left) << c.name;
        EXPECT_GE(bitmap.y, c.clip.top) << c.name;
        EXPECT_LE(bitmap.x + bitmap.width, c.clip.right) << c.name;
        EXPECT_LE(bitmap.y + bitmap.height, c.clip.bottom) << c.name;
        // Inside the clip the pixels are those of the unclipped line.
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                ASSERT_EQ(bitmap.pixels[y * bitmap.width + x],
                          whole.pixels[(bitmap.y + y - whole.y) * whole.width + (bitmap.x + x - whole.x)])
                    << c.name << " at " << x << "," << y;
    }
    // Empty and inverted rectangles and rectangles beside the text draw nothing.
    const RECT nothing[] = {{0, 0, 0, 20}, {50, 0, 10, 20}, {0, 30, 200, 50}, {-100, 0, -1, 20}};
    for (const RECT& clip : nothing) {
        CoverageBitmap bitmap;
        rasterizer.Rasterize(code.data(), code.size(), 0, 0, &clip, &bitmap);
        EXPECT_TRUE(bitmap.pixels.empty());
        EXPECT_EQ(bitmap.width, 0);
    }
}

TEST_F(ViewerFont, hud_frames_after_the_first_render_no_glyph_and_allocate_nothing)
{
    // The buffers a font keeps between draws.
    std::vector<char32_t> text;
    CoverageBitmap bitmap;
    auto drawHud = [&] {
        int y = 10;
        for (const HudLine& line : kHudLines) {
            decoder.Decode(line.cp949, line.bytes, &text);
            const RECT rect{1, y, LONG(line.bytes) * kCellHeight, y + kCellHeight};
            rasterizer.Rasterize(text.data(), text.size(), 1, y, &rect, &bitmap);
            y += 20;
        }
    };
    drawHud();
    const size_t rendered = rasterizer.RenderedGlyphCount();
    const size_t allocations = AllocationCount();
    for (int frame = 0; frame < 3; ++frame)
        drawHud();
    EXPECT_EQ(rasterizer.RenderedGlyphCount(), rendered);
    EXPECT_EQ(AllocationCount(), allocations);
}

TEST_F(ViewerFont, invalid_and_control_bytes_render_without_harm)
{
    const char* lines[] = {"\xff\xfe\x80\xb1", "a\tb\nc\x7f", "\xb1"};
    for (const char* line : lines) {
        const CoverageBitmap bitmap = Render(line, 0, 0);
        EXPECT_LE(bitmap.x + bitmap.width, int(std::strlen(line)) * kCellHeight) << line;
    }
    // Control characters take no room: "a\tb" lays out like "ab".
    const CoverageBitmap withTab = Render("a\tb", 0, 0, false);
    const CoverageBitmap without = Render("ab", 0, 0, false);
    EXPECT_EQ(withTab.width, without.width);
    EXPECT_EQ(withTab.pixels, without.pixels);
}

}  // namespace
