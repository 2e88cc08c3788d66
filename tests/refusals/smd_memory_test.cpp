// Hostile SMD files, generated here: a small file must not make the reader ask for much more
// memory than the file's size, whether it is refused before storage is made or while it is
// filled, and each refusal says what is wrong. Every byte asked for through operator new in this executable is counted,
// and the peak of what is held during one load is compared with the file's size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "app/app.h"
#include "smd/smd_model.h"
#include "platform/d3d9/d3d9_headless.h"

namespace {

std::atomic<long long> heldBytes{0};
std::atomic<long long> peakBytes{0};

// Each block carries its size in front of it, so that a release knows what it gives back.
const size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size)
{
    char* block = static_cast<char*>(std::malloc(size + kHeader));
    if (block == nullptr) {
        return nullptr;
    }
    *reinterpret_cast<size_t*>(block) = size;
    const long long held = heldBytes += static_cast<long long>(size);
    long long peak = peakBytes.load();
    while (held > peak && !peakBytes.compare_exchange_weak(peak, held)) {
    }
    return block + kHeader;
}

void Release(void* pointer)
{
    if (pointer == nullptr) {
        return;
    }
    char* block = static_cast<char*>(pointer) - kHeader;
    heldBytes -= static_cast<long long>(*reinterpret_cast<size_t*>(block));
    std::free(block);
}

}  // namespace

void* operator new(size_t size)
{
    void* pointer = Allocate(size);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { Release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }

namespace {

std::string Nodes(int count)
{
    std::string text = "nodes\n";
    for (int j = 0; j < count; ++j) {
        text += std::to_string(j) + " \"n\" " + std::to_string(j - 1) + "\n";
    }
    return text + "end\n";
}

const std::string kTriangle = "triangles\nA\n0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\nend\n";

}  // namespace

TEST(SmdMemory, a_file_cannot_make_the_reader_hold_much_more_than_its_size)
{
    std::string twoByteNodes = "version 1\nnodes\n";
    for (int j = 0; j < 200000; ++j) {
        twoByteNodes += "x\n";
    }
    twoByteNodes += "end\nskeleton\ntime 0\nend\n" + kTriangle;

    std::string timeLines = "version 1\n" + Nodes(3000) + "skeleton\ntime 0\n";
    for (int j = 0; j < 3000; ++j) {
        timeLines += std::to_string(j) + " 0 0 0 0 0 0\n";
    }
    for (int f = 1; f < 3000; ++f) {
        timeLines += "time " + std::to_string(f) + "\n";
    }
    timeLines += "end\n";

    // Valid node lines and one triangle: the nodes alone would take 25 times the file.
    std::string manyNodes = "version 1\n" + Nodes(200000) + "skeleton\ntime 0\nend\n" + kTriangle;

    // Storage within what the file may fill, refused at its last line.
    std::string badLastLine = "version 1\n" + Nodes(20000) + "skeleton\ntime 0\n";
    for (int j = 0; j < 20000; ++j) {
        badLastLine += std::to_string(j) + " 0 0 0 0 0 0\n";
    }
    badLastLine += "end\ntriangles\nA\n0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 nan\nend\n";

    // Node names longer than a node stores are kept whole beside it: at most the file's size more.
    std::string longNames = "version 1\nnodes\n";
    for (int j = 0; j < 20000; ++j) {
        longNames += std::to_string(j) + " \"" + std::string(200, 'n') + std::to_string(j) + "\" " +
                     std::to_string(j - 1) + "\n";
    }
    longNames += "end\nskeleton\ntime 0\n";
    for (int j = 0; j < 20000; ++j) {
        longNames += std::to_string(j) + " 0 0 0 0 0 0\n";
    }
    longNames += "end\ntriangles\nA\n0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 nan\nend\n";

    const std::string hugeNodeName = "version 1\nnodes\n0 \"" + std::string(10240, 'n') + "\" -1\nend\n";
    const std::string overflowingWeights = "version 1\n" + Nodes(2) +
                                           "skeleton\ntime 0\n0 0 0 0 0 0 0\n"
                                           "1 0 0 0 0 0 0\nend\ntriangles\nA\n0 0 0 0 0 0 1 0 0 2 0 3e38 1 3e38\n"
                                           "0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\nend\n";
    const std::string frameOutOfRange = "version 1\n" + Nodes(2) + "skeleton\ntime 5\n0 0 0 0 0 0 0\nend\n";

    const struct {
        const char* name;
        bool animation;
        const std::string* content;
        const char* reason;    // the start of the refusal's reason
        long long fixedBytes;  // peak allowed beyond the multiple of the file's size
        long long perFileByte;
    } cases[] = {
        {"two-byte node lines", false, &twoByteNodes, "node line is not", 1 << 20, 0},
        {"time lines that multiply the nodes", true, &timeLines, "3000 nodes, 3000 key frames", 1 << 20, 4},
        {"many nodes and one triangle", false, &manyNodes, "200000 nodes, 1 key frames", 1 << 20, 4},
        {"refused while filled", false, &badLastLine, "vertex line holds a number", 16 << 20, 16},
        {"long node names kept whole, refused while filled", false, &longNames, "vertex line holds a number", 16 << 20,
         16},
        {"a 10 KB node name", false, &hugeNodeName, "line longer than 255 characters", 1 << 20, 0},
        {"link weights that overflow", false, &overflowingWeights, "the link weights sum beyond the float range",
         1 << 20, 0},
        {"an animation's frame beyond its time lines", true, &frameOutOfRange, "frame number out of range", 1 << 20, 0},
    };
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("glim_smd_memory_" + std::to_string(::getpid()) + ".smd");
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary) << *c.content;
        SmdModel* model = new SmdModel;
        const long long before = heldBytes.load();
        peakBytes = before;
        SmdLoadReport report;
        const bool loaded = c.animation ? model->LoadAnimation(path.c_str(), &report)
                                        : model->LoadReference(nullptr, path.c_str(), {.loadTextures = false}, &report);
        const long long peak = peakBytes.load() - before;
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_EQ(SMD_PARSE_MALFORMED, report.result) << c.name;
        EXPECT_NE(0, report.lineNumber) << c.name << ": " << report.reason;
        EXPECT_EQ(0, std::strncmp(report.reason, c.reason, std::strlen(c.reason))) << c.name << ": " << report.reason;
        const long long size = static_cast<long long>(c.content->size());
        EXPECT_LE(peak, c.perFileByte * size + c.fixedBytes)
            << c.name << ": " << size << " bytes held " << peak << " at the peak (" << report.reason << ")";
        delete model;
    }
    std::filesystem::remove(path);
}

