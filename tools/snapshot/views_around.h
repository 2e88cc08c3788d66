// Pictures from views all around the model: a turntable (a row of views, or a numbered PNG a
// view) and a sprite sheet (every frame of the animation from each direction, with its JSON).
// Both come after the frames before the pictures; each returns the exit status.
#pragma once

#include <string>

#include "tools/snapshot/snapshot_options.h"

class App;

int WriteTurntable(App& app, const SnapshotOptions& options, const std::string& outputPath);
int WriteSpriteSheet(App& app, const SnapshotOptions& options, const std::string& outputPath);
