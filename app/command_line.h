// The viewer's command line: the model files to open and the animation played first. The
// snapshot tool reads the same arguments beside its own options.
#pragma once

#include <cstddef>

// Results of ReadCommandLine.
#define COMMAND_LINE_RUN 0
#define COMMAND_LINE_HELP 1
#define COMMAND_LINE_ERROR 2
#define COMMAND_LINE_VERSION 3

struct CommandLine {
    int modelPathCount = 0;
    const char* modelPaths[1 + 256] = {};  // a .qc, or a reference .smd and its animations
    const char* animation = nullptr;       // name, or index counted from 1; null: the first
    bool list = false;                     // --list: print what the model holds, open no window
    const char* dataDirectory = nullptr;   // --data: the viewer's data folder; null: found
    int width = 0;                         // --size: the client size to start with; 0: 800 by 600
    int height = 0;
    int materialRootCount = 0;
    const char* materialRoots[8] = {};  // --materials DIR: Source materials roots, searched first
};

// Takes argv[*index] when it is one of the viewer's arguments: --animation, --materials or
// --data with its value, --list, or a model path (everything not starting with '-', and everything after "--"). Returns
// false with the reason in error when it is neither or a value is missing; *index is then
// the last argument taken.
bool TakeViewerArgument(int argc, char** argv, int* index, bool* afterOptions, CommandLine* line, char* error,
                        size_t errorSize);

// Checks the model paths: each names an existing regular file, and a .qc comes alone; and that
// each --materials names a folder.
bool CheckModelPaths(const CommandLine& line, char* error, size_t errorSize);

// The whole command line of glimvar-toon: COMMAND_LINE_RUN, COMMAND_LINE_HELP (--help),
// COMMAND_LINE_VERSION (--version) or COMMAND_LINE_ERROR with the reason in error.
int ReadCommandLine(int argc, char** argv, CommandLine* line, char* error, size_t errorSize);

// Whether path ends in extension (".qc", any case).
bool HasExtension(const char* path, const char* extension);

// WIDTHxHEIGHT, each from 1 to 8192.
bool ReadSize(const char* text, int* width, int* height);

extern const char kViewerUsage[];
extern const char kViewerVersion[];
