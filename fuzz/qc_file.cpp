// The QC reader: the bytes as a QC file that may include itself (as "self.qc") and a second
// file ("part.qci") holding the same bytes, so that includes nest until the depth limit.
#include "fuzz/fuzz_support.h"
#include "smd/qc_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteScratchFile("self.qc", data, size);
    WriteScratchFile("part.qci", data, size);
    QcModel* model = new QcModel;
    ReadQcFile(path.c_str(), model);
    delete model;
    return 0;
}
