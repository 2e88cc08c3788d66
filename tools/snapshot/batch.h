// Thumbnails of a whole folder: each model found is rendered by its own run of this tool (so a
// file that breaks its run leaves the others alone), under its own name in the output folder,
// and an index.html shows them with what failed to load.
#pragma once

#include "tools/snapshot/snapshot_options.h"

// The exit status: 0 when every model rendered, 1 when any failed, 2 when the folders are bad.
int RunBatch(const SnapshotOptions& options);
