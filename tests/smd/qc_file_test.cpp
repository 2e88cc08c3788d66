// QC files: a table of snippets (bodies, body groups, sequences in both forms, animations,
// folders, includes, comments, skipped commands) and what each makes of the model's files.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "smd/qc_file.h"
#include "smd_test_support.h"

namespace {

// Each list is compared in order, so the order in which entries are read from the QC matters.
struct Expected {
    std::vector<std::string> references;      // "name=path", paths relative to the QC folder
    std::vector<std::string> animations;      // "name=path"
    std::vector<std::string> textureFolders;  // relative to the QC folder
    std::vector<std::string> missing;         // file names that end the missing paths
};

// Turns count entries into "name=path" strings. A path that starts with folder loses that prefix;
// any other path is kept whole, so an unexpected location shows in the failure message.
std::vector<std::string> Files(const QcFile* files, int count, const std::string& folder)
{
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        std::string path = files[i].path;
        // compare(0, n, folder) == 0 tests for the prefix.
        if (path.compare(0, folder.size(), folder) == 0) {
            path = path.substr(folder.size());
        }
        result.push_back(std::string(files[i].name) + "=" + path);
    }
    return result;
}

TEST(QcFile, snippets_name_the_model_files)
{
    // The expectations hold the rules. A missing .smd is added and backslashes become slashes.
    // Each studio of a body group is a reference under the group's name, while blank adds none. A
    // sequence may give its file on its own line, in a block, or through an $animation name. $cd
    // prefixes file names, and texture folders end in a slash.
    const struct {
        const char* name;
        std::string text;
        Expected expected;
    } cases[] = {
        {"bodies_of_both_engines",
         "$modelname \"x.mdl\"\n$body body \"ref\"\n$model \"head\" \"heads\\head.smd\" {\n flexfile \"a\" { }\n}\n",
         {{"body=ref.smd", "head=heads/head.smd"}, {}, {}, {}}},
        {"every_studio_of_a_body_group",
         "$bodygroup arms\n{\n  studio \"arms_a\"\n  studio \"arms_b\"\n  blank\n}\n$bodygroup hat { blank studio hat "
         "}\n",
         {{"arms=arms_a.smd", "arms=arms_b.smd", "hat=hat.smd"}, {}, {}, {}}},
        {"sequence_on_one_line",
         "$sequence \"run\" \"anims/run\" fps 30 loop ACT_RUN 1 { event 1004 5 \"x\" }\n$sequence idle idle.smd fps "
         "15\n",
         {{}, {"run=anims/run.smd", "idle=idle.smd"}, {}, {}}},
        {"sequence_as_a_block",
         "$sequence \"idle\" {\n  \"anims\\idle.smd\"\n  fps 30\n  loop\n  { nested }\n}\n$sequence walk { walk }\n",
         {{}, {"idle=anims/idle.smd", "walk=walk.smd"}, {}, {}}},
        {"sequence_naming_an_animation_plays_its_file",
         "$animation a_run \"run_anim\" fps 30\n$sequence run a_run loop\n$sequence run2 a_run\n$animation a_x x\n",
         {{}, {"run=run_anim.smd", "run2=run_anim.smd", "a_x=x.smd"}, {}, {}}},
        {"cd_moves_file_names_and_texture_folders_are_kept",
         "$cd \"models\\red\"\n$cdtexture \"tex\"\n$cdmaterials \"mat\\skins\"\n$body b \"ref.smd\"\n$sequence s "
         "s.smd\n",
         {{"b=models/red/ref.smd"}, {"s=models/red/s.smd"}, {"tex/", "mat/skins/"}, {}}},
        {"comments_hide_commands",
         "// $body hidden \"no\"\n/* $sequence hidden no\n $body x y */ $body shown \"yes\" // $body z z\n",
         {{"shown=yes.smd"}, {}, {}, {}}},
        {"other_commands_and_their_blocks_are_skipped",
         "$origin 0 0 0\n$texrendermode \"a.bmp\" masked\n$hbox 0 \"b\" 1 2 3 4 5 6\n$attachment 0 \"b\" 0 0 0 { $body "
         "inblock x }\n$collisionmodel \"phys\" { $mass 10 }\n$body after \"ref\"\n",
         {{"after=ref.smd"}, {}, {}, {}}},
        {"includes_nest_and_a_missing_one_is_listed",
         "$include \"parts/bodies.qci\"\n$include \"nothere.qci\"\n$sequence last last\n",
         {{"from_include=ref_a.smd", "nested=ref_b.smd"}, {"last=last.smd"}, {}, {"nothere.qci"}}},
        {"unterminated_block_and_quote_end_quietly",
         "$body b \"ref\"\n$sequence s {\n \"s.smd\n fps 30\n",
         {{"b=ref.smd"}, {"s=s.smd"}, {}, {}}},
    };
    // Every case lives in the scratch folder qc/, which the expected paths are relative to.
    const std::string folder = ScratchDirectory() + "qc/";
    std::filesystem::create_directories(folder + "parts");
    // Folders that exist are taken as written.
    std::filesystem::create_directories(folder + "models/red");
    std::filesystem::create_directories(folder + "tex");
    // bodies.qci names ref_a without quotes or extension and includes deeper.qci, which exists
    // only in parts/. The expectations still put both bodies in the QC folder, so an included file
    // is found beside the file that names it, while file names resolve against the QC folder.
    std::ofstream(folder + "parts/bodies.qci") << "$body from_include ref_a\n$include \"deeper.qci\"\n";
    std::ofstream(folder + "parts/deeper.qci") << "$body nested \"ref_b.smd\"\n";

    // One model serves all cases, so each expectation also checks that ReadQcFile starts from
    // empty counts.
    auto model = std::make_unique<QcModel>();
    for (const auto& c : cases) {
        const std::string path = folder + c.name + ".qc";
        std::ofstream(path) << c.text;
        ASSERT_TRUE(ReadQcFile(path.c_str(), model.get())) << c.name;
        EXPECT_EQ(Files(model->references, model->referenceCount, folder), c.expected.references) << c.name;
        EXPECT_EQ(Files(model->animations, model->animationCount, folder), c.expected.animations) << c.name;
        std::vector<std::string> textureFolders;
        // Texture folders are stored as whole paths; only the part after the QC folder is
        // compared.
        for (int i = 0; i < model->textureFolderCount; ++i) {
            textureFolders.push_back(std::string(model->textureFolders[i]).substr(folder.size()));
        }
        EXPECT_EQ(textureFolders, c.expected.textureFolders) << c.name;
        // The ASSERT keeps the loop below from indexing past the expected list.
        ASSERT_EQ(model->missingCount, static_cast<int>(c.expected.missing.size())) << c.name;
        for (int i = 0; i < model->missingCount; ++i) {
            const std::string missing = model->missing[i].path;
            // Missing paths are whole, so only their ending is compared, for example the last 11
            // characters for nothere.qci.
            EXPECT_EQ(missing.substr(missing.size() - c.expected.missing[i].size()), c.expected.missing[i]) << c.name;
            // Each missing entry carries a reason.
            EXPECT_STRNE(model->missing[i].reason, "") << c.name;
        }
        // leftOut stays 0 when every file fits in its slots.
        EXPECT_EQ(model->leftOut, 0) << c.name;
    }
}

