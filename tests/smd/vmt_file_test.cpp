// VMT material files: the values read from quoted and bare tokens, comments, keys in any case
// and paths as people write them; refusals with their line; patch includes applied in order
// and bounded in depth.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "smd/smd_model.h"
#include "smd/vmt_file.h"
#include "smd_test_support.h"

namespace {

// One row of the parse table: the text handed to ParseVmtText and what it must give back. `gives`
// is the set of VMT_GIVES_ flags for keys the text named, and `include` is the patch's include
// exactly as stored, "" when there is none.
struct ParseCase {
    const char* name;
    const char* text;
    const char* shader;
    const char* baseTexture;
    bool alphaTest;
    bool translucent;
    unsigned gives;
    const char* include;
};

TEST(VmtFile, values_from_quoted_and_bare_tokens_comments_and_any_case)
{
    // The flag nearly every row expects, since most of them set $basetexture.
    const unsigned base = VMT_GIVES_BASE_TEXTURE;
    // `gives` records that a key appeared, not its value: in "any case" $ALPHATEST "0" still sets
    // VMT_GIVES_ALPHA_TEST while alphaTest stays false. Base textures come back with forward
    // slashes, with no leading or doubled separators, and without a "materials/" prefix or ".vtf"
    // extension, so "\\models\\\\hero\\body" gives "models/hero/body". A patch keeps "patch" as
    // its shader, has no base texture, and takes the values from its insert block.
    const ParseCase cases[] = {
        {"quoted", "\"VertexLitGeneric\"\n{\n\t\"$basetexture\" \"models/hero/body\"\n}\n", "VertexLitGeneric",
         "models/hero/body", false, false, base, ""},
        {"bare", "VertexLitGeneric { $basetexture models/hero/body $alphatest 1 }", "VertexLitGeneric",
         "models/hero/body", true, false, base | VMT_GIVES_ALPHA_TEST, ""},
        {"comments",
         "// made by hand\n\"LightmappedGeneric\" // the shader\n{ // open\n \"$basetexture\" \"a/b\" "
         "// the colour\n // \"$translucent\" \"1\"\n}",
         "LightmappedGeneric", "a/b", false, false, base, ""},
        {"any case", "\"vertexlitgeneric\" { \"$BaseTexture\" \"X/Y\" \"$ALPHATEST\" \"0\" \"$Translucent\" \"1\" }",
         "vertexlitgeneric", "X/Y", false, true, base | VMT_GIVES_ALPHA_TEST | VMT_GIVES_TRANSLUCENT, ""},
        {"backslashes, no extension", "\"VertexLitGeneric\" { \"$basetexture\" \"\\\\models\\\\\\\\hero\\\\body\" }",
         "VertexLitGeneric", "models/hero/body", false, false, base, ""},
        {"materials folder and .vtf", "\"UnlitGeneric\" { \"$basetexture\" \"Materials/models/x.VTF\" }",
         "UnlitGeneric", "models/x", false, false, base, ""},
        {"CRLF and a bare word touching a brace", "Shader\r\n{\r\n$basetexture tex}", "Shader", "tex", false, false,
         base, ""},
        {"blocks inside are passed over",
         "\"VertexLitGeneric\" { \"Proxies\" { \"AnimatedTexture\" { \"$basetexture\" \"wrong\" } } "
         "\"$basetexture\" \"right\" }",
         "VertexLitGeneric", "right", false, false, base, ""},
        {"conditions after a value and a block's name",
         "\"VertexLitGeneric\" { \"$basetexture\" \"a\" [$WIN32] \"$alphatest\" 1 [!$X360] \"Proxies\" [$WIN32] { } }",
         "VertexLitGeneric", "a", true, false, base | VMT_GIVES_ALPHA_TEST, ""},
        {"patch", "\"patch\" { \"include\" \"materials/models/base.vmt\" \"insert\" { \"$alphatest\" \"1\" } }",
         "patch", "", true, false, VMT_GIVES_ALPHA_TEST, "materials/models/base.vmt"},
        {"no base texture", "\"Refract\" { \"$normalmap\" \"n\" }", "Refract", "", false, false, 0u, ""},
    };
    // Each case is parsed into a fresh material so that no value carries over from the row before.
    for (const ParseCase& c : cases) {
        VmtMaterial material;
        char reason[VMT_REASON_SIZE] = "";
        // ASSERT stops at the first refused row, because the field checks below would mean nothing
        // on a failed parse.
        ASSERT_TRUE(ParseVmtText(c.text, std::strlen(c.text), &material, reason, sizeof reason))
            << c.name << ": " << reason;
        EXPECT_STREQ(material.shader, c.shader) << c.name;
        EXPECT_STREQ(material.baseTexture, c.baseTexture) << c.name;
        EXPECT_EQ(material.alphaTest, c.alphaTest) << c.name;
        EXPECT_EQ(material.translucent, c.translucent) << c.name;
        EXPECT_EQ(material.gives, c.gives) << c.name;
        EXPECT_STREQ(material.include, c.include) << c.name;
    }
}

// Each refusal must match in full, including the "line N:" prefix that counts newlines read up to
// the point of failure.
TEST(VmtFile, damaged_text_is_refused_with_its_line)
{
    // The shader's own block plus VMT_MAX_NESTING named blocks makes one level more than allowed.
    // The blocks are never closed, so the depth check has to fire when a block opens, before the
    // end of the text is reached.
    std::string deep = "\"s\" {";
    for (int k = 0; k < VMT_MAX_NESTING; ++k) {
        deep += " \"b\" {";
    }
    // 300 characters is past the 255-character limit that the expected reason names.
    const std::string longValue = "\"s\" { \"$basetexture\" \"" + std::string(300, 'x') + "\" }";
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "line 1: no shader name"},
        {"only comments", "// nothing\n", "line 2: no shader name"},
        {"a brace first", "}", "line 1: no shader name"},
        {"no block", "\"VertexLitGeneric\"\n\"$basetexture\" \"a\"", "line 2: no { after the shader name"},
        {"truncated in the block", "\"s\"\n{\n\"$basetexture\" \"a\"\n", "line 4: the file ends inside a { } block"},
        {"truncated in a quote", "\"s\" {\n\"$basetexture\" \"a", "line 2: a quoted text is not closed on its line"},
        {"quote across lines", "\"s\" { \"$basetexture\" \"a\nb\" }",
         "line 1: a quoted text is not closed on its line"},
        {"key without value", "\"s\" {\n\"$basetexture\" }", "line 2: a key without a value"},
        {"key at the end", "\"s\" { \"$basetexture\"", "line 1: a key without a value"},
        {"block without a name", "\"s\" { { } }", "line 1: a { block without a name"},
        {"nested too deeply", deep, "line 1: blocks nested too deeply"},
        {"token too long", longValue, "line 1: a name or value longer than 255 characters"},
        {"patch without include", "\"patch\" { \"insert\" { \"$alphatest\" 1 } }",
         "line 1: a patch material without an include"},
    };
    for (const auto& c : cases) {
        VmtMaterial material;
        char reason[VMT_REASON_SIZE] = "";
        // The text is passed with an explicit length, so the "empty" row is a zero-length buffer.
        EXPECT_FALSE(ParseVmtText(c.text.data(), c.text.size(), &material, reason, sizeof reason)) << c.name;
        EXPECT_STREQ(reason, c.reason) << c.name;
    }
}

