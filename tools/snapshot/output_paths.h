// Checks on where the snapshot writes, made before anything is rendered: the kind of file its
// name asks for, and that it can be written without touching anything yet.
#pragma once

#include <string>

// Whether path ends in ".png" (any case).
bool NamesPng(const std::string& path);

// Whether path names a folder: it ends in '/' or is an existing directory.
bool NamesFolder(const std::string& path);

// "" when a file can be created or replaced at path, else why not.
std::string CheckWritableFile(const std::string& path);

// "" when files can be written into the folder (existing, or to be made in a writable parent),
// else why not.
std::string CheckWritableFolder(const std::string& path);

// path with its extension (after the last '.' of the file name) replaced by extension.
std::string WithExtension(const std::string& path, const std::string& extension);

// The file name of path, without its folder.
std::string FileNameOf(const std::string& path);
