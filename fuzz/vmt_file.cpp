// The VMT reader: any bytes parse or are refused with a reason, and a file that includes
// itself (every include is answered with the same file) stops at the include depth.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "smd/vmt_file.h"

namespace {

bool FindSameFile(void* context, const char*, char* path, size_t size)
{
    std::snprintf(path, size, "%s", static_cast<const std::string*>(context)->c_str());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VmtMaterial material;
    char reason[VMT_REASON_SIZE] = "";
    if (!ParseVmtText(reinterpret_cast<const char*>(data), size, &material, reason, sizeof reason) &&
        reason[0] == '\0') {
        std::fprintf(stderr, "fuzz: refused without a reason\n");
        std::abort();
    }
    const std::string path = WriteScratchFile("material.vmt", data, size);
    char chainReason[VMT_REASON_SIZE + MAX_PATH] = "";
    std::string file = path;
    if (!ReadVmtFile(path.c_str(), FindSameFile, &file, &material, chainReason, sizeof chainReason) &&
        chainReason[0] == '\0') {
        std::fprintf(stderr, "fuzz: chain refused without a reason\n");
        std::abort();
    }
    return 0;
}
