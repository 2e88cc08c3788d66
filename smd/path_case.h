// Paths as a model source written on Windows gives them, found on a file system that tells
// case apart: "Body.SMD" for body.smd, "MODELS\man" for models/man.
#pragma once

#include <cstddef>

class SmdFolderListings;

// Finds the file or folder that path names when each of its parts may differ in case: a part
// that is missing as written is matched without regard to case among its folder's entries,
// taken from listings (each folder listed once for all the paths of an opening). Writes the
// path found to found (size bytes) and returns true; false when some part matches nothing.
bool FindPathIgnoringCase(const char* path, char* found, size_t size, SmdFolderListings* listings);

// A folder named by a path that does not exist here (a drive letter, backslashes, another
// machine's tree): the longest tail of its folders that names the folder near, or one of its
// ancestors, where that folder is. "C:\work\modelsrc\pony" for a folder near of
// /home/me/modelsrc/pony/compile/ gives /home/me/modelsrc/pony/. Writes it to found, ending in
// '/', and returns true; false when no tail names one.
bool FindMovedFolder(const char* path, const char* near, char* found, size_t size);
