// Writes reference and animation files in the SMD text format, version 1.
#pragma once

#include <string>

#include "model.h"

namespace datagen {

// Both return false when the file cannot be written completely.
bool WriteReferenceSmd(const std::string& path, const Reference& reference);
bool WriteAnimationSmd(const std::string& path, const std::vector<SkeletonNode>& nodes, const Animation& animation);

}  // namespace datagen