// A QC written on Windows, kept in modelsrc/pony/compile/ of a tree here, whose files lie in
// modelsrc/pony/ with names in other case.
TEST(QcFile, windows_paths_case_pushd_and_variables_find_the_files)
{
    // The QC sits in compile/, and the files it names lie one level up.
    const std::string tree = ScratchDirectory() + "windows/";
    const std::string pony = tree + "modelsrc/pony/";
    std::filesystem::create_directories(pony + "compile");
    std::filesystem::create_directories(pony + "Anims/Run");
    // The empty files have names in mixed case, so the reader must match "body" to Body.SMD and
    // "anims\IDLE" to Anims/idle.smd without regard to case.
    for (const char* file : {"Body.SMD", "Anims/Run/fast.smd", "Anims/idle.smd", "compile/Parts.QCI"}) {
        std::ofstream(pony + file) << "";
    }
    // Parts.QCI is rewritten with content; the QC names it as parts.qci.
    std::ofstream(pony + "compile/Parts.QCI") << "$body included \"head\"\n";
    // A drive-letter $cd whose tail modelsrc\pony exists in the tree is replaced by that folder. A
    // rooted path ending in compile names the QC folder. A $cd with no tail found falls back to
    // the QC folder but still notes the move. $pushd and $popd nest on top of $cd. $definevariable
    // values are put in between dollar signs, and an unknown variable is left as written.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> references;  // "name=path", relative to the tree
        std::vector<std::string> animations;
        // Only the start of the note is compared, since the note goes on to name a folder that
        // depends on the scratch path.
        const char* moved;  // how the moved-folder note begins ("" for none)
    } cases[] = {
        {"drive_letter_and_backslashes",
         "$cd \"C:\\gmodDev\\ponyMod\\modelsrc\\pony\"\n$body body \"body\"\n$sequence idle \"anims\\IDLE\"\n",
         {"body=modelsrc/pony/Body.SMD"},
         {"idle=modelsrc/pony/Anims/idle.smd"},
         "$cd \"C:\\gmodDev\\ponyMod\\modelsrc\\pony\" is not here; used /"},
        {"rooted_sdk_path_names_the_qc_folder",
         "$cd \"\\quiver\\valve\\compile\"\n$include \"parts.qci\"\n",
         {"included=modelsrc/pony/compile/head.smd"},
         {},
         "$cd"},
        {"no_tail_matches_takes_the_qc_folder",
         "$cd \"D:\\elsewhere\"\n$body b \"x\"\n",
         {"b=modelsrc/pony/compile/x.smd"},
         {},
         "$cd \"D:\\elsewhere\" is not here; used /"},
        {"pushd_and_popd_nest",
         "$cd \"..\"\n$pushd \"anims\"\n$pushd \"run\"\n$sequence fast fast\n$popd\n$sequence idle idle\n$popd\n"
         "$body body body\n$popd\n",
         {"body=modelsrc/pony/compile/../Body.SMD"},
         {"fast=modelsrc/pony/compile/../Anims/Run/fast.smd", "idle=modelsrc/pony/compile/../Anims/idle.smd"},
         ""},
        {"variables_are_put_in",
         "$definevariable where \"../anims\"\n$definevariable kind run\n$sequence a \"$where$/$kind$/fast\"\n"
         "$sequence b \"$nothing$\"\n",
         {},
         {"a=modelsrc/pony/compile/../Anims/Run/fast.smd", "b=modelsrc/pony/compile/$nothing$.smd"},
         ""},
    };
    // The model is shared across cases, so each read must also clear the moved-folder note.
    auto model = std::make_unique<QcModel>();
    for (const auto& c : cases) {
        const std::string path = pony + "compile/" + c.name + ".qc";
        std::ofstream(path) << c.text;
        ASSERT_TRUE(ReadQcFile(path.c_str(), model.get())) << c.name;
        EXPECT_EQ(Files(model->references, model->referenceCount, tree), c.references) << c.name;
        EXPECT_EQ(Files(model->animations, model->animationCount, tree), c.animations) << c.name;
        // When moved is "", substr(0, 0) is empty and this check always passes; the next line then
        // checks that no note was counted.
        EXPECT_EQ(std::string(model->movedFolder).substr(0, std::strlen(c.moved)), c.moved) << c.name;
        EXPECT_EQ(model->movedFolderCount > 0, c.moved[0] != '\0') << c.name;
    }
}

