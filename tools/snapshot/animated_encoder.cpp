#include "tools/snapshot/animated_encoder.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <climits>

namespace {

const char kModuleName[] = "glimvar-snapshot-clips.so";

// The module beside the program when it runs from its build tree, else where the tree it was
// installed with puts it; empty when the program's own path is unknown (a relative path would
// load code from the working directory).
std::string ModulePath()
{
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof program) {
        return "";
    }
    const std::string path(program, static_cast<size_t>(length));
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string beside = folder + kModuleName;
    if (access(beside.c_str(), R_OK) == 0) {
        return beside;
    }
    return folder + GLIM_CLIPS_MODULE_FROM_PROGRAM "/" + kModuleName;
}

}  // namespace

AnimatedKind AnimatedKindOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const char* extension = dot == std::string::npos ? "" : path.c_str() + dot;
    if (strcasecmp(extension, ".gif") == 0) return AnimatedKind::GIF;
    if (strcasecmp(extension, ".apng") == 0) return AnimatedKind::APNG;
    if (strcasecmp(extension, ".webm") == 0) return AnimatedKind::WEBM;
    if (strcasecmp(extension, ".mp4") == 0) return AnimatedKind::MP4;
    return AnimatedKind::NONE;
}

std::unique_ptr<AnimatedEncoder> LoadAnimatedEncoder(std::string* error)
{
    const std::string path = ModulePath();
    if (path.empty()) {
        *error = "clips need the encoder module, and the program's own folder is unknown";
        return nullptr;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        *error = std::string("clips need the encoder module: ") + dlerror();
        return nullptr;
    }
    using Factory = AnimatedEncoder* (*)();
    const Factory create = reinterpret_cast<Factory>(dlsym(module, ANIMATED_ENCODER_FACTORY));
    AnimatedEncoder* encoder = create != nullptr ? create() : nullptr;
    if (encoder == nullptr) {
        *error = create == nullptr ? path + " has no encoder" : "out of memory";
        dlclose(module);  // no encoder's code runs from it
    }
    return std::unique_ptr<AnimatedEncoder>(encoder);
}