namespace {

// A QC of one reference and the given sequence lines, in its own folder; the held peak while the
// model and every animation it names load.
long long PeakOfOpening(const std::filesystem::path& folder, const std::string& sequences, int* animations,
                        long long* fileBytes, std::string* firstMissing)
{
    std::ofstream(folder / "ref.smd") << "version 1\n"
                                      << Nodes(3) << "skeleton\ntime 0\n0 0 0 0 0 0 0\n"
                                      << "1 0 0 1 0 0 0\n2 0 0 1 0 0 0\nend\n"
                                      << kTriangle;
    std::ofstream(folder / "model.qc") << "$body body \"ref\"\n" << sequences;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(CreateHeadlessDevice(D3DDEVTYPE_NULLREF, 64, 64, &direct3d, &device), D3D_OK);
    long long peak = 0;
    {
        App app;
        app.graphics.device = device;
        app.graphics.width = 64;
        app.graphics.height = 64;
        const std::string qc = (folder / "model.qc").string();
        const char* paths[] = {qc.c_str()};
        const long long before = heldBytes.load();
        peakBytes = before;
        EXPECT_TRUE(app.OpenModel(paths, 1, nullptr));
        app.LoadAllAnimations();
        peak = peakBytes.load() - before;
        *animations = app.model->animationCount;
        *fileBytes = app.model->opening.budget.fileBytes;
        *firstMissing = app.opened.files->missingCount > 0 ? app.opened.files->missing[0].reason : "";
        delete app.model;
        app.model = nullptr;
        app.graphics.device = nullptr;
    }
    device->Release();
    direct3d->Release();
    return peak;
}

}  // namespace

// The bound of a whole opened model: one file named by every sequence is stored once; many small
// files that each ask for much storage stop at four times the model's files and 64 MB. Measured
// here: 17 MB at the peak for the first, 64 MB for the second (four files loaded).
TEST(SmdMemory, an_opened_model_holds_at_most_four_times_its_files_and_64_mb)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("glim_model_memory_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // 29 KB that counts 1,000 key frames of 60 nodes: 15 MB of key frames, within the file's own bound.
    std::string sparse = "version 1\n" + Nodes(60) + "skeleton\ntime 0\n";
    for (int j = 0; j < 60; ++j) {
        sparse += std::to_string(j) + " 0 0 1 0 0 0\n";
    }
    for (int f = 1; f < 1000; ++f) {
        sparse += "time " + std::to_string(f) + "\n";
    }
    sparse += "end\n";
    sparse += std::string(29000 - std::min<size_t>(sparse.size(), 29000), '\n');
    std::string sameFile;
    std::string distinctFiles;
    for (int k = 0; k < 256; ++k) {
        std::ofstream(folder / ("anim" + std::to_string(k) + ".smd")) << sparse;
        sameFile += "$sequence same" + std::to_string(k) + " \"anim0\"\n";
        distinctFiles += "$sequence other" + std::to_string(k) + " \"anim" + std::to_string(k) + "\"\n";
    }

    const struct {
        const char* name;
        const std::string* sequences;
        bool allLoad;
    } cases[] = {
        {"one 29 KB animation named by 256 sequences", &sameFile, true},
        {"256 such animations, each its own file", &distinctFiles, false},
    };
    for (const auto& c : cases) {
        int animations = 0;
        long long fileBytes = 0;
        std::string missing;
        const long long peak = PeakOfOpening(folder, *c.sequences, &animations, &fileBytes, &missing);
        EXPECT_EQ(animations == 256, c.allLoad) << c.name << ": " << animations << " animations";
        if (!c.allLoad) {
            EXPECT_NE(missing.find("memory budget"), std::string::npos) << c.name << ": " << missing;
        }
        // The files' storage within the budget, and what one file's refused load may ask for beside it.
        EXPECT_LE(peak, SMD_BUDGET_PER_FILE_BYTE * fileBytes + SMD_BUDGET_ALLOWANCE + (24LL << 20))
            << c.name << ": " << peak << " bytes held at the peak";
    }
    std::filesystem::remove_all(folder);
}
