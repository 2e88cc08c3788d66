// The models in a folder tree: every QC, and every reference SMD (one with triangles) that no QC
// there names, since a QC's thumbnail already shows its own files.
#pragma once

#include <string>
#include <vector>

// Paths under folder, sorted, as they were found (folder prefixed).
std::vector<std::string> FindModels(const std::string& folder);
