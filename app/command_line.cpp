// The viewer's command line: options, model paths and their checks.
#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/win32/win32.h"

// Printed as it stands and never parsed, so changing an option in TakeViewerArgument or
// ReadCommandLine leaves this text unchanged; it has to be edited alongside them.
const char kViewerUsage[] =
    "usage: glimvar-toon [--size WxH] [--animation NAME|INDEX] [--data DIR] [--materials DIR ...]\n"
    "                    [MODEL.qc | REFERENCE.smd [ANIMATION.smd ...]]\n"
    "       glimvar-toon --list [--animation NAME|INDEX] MODEL.qc | REFERENCE.smd [ANIMATION.smd ...]\n"
    "       glimvar-toon --help | --version\n"
    "\n"
    "  With no model the default character is shown. A .qc file, or a reference .smd with any\n"
    "  number of animation .smd files, opens that model instead.\n"
    "  --animation NAME|INDEX  the animation played first: its index counted from 1, its name,\n"
    "                          or a part of one name\n"
    "  --size WxH              the window's client size at the start (default 800x600)\n"
    "  --data DIR              the folder of the viewer's effect, sky cube and shade ramp\n"
    "  --materials DIR         a folder where Source materials (VMT and VTF files) are looked for\n"
    "  --list                  print the model's animations and the files it could not read,\n"
    "                          open no window\n"
    "\n"
    "Mouse:\n"
    "  left drag               turn the view around the model's centre\n"
    "  middle or Shift+left    move the view across\n"
    "  wheel                   zoom toward the model's centre\n"
    "  right drag              turn the camera where it stands\n"
    "Keys:\n"
    "  W/S A/D R/F             walk, strafe, rise      Q/E  roll\n"
    "  keypad 4/6 5/8 7/9      move the light along x, y, z\n"
    "  1 3 7                   front, side, top view   Home  frame the model and the light again\n"
    "  Space                   wireframe / solid       Tab, Shift+Tab, PgDn, PgUp  next / previous animation\n"
    "  P                       pause                   . ,  next / previous key frame while paused\n"
    "  + -                     double / halve the playback speed\n"
    "  B, Shift+B              next option of the body group, next body group   K  next skin\n"
    "  L                       list the animations and the files not loaded\n"
    "  F12                     save the picture        Esc  quit\n"
    "  Shift+F12               record the played animation's loop as an animated PNG\n"
    "\n"
    "Files:\n"
    "  The effect, sky cube, shade ramp and default character come from Shaders/, Textures/ and\n"
    "  Model/ in the working directory (without a model of the user's), else beside the executable\n"
    "  (run/) or under its install prefix (share/glimvar-toon/), or from --data. F12 writes\n"
    "  glimvar-DATE-TIME.png into the directory the viewer was started from; when that takes no\n"
    "  file, into XDG_PICTURES_DIR (environment or ~/.config/user-dirs.dirs), else the home folder;\n"
    "  Shift+F12 writes glimvar-DATE-TIME.apng the same way.\n";

const char kViewerVersion[] = "glimvar-toon 1.0\n";

bool ReadSize(const char* text, int* width, int* height)
{
    // strtol skips leading blanks and accepts a sign; for "800x600" it stops with end on the 'x',
    // and 'x' is the only separator accepted.
    char* end = nullptr;
    const long parsedWidth = std::strtol(text, &end, 10);
    if (end == text || *end != 'x') {
        return false;
    }
    // The height is parsed from just after the 'x' and must run to the end of the text, so
    // "800x600px" and "800x" are refused.
    const char* heightText = end + 1;
    const long parsedHeight = std::strtol(heightText, &end, 10);
    // The range check also catches strtol overflow, which clamps to LONG_MAX or LONG_MIN, and
    // rejects "0x600" and "-5x600". Width and height are written only on success, so a failed read
    // leaves them as they were (0 means the default size).
    if (end == heightText || *end != '\0' || parsedWidth < 1 || parsedWidth > 8192 || parsedHeight < 1 ||
        parsedHeight > 8192) {
        return false;
    }
    *width = static_cast<int>(parsedWidth);
    *height = static_cast<int>(parsedHeight);
    return true;
}

bool HasExtension(const char* path, const char* extension)
{
    const size_t length = std::strlen(path);
    const size_t extensionLength = std::strlen(extension);
    // The path must be strictly longer than the extension: "a.qc" (4 > 3) matches, but ".qc" alone
    // does not. Case is ignored, so "MODEL.QC" also matches.
    return length > extensionLength && strcasecmp(path + length - extensionLength, extension) == 0;
}

