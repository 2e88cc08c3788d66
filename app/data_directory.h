// The viewer's own data (effect, sky cube, shade ramp, default character): in the working
// directory, else beside the executable (the build tree's run/) or under its install prefix.
#pragma once

#include <cstddef>

// Writes the directory that holds the data, ending in '/', or "" for the working directory
// (also when no candidate holds it: start-up then reports what is missing). The working
// directory comes first only when asked: with a model of the user's it is often the model's
// folder, whose files are no data of the viewer's.
void FindDataDirectory(char* directory, size_t size, bool workingDirectoryFirst);

// Enters directory (as FindDataDirectory wrote it) and empties it, so that the data files are
// found by their own relative paths, as the default character's start-up expects. False,
// with directory kept, when it cannot be entered.
bool EnterDataDirectory(char* directory);

// path (with or without a leading "./") under directory, in buffer; path itself when
// directory is empty.
const char* DataFilePath(const char* directory, const char* path, char* buffer, size_t size);
