// The viewer's command line: options, model paths and their checks.
#include "app/command_line.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/win32/win32.h"

const char kViewerUsage[] =
    "usage: glimvar-toon [--animation NAME|INDEX] [--list] [--materials DIR ...]\n"
    "                    [MODEL.qc | REFERENCE.smd [ANIMATION.smd ...]]\n"
    "  With no model the default character is shown. --animation names the animation played\n"
    "  first: its index counted from 1, its name, or a part of one name. --list prints the\n"
    "  model's animations and the files it could not read, and opens no window. --materials\n"
    "  adds a folder where Source materials (VMT and VTF files) are looked for.\n";

bool HasExtension(const char* path, const char* extension)
{
    const size_t length = std::strlen(path);
    const size_t extensionLength = std::strlen(extension);
    return length > extensionLength && strcasecmp(path + length - extensionLength, extension) == 0;
}

bool TakeViewerArgument(int argc, char** argv, int* index, bool* afterOptions, CommandLine* line, char* error,
                        size_t errorSize)
{
    const char* argument = argv[*index];
    if (*afterOptions || argument[0] != '-' || argument[1] == '\0') {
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
        if (*index + 1 >= argc || argv[*index + 1][0] == '\0') {
            std::snprintf(error, errorSize, "--animation needs a name or an index");
            return false;
        }
        line->animation = argv[++*index];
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
        if (line->materialRootCount == static_cast<int>(sizeof line->materialRoots / sizeof line->materialRoots[0])) {
            std::snprintf(error, errorSize, "too many --materials folders (at most %d)", line->materialRootCount);
            return false;
        }
        line->materialRoots[line->materialRootCount++] = argv[++*index];
        return true;
    }
    std::snprintf(error, errorSize, "unknown option %s", argument);
    return false;
}

bool CheckModelPaths(const CommandLine& line, char* error, size_t errorSize)
{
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
        if (attributes != FILE_ATTRIBUTE_NORMAL) {
            std::snprintf(error, errorSize, "not a regular file: %s", path);
            return false;
        }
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
    for (int i = 1; i < argc; ++i) {
        if (!afterOptions && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) {
            return COMMAND_LINE_HELP;
        }
        if (!TakeViewerArgument(argc, argv, &i, &afterOptions, line, error, errorSize)) {
            return COMMAND_LINE_ERROR;
        }
    }
    if (line->list && line->modelPathCount == 0) {
        std::snprintf(error, errorSize, "--list needs a model");
        return COMMAND_LINE_ERROR;
    }
    return CheckModelPaths(*line, error, errorSize) ? COMMAND_LINE_RUN : COMMAND_LINE_ERROR;
}
