// The QC reader with includes, on a small tree of files made from the bytes: they are split at
// each "\n@@\n" into the texts of model.qc (the file opened) and of the files below, in that
// order; every file is written for every input (empty when the bytes hold fewer parts), so
// include chains, files included again and again (read once, their text bounded), includes of
// a file already on the chain and names matched by case all come from the bytes alone.
#include <string.h>

#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "smd/qc_file.h"

namespace {

const char* const kFiles[] = {"model.qc",          "part.qci",        "sub/Case.qci",
                              "sub/deep/loop.qci", "sub/deep/Up.QCI", "anims.qci"};
const size_t kFileCount = sizeof kFiles / sizeof kFiles[0];
const char kSeparator[] = "\n@@\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = std::filesystem::create_directories(ScratchDirectory() + "sub/deep");
    (void)made;
    const size_t separatorLength = sizeof kSeparator - 1;
    size_t start = 0;  // of the next file's text; past size once the bytes are used up
    for (size_t f = 0; f < kFileCount; ++f) {
        if (start >= size) {
            WriteScratchFile(kFiles[f], data, 0);
            continue;
        }
        // The last file takes all the rest.
        const void* separator =
            f + 1 < kFileCount ? memmem(data + start, size - start, kSeparator, separatorLength) : nullptr;
        const size_t end =
            separator != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(separator) - data) : size;
        WriteScratchFile(kFiles[f], data + start, end - start);
        start = end + separatorLength;
    }
    QcModel* model = new QcModel;
    ReadQcFile((ScratchDirectory() + kFiles[0]).c_str(), model);
    delete model;
    return 0;
}