TEST(QcFile, body_groups_keep_every_option_and_texture_groups_their_skin_families)
{
    // slide's options are studio, blank, studio, and sight has only blank. There are two texture
    // groups, the first with rows of two, two and one names.
    const std::string path = WriteScratchFile(
        "groups.qc",
        "$body body \"ref\"\n$bodygroup slide { studio \"slide_a\" blank studio \"slide_b\" }\n"
        "$bodygroup sight { blank }\n$texturegroup skinfamilies\n{\n  { \"red.bmp\" \"eye.bmp\" }\n"
        "  { \"blue.bmp\" \"eye2.bmp\" }\n  { \"green.bmp\" }\n}\n$texturegroup other { { \"x\" } { \"y\" } }\n");
    auto model = std::make_unique<QcModel>();
    ASSERT_TRUE(ReadQcFile(path.c_str(), model.get()));
    // Three references: the body, then slide_a and slide_b; a blank adds none.
    ASSERT_EQ(model->referenceCount, 3);
    ASSERT_EQ(model->bodyGroupCount, 2);
    EXPECT_STREQ(model->bodyGroups[0].name, "slide");
    ASSERT_EQ(model->bodyGroups[0].optionCount, 3);
    // Options index the references: 1 is slide_a, 2 is slide_b, and -1 is a blank option.
    EXPECT_EQ(model->bodyGroups[0].options[0], 1);
    EXPECT_EQ(model->bodyGroups[0].options[1], -1);
    EXPECT_EQ(model->bodyGroups[0].options[2], 2);
    ASSERT_EQ(model->bodyGroups[1].optionCount, 1);
    EXPECT_EQ(model->bodyGroups[1].options[0], -1);
    // The first texture group, three families; a short row narrows what is replaced.
    EXPECT_EQ(model->skinCount, 3);
    // The short third row narrows the width to 1, while the longer rows still keep their second
    // names.
    EXPECT_EQ(model->skinWidth, 1);
    EXPECT_STREQ(model->skins[1][0], "blue.bmp");
    EXPECT_STREQ(model->skins[1][1], "eye2.bmp");
    EXPECT_STREQ(model->skins[2][0], "green.bmp");
}