// Includes are looked for in one folder by their file name.
bool FindInFolder(void* context, const char* include, char* path, size_t size)
{
    // Only the include's file name is kept and joined to the folder held in the context. This is
    // how "materials\\models\\bottom.vmt" in middle.vmt resolves to bottom.vmt in the scratch
    // folder.
    const std::string candidate = *static_cast<const std::string*>(context) + SmdFileName(include);
    // The candidate is written to `path` even when it does not exist.
    std::snprintf(path, size, "%s", candidate.c_str());
    FILE* file = std::fopen(path, "rb");
    if (file != nullptr) {
        std::fclose(file);
    }
    // A file counts as found only if it can be opened for reading.
    return file != nullptr;
}

TEST(VmtFile, patches_apply_over_their_includes_and_the_chain_is_bounded)
{
    std::string folder = ScratchDirectory() + "vmt/";
    std::filesystem::create_directories(folder);
    // top patches middle, middle patches bottom, and bottom is the only full material in the
    // chain.
    WriteScratchFile("vmt/top.vmt",
                     "patch { include \"materials/models/middle.vmt\" "
                     "replace { $basetexture models/top_colour } }");
    WriteScratchFile("vmt/middle.vmt", "patch { include \"materials\\models\\bottom.vmt\" insert { $translucent 1 } }");
    WriteScratchFile("vmt/bottom.vmt", "VertexLitGeneric { $basetexture models/bottom_colour $alphatest 1 }");
    // Including itself, loop.vmt never ends the chain, so only the depth bound stops it.
    WriteScratchFile("vmt/loop.vmt", "patch { include loop.vmt insert { $alphatest 1 } }");
    WriteScratchFile("vmt/lost.vmt", "patch { include nowhere.vmt }");
    WriteScratchFile("vmt/broken_base.vmt", "patch { include cut.vmt }");
    WriteScratchFile("vmt/cut.vmt", "VertexLitGeneric { $basetexture");

    VmtMaterial material;
    // Reasons from file reads are prefixed with a path, so the buffer leaves room for one.
    char reason[VMT_REASON_SIZE + MAX_PATH] = "";
    ASSERT_TRUE(ReadVmtFile((folder + "top.vmt").c_str(), FindInFolder, &folder, &material, reason, sizeof reason))
        << reason;
    // top's replace wins over bottom's own base texture. alphaTest comes from bottom and
    // translucent from middle's insert, so every level of the chain contributes.
    EXPECT_STREQ(material.baseTexture, "models/top_colour");
    EXPECT_TRUE(material.alphaTest);
    EXPECT_TRUE(material.translucent);

    const struct {
        const char* file;
        std::string reason;
    } refusals[] = {
        {"loop.vmt", folder + "loop.vmt: includes nested more than 8 deep"},
        {"lost.vmt", "nowhere.vmt: included material not found"},
        {"broken_base.vmt", folder + "cut.vmt: line 1: a key without a value"},
        {"absent.vmt", folder + "absent.vmt: cannot open the file"},
    };
    // The same material and reason buffer are reused for every refusal. Only the reason text is
    // checked after a failure.
    for (const auto& r : refusals) {
        EXPECT_FALSE(ReadVmtFile((folder + r.file).c_str(), FindInFolder, &folder, &material, reason, sizeof reason))
            << r.file;
        EXPECT_EQ(std::string(reason), r.reason) << r.file;
    }
}

}  // namespace
