// Parsing the snapshot tool's options. Each bad value is refused with one line naming it.
#include "tools/snapshot/snapshot_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3dx9/d3dx9.h"

namespace {

// Printed to stdout by --help, and used nowhere else in this file. It lists the options TakesValue
// knows, plus the flags --no-hud, --ortho and --sheet that TakeArgument handles itself.
const char kUsage[] =
    "usage: glimvar-snapshot [--data DIR] [--frames N] [--size WxH] [--animation NAME|INDEX]\n"
    "                        [--fps N] [--time SECONDS] [--bodygroup NAME=OPTION ...] [--skin N]\n"
    "                        [--key KEY@FRAME ...] [--out FILE.png|FOLDER/] [--materials DIR ...]\n"
    "                        [--out CLIP.gif|.apng|.webm|.mp4 [--seconds S]]\n"
    "                        [--no-hud] [--background #RRGGBB|transparent] [--supersample 2..4]\n"
    "                        [--view front|side|back|top|three-quarter] [--yaw DEG] [--pitch DEG]\n"
    "                        [--ortho] [--turntable N | --sheet [DIRECTIONS]]\n"
    "                        [MODEL.qc | REFERENCE.smd [ANIMATION.smd ...]]\n"
    "       glimvar-snapshot --batch DIR --out-dir OUT [options of a still]\n"
    "  KEY: a letter, SPACE, ESC, HOME, NUM4..NUM9, TAB, PGUP, PGDN, \",\", \".\", \"+\", \"-\", SHIFT\n"
    "  (held from then on) or F12;\n"
    "  FRAME counts from 1. --yaw and --pitch turn the eye further from the --view (front when\n"
    "  not given), as the mouse orbit does. --turntable writes a row of N views, or N numbered\n"
    "  PNGs when --out names a folder. --sheet writes every frame of the animation from\n"
    "  DIRECTIONS yaws (8 when not given), a row a direction, and a JSON file beside the PNG.\n"
    "  Turntables and sheets are drawn without the on-screen text.\n"
    "  An animated --out holds one loop of the animation (or S seconds) at its frame rate.\n"
    "  --batch writes a thumbnail (without the on-screen text) of every QC and reference SMD\n"
    "  under DIR, and OUT/index.html listing them and what failed to load.\n";

// Maps a --key name to a Windows virtual-key code and returns true when the name is known. A
// letter of either case gives its capital, which is the letter key's code. NUMn gives VK_NUMPAD0 +
// n, so NUM6 is VK_NUMPAD0 + 6. Any other name, NUM0 to NUM3 among them, returns false and leaves
// *virtualKey untouched.
bool ParseKeyName(const std::string& name, WPARAM* virtualKey)
{
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        *virtualKey = static_cast<WPARAM>(name[0]);
    } else if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        *virtualKey = static_cast<WPARAM>(name[0] - 'a' + 'A');
    } else if (name == "SPACE") {
        *virtualKey = VK_SPACE;
    } else if (name == "ESC") {
        *virtualKey = VK_ESCAPE;
    } else if (name == "HOME") {
        *virtualKey = VK_HOME;
    } else if (name == "TAB") {
        *virtualKey = VK_TAB;
    } else if (name == "PGUP") {
        *virtualKey = VK_PRIOR;
    } else if (name == "PGDN") {
        *virtualKey = VK_NEXT;
    } else if (name == ",") {
        *virtualKey = VK_OEM_COMMA;
    } else if (name == ".") {
        *virtualKey = VK_OEM_PERIOD;
    } else if (name == "+") {
        *virtualKey = VK_OEM_PLUS;
    } else if (name == "-") {
        *virtualKey = VK_OEM_MINUS;
    } else if (name == "SHIFT") {
        *virtualKey = VK_SHIFT;
    } else if (name == "F12") {
        *virtualKey = VK_F12;
    } else if (name.size() == 4 && name.compare(0, 3, "NUM") == 0 && name[3] >= '4' && name[3] <= '9') {
        *virtualKey = static_cast<WPARAM>(VK_NUMPAD0 + (name[3] - '0'));
    } else {
        return false;
    }
    return true;
}

// Reads a base-10 whole number that must fill the text and lie in [low, high]; on refusal *value
// is unchanged. "12" passes, while "12x" and "" fail, because end must reach the terminator past
// at least one digit. strtol skips leading spaces, so " 12" passes.
bool ParseWhole(const char* text, long low, long high, int* value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    *value = static_cast<int>(parsed);
    return true;
}

