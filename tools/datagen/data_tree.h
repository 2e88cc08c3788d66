// Writes the whole run-time data tree: the character's SMD files and textures, the sky cube
// map and the shade ramp, at the paths the viewer opens.
#pragma once

#include <string>

namespace datagen {

struct DataTreeSummary {
    int nodeCount = 0;
    int triangleCount = 0;
};

// detail 1 is the default character; larger values subdivide it (about detail^2 times the
// triangles). Returns false with a message in error when a file cannot be written.
bool WriteDataTree(const std::string& directory, double detail, DataTreeSummary& summary, std::string& error);

}  // namespace datagen
