// The JSON description of a sprite sheet in the array layout that game engines and sprite
// tools import: frames[] with each cell's rectangle ("frame": x, y, w, h), its source size and
// duration in milliseconds, plus the cell's direction and frame index; meta with the image's
// file name and size, and one frame tag a direction naming the frames it holds.
#pragma once

#include <string>

struct SheetLayout {
    std::string animation;  // the animation's name, in frame names and tags
    int directions = 0;     // rows, a direction each
    int frames = 0;         // columns, a frame each
    int cellWidth = 0;
    int cellHeight = 0;
    double frameSeconds = 0.0;  // how long each frame shows
};

// The yaw of direction d in degrees: directions evenly spaced from 0.
double DirectionDegrees(const SheetLayout& layout, int direction);

// The JSON text for the sheet written to imageName (a file name beside the JSON).
std::string SheetJson(const SheetLayout& layout, const std::string& imageName);