// Whole numbers from 1 to 1000000, used for --frames, --skin, a key's frame and each side of
// --size.
bool ParsePositive(const char* text, int* value) { return ParseWhole(text, 1, 1000000, value); }

// WxH, each from 1 to 8192.
bool ParseSize(const char* text, int* width, int* height)
{
    // Splits at the first 'x', so "800x600" gives "800" and "600". Both halves go through
    // ParsePositive, so "x600", "800x" and "800x600x1" fail; the 8192 caps are tested after both
    // halves parse.
    const char* times = std::strchr(text, 'x');
    if (times == nullptr) {
        return false;
    }
    const std::string widthText(text, times);
    return ParsePositive(widthText.c_str(), width) && ParsePositive(times + 1, height) && *width <= 8192 &&
           *height <= 8192;
}

// Degrees to radians, so 90 becomes π/2 ≈ 1.571. Up to ten turns either way are accepted.
bool ParseDegrees(const char* text, float* radians)
{
    char* end = nullptr;
    const double degrees = std::strtod(text, &end);
    // The negated test also refuses NaN, which fails every comparison; "inf" parses but fails the
    // bound.
    if (end == text || *end != '\0' || !(std::fabs(degrees) <= 3600.0)) {
        return false;
    }
    *radians = static_cast<float>(degrees * D3DX_PI / 180.0);
    return true;
}

// #RRGGBB or RRGGBB, opaque; "transparent": alpha 0.
bool ParseBackground(const std::string& text, D3DCOLOR* color)
{
    // Tested before the hex path, so the word is never read as colour digits.
    if (text == "transparent") {
        *color = D3DCOLOR_ARGB(0, 0, 0, 0);
        return true;
    }
    // The '#' is optional: "#FF8000" and "ff8000" both give 0xFFFF8000, the opaque alpha byte set
    // over the 24 parsed bits in D3DCOLOR's ARGB order.
    const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    // Exactly six hex digits, so strtoul never sees a sign, a space or a 0x prefix, and its result
    // fits in 24 bits.
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    *color = 0xFF000000u | static_cast<D3DCOLOR>(std::strtoul(hex.c_str(), nullptr, 16));
    return true;
}

// A --view preset in degrees; TakeValue converts it to radians when storing it in the options.
struct NamedView {
    const char* name;
    float yawDegrees;
    float pitchDegrees;
};

// The side is seen from +X, as the viewer's preset view shows it; three-quarter lies between
// the front and that side, a little from above.
const NamedView kViews[] = {
    {"front", 0.0f, 0.0f}, {"side", -90.0f, 0.0f},           {"back", 180.0f, 0.0f},
    {"top", 0.0f, 90.0f},  {"three-quarter", -45.0f, 20.0f},
};

// Whether an option is followed by a value argument. It must name every option TakeValue handles:
// a name missing here goes to the viewer's parser, and TakeValue reads any name it does not match
// as --key.
bool TakesValue(const std::string& option)
{
    for (const char* name :
         {"--data", "--frames", "--size", "--out", "--key", "--fps", "--time", "--bodygroup", "--skin", "--background",
          "--supersample", "--view", "--yaw", "--pitch", "--turntable", "--batch", "--out-dir", "--seconds"}) {
        if (option == name) {
            return true;
        }
    }
    return false;
}