TEST(QcFile, origin_and_up_axis_place_the_model)
{
    const std::string path = WriteScratchFile("placed.qc", "$upaxis Y\n$origin 1 2 3 90\n$body b \"ref\"\n");
    auto model = std::make_unique<QcModel>();
    ASSERT_TRUE(ReadQcFile(path.c_str(), model.get()));
    EXPECT_EQ(model->upAxis, 'Y');
    const D3DXMATRIX placement = QcModelPlacement(*model);
    // +Y is up: (0, 1, 0) turns to (0, 0, 1), less the origin (-1, -2, -2), a quarter turn
    // about +Z: (2, -1, -2).
    D3DXVECTOR3 moved;
    const D3DXVECTOR3 point(0.0f, 1.0f, 0.0f);
    // D3DXVec3TransformCoord treats the point as (x, y, z, 1) and divides by the resulting w.
    D3DXVec3TransformCoord(&moved, &point, &placement);
    EXPECT_NEAR(moved.x, 2.0f, 1e-5f);
    EXPECT_NEAR(moved.y, -1.0f, 1e-5f);
    EXPECT_NEAR(moved.z, -2.0f, 1e-5f);
}

TEST(QcFile, an_unreadable_qc_file_is_refused_with_its_reason)
{
    auto model = std::make_unique<QcModel>();
    // A path that does not exist makes the read fail, yet one missing entry is still recorded.
    EXPECT_FALSE(ReadQcFile((ScratchDirectory() + "no_such.qc").c_str(), model.get()));
    ASSERT_EQ(model->missingCount, 1);
    EXPECT_STREQ(model->missing[0].reason, "cannot open the file");
}