bool TakeViewerArgument(int argc, char** argv, int* index, bool* afterOptions, CommandLine* line, char* error,
                        size_t errorSize)
{
    const char* argument = argv[*index];
    // A lone "-" and any argument after "--" are taken as model paths, not options.
    if (*afterOptions || argument[0] != '-' || argument[1] == '\0') {
        // The capacity comes from the array itself, 257 paths; when it is full, the message
        // reports that count.
        if (line->modelPathCount == static_cast<int>(sizeof line->modelPaths / sizeof line->modelPaths[0])) {
            std::snprintf(error, errorSize, "too many model files (at most %d)", line->modelPathCount);
            return false;
        }
        line->modelPaths[line->modelPathCount++] = argument;
        return true;
    }
    if (std::strcmp(argument, "--") == 0) {
        *afterOptions = true;
        return true;
    }
    if (std::strcmp(argument, "--animation") == 0) {
        // A value option refuses a missing or empty next argument. On success the pre-increment
        // leaves *index on the value, so the caller's ++i steps past it.
        if (*index + 1 >= argc || argv[*index + 1][0] == '\0') {
            std::snprintf(error, errorSize, "--animation needs a name or an index");
            return false;
        }
        // When --animation or --data is given twice, the later value replaces the earlier one.
        line->animation = argv[++*index];
        return true;
    }
    if (std::strcmp(argument, "--data") == 0) {
        if (*index + 1 >= argc || argv[*index + 1][0] == '\0') {
            std::snprintf(error, errorSize, "--data needs a folder");
            return false;
        }
        line->dataDirectory = argv[++*index];
        return true;
    }
    if (std::strcmp(argument, "--list") == 0) {
        line->list = true;
        return true;
    }
    if (std::strcmp(argument, "--materials") == 0) {
        if (*index + 1 >= argc || argv[*index + 1][0] == '\0') {
            std::snprintf(error, errorSize, "--materials needs a folder");
            return false;
        }
        // At most 8 --materials folders are accepted, a limit taken from the array size.
        if (line->materialRootCount == static_cast<int>(sizeof line->materialRoots / sizeof line->materialRoots[0])) {
            std::snprintf(error, errorSize, "too many --materials folders (at most %d)", line->materialRootCount);
            return false;
        }
        line->materialRoots[line->materialRootCount++] = argv[++*index];
        return true;
    }
    // --size, --help and --version never reach here, because ReadCommandLine handles them before
    // calling this.
    std::snprintf(error, errorSize, "unknown option %s", argument);
    return false;
}

bool CheckModelPaths(const CommandLine& line, char* error, size_t errorSize)
{
    // Folders are checked before model paths, so a bad --materials is reported even when a model
    // path is also bad.
    for (int i = 0; i < line.materialRootCount; ++i) {
        const DWORD attributes = GetFileAttributesA(line.materialRoots[i]);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            std::snprintf(error, errorSize, "--materials: not a folder: %s", line.materialRoots[i]);
            return false;
        }
    }
    for (int i = 0; i < line.modelPathCount; ++i) {
        const char* path = line.modelPaths[i];
        const DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            std::snprintf(error, errorSize, "no such file: %s", path);
            return false;
        }
        // Only attributes exactly equal to FILE_ATTRIBUTE_NORMAL pass; a folder, or a file with
        // any other attribute flag set, is reported as not a regular file.
        if (attributes != FILE_ATTRIBUTE_NORMAL) {
            std::snprintf(error, errorSize, "not a regular file: %s", path);
            return false;
        }
        // A .qc is refused next to any other path, wherever it stands in the list.
        if (HasExtension(path, ".qc") && line.modelPathCount > 1) {
            std::snprintf(error, errorSize, "a .qc file names the whole model and comes alone: %s", path);
            return false;
        }
    }
    return true;
}

int ReadCommandLine(int argc, char** argv, CommandLine* line, char* error, size_t errorSize)
{
    bool afterOptions = false;
    // Arguments are taken left to right, so an error in an earlier argument is returned before a
    // later --help is seen. After "--", even "--help" counts as a model path.
    for (int i = 1; i < argc; ++i) {
        if (!afterOptions && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) {
            return COMMAND_LINE_HELP;
        }
        if (!afterOptions && std::strcmp(argv[i], "--version") == 0) {
            return COMMAND_LINE_VERSION;
        }
        if (!afterOptions && std::strcmp(argv[i], "--size") == 0) {
            // A missing value and a malformed one give the same message.
            if (i + 1 >= argc || !ReadSize(argv[i + 1], &line->width, &line->height)) {
                std::snprintf(error, errorSize, "--size takes WIDTHxHEIGHT, each from 1 to 8192");
                return COMMAND_LINE_ERROR;
            }
            ++i;
            continue;
        }
        if (!TakeViewerArgument(argc, argv, &i, &afterOptions, line, error, errorSize)) {
            return COMMAND_LINE_ERROR;
        }
    }
    // This is checked after the loop, so --list may come before or after the model path.
    if (line->list && line->modelPathCount == 0) {
        std::snprintf(error, errorSize, "--list needs a model");
        return COMMAND_LINE_ERROR;
    }
    // The file system is consulted only after every argument has parsed.
    return CheckModelPaths(*line, error, errorSize) ? COMMAND_LINE_RUN : COMMAND_LINE_ERROR;
}