// Applies one option that takes a value; "" when it is good, else the problem.
std::string TakeValue(const std::string& option, const char* value, SnapshotOptions* options, float* extraYaw,
                      float* extraPitch)
{
    // Only names for which TakesValue is true reach this chain, so the final else handles --key.
    if (option == "--data") {
        options->dataDirectory = value;
    } else if (option == "--frames") {
        if (!ParsePositive(value, &options->frames)) {
            return "--frames takes a whole number from 1";
        }
    } else if (option == "--size") {
        if (!ParseSize(value, &options->width, &options->height)) {
            return "--size takes WIDTHxHEIGHT, each from 1 to 8192";
        }
    } else if (option == "--fps") {
        if (!ParseWhole(value, 1, 1000, &options->fps)) {
            return "--fps takes a whole number from 1 to 1000";
        }
    } else if (option == "--time") {
        char* end = nullptr;
        options->time = std::strtod(value, &end);
        // The value is stored before it is checked, and the refusal ends the parse. The negated
        // range test also refuses NaN.
        if (end == value || *end != '\0' || !(options->time >= 0.0 && options->time <= 1e6)) {
            return "--time takes seconds from 0";
        }
    } else if (option == "--bodygroup") {
        options->bodyGroups.push_back(value);
    } else if (option == "--skin") {
        if (!ParsePositive(value, &options->skin)) {
            return "--skin takes a skin family's number from 1";
        }
        // Users count skin families from 1, but options->skin counts from 0. So --skin 1 stores 0,
        // which ChooseShown leaves as the default skin.
        --options->skin;
    } else if (option == "--out") {
        options->outputPath = value;
    } else if (option == "--seconds") {
        char* end = nullptr;
        options->seconds = std::strtod(value, &end);
        // Only lengths above 0 are taken, since 0 in the options means one loop of the animation.
        if (end == value || *end != '\0' || !(options->seconds > 0.0 && options->seconds <= 3600.0)) {
            return "--seconds takes a length from 0 to 3600 seconds";
        }
    } else if (option == "--batch") {
        options->batchFolder = value;
    } else if (option == "--out-dir") {
        options->outFolder = value;
    } else if (option == "--background") {
        if (!ParseBackground(value, &options->background)) {
            return "--background takes #RRGGBB or transparent";
        }
    } else if (option == "--supersample") {
        if (!ParseWhole(value, 1, 4, &options->supersample)) {
            return "--supersample takes 1 to 4";
        }
    } else if (option == "--view") {
        const NamedView* found = nullptr;
        // Scans every preset and keeps the last match; the names are distinct, so at most one
        // matches.
        for (const NamedView& view : kViews) {
            found = std::strcmp(view.name, value) == 0 ? &view : found;
        }
        if (found == nullptr) {
            return "--view takes front, side, back, top or three-quarter";
        }
        // A later --view replaces an earlier one. --yaw and --pitch go to the extras instead, so
        // they add on top of the preset.
        options->yaw = found->yawDegrees * D3DX_PI / 180.0f;
        options->pitch = found->pitchDegrees * D3DX_PI / 180.0f;
        options->viewChosen = true;
    } else if (option == "--yaw" || option == "--pitch") {
        // The extras are summed into yaw and pitch only after all arguments. So "--yaw 30 --view
        // side" and "--view side --yaw 30" both give -90 + 30 = -60 degrees; a repeated --yaw
        // replaces the earlier extra.
        if (!ParseDegrees(value, option == "--yaw" ? extraYaw : extraPitch)) {
            return option + " takes degrees";
        }
        options->viewChosen = true;
    } else if (option == "--turntable") {
        if (!ParseWhole(value, 1, 360, &options->turntable)) {
            return "--turntable takes a number of views from 1 to 360";
        }
    } else {
        // KEY@FRAME is split at the first '@': "SPACE@3" presses the space bar before frame 3.
        // Each --key appends one press, so the same key may be given for several frames.
        const std::string key = value;
        const size_t at = key.find('@');
        KeyPress press{};
        if (at == std::string::npos || !ParseKeyName(key.substr(0, at), &press.virtualKey) ||
            !ParsePositive(key.c_str() + at + 1, &press.frame)) {
            return "bad key \"" + key + "\"";
        }
        options->keys.push_back(press);
    }
    return "";
}

}  // namespace

// Every refusal in the parse, in main and in the view writers goes through here. Each gives a
// single stderr line and exit code 2.
int RefuseInput(const std::string& problem)
{
    std::fprintf(stderr, "glimvar-snapshot: %s\n", problem.c_str());
    return 2;
}