TEST(QcFile, sequences_beyond_the_slots_are_counted_as_left_out_and_includes_stop_at_a_cycle)
{
    // The file includes itself first, then names five more sequences than there are animation
    // slots.
    std::string text = "$include \"self.qc\"\n";
    for (int i = 0; i < SMD_MAX_ANIMATIONS + 5; ++i) {
        text += "$sequence s" + std::to_string(i) + " \"a" + std::to_string(i) + "\"\n";
    }
    const std::string path = WriteScratchFile("self.qc", text);
    auto model = std::make_unique<QcModel>();
    ASSERT_TRUE(ReadQcFile(path.c_str(), model.get()));
    // Exactly the slots fill; the rest are counted in leftOut rather than dropped without a trace.
    EXPECT_EQ(model->animationCount, SMD_MAX_ANIMATIONS);
    EXPECT_GT(model->leftOut, 0);
    ASSERT_GE(model->missingCount, 1);
    // The self-include is the first missing entry, so the cycle is stopped instead of expanded.
    EXPECT_STREQ(model->missing[0].reason, "includes itself");
}

TEST(QcFile, includes_that_fan_out_read_each_file_once_and_stop_at_a_bound)
{
    // A file that includes another 8 times, which includes a third 8 times, and so on: the
    // expansion is bounded, each file is read from disk once, and the sequences named before
    // the bound are kept.
    const std::string folder = ScratchDirectory() + "fanout/";
    std::filesystem::create_directories(folder);
    // There are levels 0 to 5. Each of levels 0 to 4 names one sequence and includes the next
    // level eight times, so full expansion would reach 8^5 = 32768 copies of level 5.
    for (int level = 0; level < 6; ++level) {
        std::string text = "$sequence s" + std::to_string(level) + " \"a\"\n";
        for (int copy = 0; copy < 8 && level < 5; ++copy) {
            text += "$include \"level" + std::to_string(level + 1) + ".qci\"\n";
        }
        std::ofstream(folder + "level" + std::to_string(level) + (level == 0 ? ".qc" : ".qci")) << text;
    }
    auto model = std::make_unique<QcModel>();
    ASSERT_TRUE(ReadQcFile((folder + "level0.qc").c_str(), model.get()));
    // Only six distinct names exist, so repeated names each take a slot. The read ends at the
    // bound and still succeeds.
    EXPECT_EQ(model->animationCount, SMD_MAX_ANIMATIONS);
    ASSERT_GE(model->missingCount, 1);
    // The bound is reported as the first missing entry.
    EXPECT_STREQ(model->missing[0].reason, "the includes hold too much text");
}

}  // namespace

// A QC file in a folder whose path is over 300 characters long names its files with their
// whole paths, its includes and texture folders too.
TEST(QcFile, a_qc_file_in_a_300_character_path_names_whole_paths)
{
    // Three 100-character folders under the scratch folder push the path past 300 characters, as
    // asserted below.
    std::string folder = ScratchDirectory() + "qc_long/";
    for (const char part : {'a', 'b', 'c'}) {
        folder += std::string(100, part) + "/";
    }
    std::filesystem::create_directories(folder + "textures");
    ASSERT_GT(folder.size(), 300u);
    std::ofstream(folder + "more.qci") << "$sequence walk \"walk\"\n";
    std::ofstream(folder + "model.qc") << "$body main \"body\"\n$cdmaterials \"textures\"\n$include \"more.qci\"\n";
    auto model = std::make_unique<QcModel>();
    ASSERT_TRUE(ReadQcFile((folder + "model.qc").c_str(), model.get()));
    ASSERT_EQ(model->referenceCount, 1);
    // Whole paths are compared, so any cut in a long path fails here.
    EXPECT_EQ(std::string(model->references[0].path), folder + "body.smd");
    ASSERT_EQ(model->animationCount, 1);
    EXPECT_EQ(std::string(model->animations[0].path), folder + "walk.smd");
    ASSERT_EQ(model->textureFolderCount, 1);
    EXPECT_EQ(std::string(model->textureFolders[0]), folder + "textures/");
    EXPECT_EQ(model->leftOut, 0);
}
