// The folders one opening of a model looks in, each listed once: texture lookups and paths
// matched by case take a folder's entries from here instead of reading the folder again for
// every name they try. A folder is known by its identity, so spellings that reach one folder
// ("dir/", "dir/sub/../", a link to it) share one listing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win32/win32_platform.h"

struct SmdFolderEntry {
    std::string name;
    bool directory;
};

class SmdFolderListings {
public:
    // The entries of `folder` (a path ending in a separator, or empty for the working
    // directory) in the order the folder gives them, "." and ".." left out; none when it
    // cannot be listed.
    const std::vector<SmdFolderEntry>& Entries(const char* folder);

private:
    std::map<Win32FileIdentity, std::vector<SmdFolderEntry>> listings;
};
