// The pictures folder from the environment and the user-dirs file.
#include "app/pictures_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Fails when value is empty or does not fit with its terminator, and then leaves folder as an
// empty string; a 10-character path needs size 11 or more.
bool Copy(const std::string& value, char* folder, size_t size)
{
    if (value.empty() || value.size() + 1 > size) {
        folder[0] = '\0';
        return false;
    }
    std::memcpy(folder, value.c_str(), value.size() + 1);
    return true;
}

// An unset variable comes back as "", so callers treat unset and empty alike.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The value of XDG_PICTURES_DIR="..." in the user-dirs file: "$HOME/..." or an absolute
// path; "" when the file or the line is missing or the value is neither.
std::string PicturesFromUserDirs(const std::string& home)
{
    std::string configHome = Environment("XDG_CONFIG_HOME");
    if (configHome.empty()) {
        if (home.empty()) {
            return "";
        }
        configHome = home + "/.config";
    }
    FILE* file = std::fopen((configHome + "/user-dirs.dirs").c_str(), "r");
    if (file == nullptr) {
        return "";
    }
    static const char kKey[] = "XDG_PICTURES_DIR=\"";
    std::string value;
    // A longer line reaches fgets in pieces, and a piece that does not start with the key is
    // skipped.
    char line[4096 + 64];
    // Scanning stops at the first key line whose value is usable; a key line with an unclosed
    // quote or a rejected value leaves value empty, so later lines are still tried.
    while (value.empty() && std::fgets(line, sizeof line, file) != nullptr) {
        const char* text = line;
        while (*text == ' ' || *text == '\t') {
            ++text;
        }
        if (std::strncmp(text, kKey, sizeof kKey - 1) != 0) {
            continue;
        }
        text += sizeof kKey - 1;
        const char* end = std::strchr(text, '"');
        if (end == nullptr) {
            continue;
        }
        const std::string quoted(text, end);
        // "$HOME" is expanded only when it is the whole value or is followed by '/', so "$HOMEX/p"
        // is rejected; with home "/home/u", "$HOME/Pictures" becomes "/home/u/Pictures".
        if (quoted.rfind("$HOME", 0) == 0 && !home.empty() && (quoted.size() == 5 || quoted[5] == '/')) {
            value = home + quoted.substr(5);
        } else if (!quoted.empty() && quoted[0] == '/') {
            value = quoted;
        }
    }
    std::fclose(file);
    return value;
}

}  // namespace

bool FindPicturesFolder(char* folder, size_t size)
{
    const std::string home = Environment("HOME");
    // The environment variable wins; the user-dirs file is read only when it is unset or empty.
    std::string pictures = Environment("XDG_PICTURES_DIR");
    if (pictures.empty()) {
        pictures = PicturesFromUserDirs(home);
    }
    return Copy(pictures, folder, size);
}
