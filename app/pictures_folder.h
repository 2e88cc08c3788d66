// Where F12 puts its picture when the directory the viewer was started from takes no file:
// the user's pictures folder as the desktop names it.
#pragma once

#include <cstddef>

// XDG_PICTURES_DIR from the environment; else its line in the user-dirs file
// ($XDG_CONFIG_HOME/user-dirs.dirs, or ~/.config/user-dirs.dirs), with $HOME expanded. False,
// with folder empty, when neither names one or it does not fit in size bytes.
bool FindPicturesFolder(char* folder, size_t size);
