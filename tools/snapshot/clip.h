// The played animation as an animated picture or video: one loop (or --seconds) at the
// animation's own frame rate, frame k at k / fps seconds after --time. A GIF's palette is made
// from the clip itself, so the clip is rendered twice: once to count its colours, once to
// encode. Returns the exit status.
#pragma once

#include <string>

#include "tools/snapshot/snapshot_options.h"

class App;

int WriteClip(App& app, const SnapshotOptions& options, const std::string& outputPath);
