// The snapshot tool's command line: what to render, how, and where to write it.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32.h"

struct KeyPress {
    WPARAM virtualKey;
    int frame;
};

struct SnapshotOptions {
    std::string dataDirectory;  // empty: found as the viewer finds it
    int frames = 1;
    int width = 800;
    int height = 600;
    std::vector<KeyPress> keys;
    std::string outputPath = "snapshot.png";
    int fps = 30;
    double time = 0.0;
    std::vector<std::string> bodyGroups;  // NAME=OPTION
    int skin = 0;
    // A clean still: no on-screen text, a background of any colour or none (alpha 0), and N
    // times the pixels filtered down to the picture's size.
    bool hud = true;
    D3DCOLOR background = D3DCOLOR_ARGB(255, 0, 0, 255);
    int supersample = 1;
    // The camera about the framed centre, in radians (yaw and pitch as the mouse orbit turns);
    // unset, the viewer's start view.
    bool viewChosen = false;
    float yaw = 0.0f;
    float pitch = 0.0f;
    bool ortho = false;
    int turntable = 0;        // views evenly around the model; 0: one picture
    int sheetDirections = 0;  // sprite sheet: every frame from this many yaws; 0: none
    double seconds = 0.0;     // length of an animated output; 0: one loop of the animation
    // Batch: a thumbnail of every model under batchFolder into outFolder; each is rendered by
    // a run of this tool with passOn, the arguments other than --batch, --out-dir and --out.
    std::string batchFolder;
    std::string outFolder;
    std::vector<std::string> passOn;
};

// Reads the command line into options and the viewer's model arguments into line. 0 when the
// options are good; 1 after --help (usage written to stdout); 2 after a one-line error on
// stderr.
int ParseSnapshotOptions(int argc, char** argv, SnapshotOptions* options, CommandLine* line);

// One line "glimvar-snapshot: problem" on stderr; returns the exit code of bad input, 2.
int RefuseInput(const std::string& problem);