namespace {

// State of the parse beyond the options themselves.
struct Parse {
    // Set only through TakeViewerArgument. Once it is true, every later argument goes to the
    // viewer's parser, even --help or a name TakesValue knows.
    bool afterOptions = false;
    // Records --out so the batch check can refuse it: outputPath has a default, so its value
    // cannot show whether it was given.
    bool outGiven = false;
    // Offsets from --yaw and --pitch in radians, kept apart from the --view angles until the parse
    // ends.
    float extraYaw = 0.0f;
    float extraPitch = 0.0f;
};

// Takes argv[*index] and its value, if any: 0, 1 after --help, 2 after a refusal.
int TakeArgument(int argc, char** argv, int* index, SnapshotOptions* options, CommandLine* line, Parse* parse)
{
    const std::string option = argv[*index];
    // Returns 1 at once, so arguments after --help are not checked, and main exits with 0.
    if (!parse->afterOptions && (option == "--help" || option == "-h")) {
        std::fputs(kUsage, stdout);
        return 1;
    }
    // The value assigned is whether the option is --ortho, so --ortho sets ortho to true and
    // --no-hud sets hud to false.
    if (!parse->afterOptions && (option == "--no-hud" || option == "--ortho")) {
        (option == "--ortho" ? options->ortho : options->hud) = option == "--ortho";
        return 0;
    }
    if (!parse->afterOptions && option == "--sheet") {
        // The number of directions may be left out.
        options->sheetDirections = 8;
        // The next argument is taken as the count only when it is all digits. So "--sheet
        // model.qc" leaves the model for the viewer, while "--sheet 0" or "--sheet 99" is consumed
        // and refused.
        if (*index + 1 < argc && std::strspn(argv[*index + 1], "0123456789") == std::strlen(argv[*index + 1]) &&
            !ParseWhole(argv[++*index], 1, 64, &options->sheetDirections)) {
            return RefuseInput("--sheet takes a number of directions from 1 to 64");
        }
        return 0;
    }
    // Anything after the end of options, and any argument this tool gives no value, goes to the
    // viewer's own argument parser, which writes its problem into error.
    if (parse->afterOptions || !TakesValue(option)) {
        char error[MAX_PATH + 64];
        return TakeViewerArgument(argc, argv, index, &parse->afterOptions, line, error, sizeof error)
                   ? 0
                   : RefuseInput(error);
    }
    // An option that needs a value but comes last is refused rather than read past argv.
    if (*index + 1 >= argc) {
        return RefuseInput("missing value after " + option);
    }
    parse->outGiven = parse->outGiven || option == "--out";
    // The value's index is consumed here, so the caller's loop resumes after it.
    const std::string problem = TakeValue(option, argv[++*index], options, &parse->extraYaw, &parse->extraPitch);
    return problem.empty() ? 0 : RefuseInput(problem);
}

}  // namespace

// Walks argv once, letting TakeArgument consume each option with its value. Any nonzero result is
// returned at once. The checks that need the whole line come after the loop.
int ParseSnapshotOptions(int argc, char** argv, SnapshotOptions* options, CommandLine* line)
{
    Parse parse;
    for (int i = 1; i < argc; ++i) {
        // Remembers where this argument began, since TakeArgument may move i past its value.
        const int first = i;
        // Computed before TakeArgument moves i. After the end of options these names count as
        // plain arguments and are passed on.
        const bool batchOwn =
            !parse.afterOptions && (std::strcmp(argv[i], "--batch") == 0 || std::strcmp(argv[i], "--out-dir") == 0 ||
                                    std::strcmp(argv[i], "--out") == 0);
        if (const int result = TakeArgument(argc, argv, &i, options, line, &parse)) {
            return result;
        }
        // Every argument but the batch's own goes on to the run of each model.
        for (int a = first; !batchOwn && a <= i; ++a) {
            // Copies the option and every value it consumed, from first up to the new i.
            options->passOn.push_back(argv[a]);
        }
    }
    // Added after every --view has been read, so the extras turn the eye from the chosen preset,
    // or from the front at 0 when no preset was given.
    options->yaw += parse.extraYaw;
    options->pitch += parse.extraPitch;
    // Turntables and sheets are pictures of the model alone: the text would repeat in every cell.
    if (options->turntable > 0 || options->sheetDirections > 0) {
        options->hud = false;
    }
    // Checked after the whole line, so the order of the two options makes no difference.
    if (options->turntable > 0 && options->sheetDirections > 0) {
        return RefuseInput("--turntable and --sheet cannot be combined");
    }
    // Refused unless both are given or neither.
    if (options->batchFolder.empty() != options->outFolder.empty()) {
        return RefuseInput("--batch and --out-dir go together");
    }
    // Model files are refused here because a batch finds its own; outGiven is needed because
    // outputPath always has a default.
    if (!options->batchFolder.empty() &&
        (parse.outGiven || line->modelPathCount > 0 || options->turntable > 0 || options->sheetDirections > 0)) {
        return RefuseInput("--batch makes one still of each model it finds: no --out, model files, turntable or sheet");
    }
    char error[MAX_PATH + 64];
    // Model paths are checked last, once every argument has been read into line.
    if (!CheckModelPaths(*line, error, sizeof error)) {
        return RefuseInput(error);
    }
    return 0;
}
