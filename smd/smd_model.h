// The model store: meshes loaded from SMD reference files, animations loaded from SMD
// animation files, and the buffers the reader works in.
#pragma once

#include <climits>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "platform/d3d9/page_memory.h"
#include "platform/d3dx9/d3dx9.h"
#include "smd/smd_load_report.h"
#include "smd/smd_opening.h"
#include "smd/smd_long_names.h"
#include "smd/smd_textures.h"

#define SMD_MAX_MESHES 32
// Model sources often list 50 to 100 sequences. An empty slot is a small record: key frames
// are allocated only when an animation loads into it.
#define SMD_MAX_ANIMATIONS 256
#define SMD_MAX_MATERIALS 128
#define SMD_NAME_SIZE 80        // names and words: 79 characters and the terminating zero
#define SMD_LINE_SIZE 256       // a line: 255 characters, line break included, and the zero
#define SMD_DIRECTORY_SIZE 128  // directory prefix as stored: 127 characters
#define SMD_PATH_SIZE PATH_MAX  // any path: the system's limit, terminating zero included
#define SMD_MAX_LINKS 4         // weight links kept per vertex, the largest

// Results of ParseReference and ParseAnimation.
#define SMD_PARSE_LOADED 0
#define SMD_PARSE_NOT_SMD 1        // version check failed
#define SMD_PARSE_WRONG_KIND 2     // kind check failed
#define SMD_PARSE_MALFORMED 3      // data the reader cannot store without misreading it
#define SMD_LOAD_NOT_STARTED (-1)  // file not opened, no free slot, or path too long

// The last part of a path: what follows its last slash or backslash.
const char* SmdFileName(const char* path);

// The length of a path's folder, separator included: everything up to its last backslash, else
// its last slash (0 for a bare name). Textures are looked up from there.
size_t SmdDirectoryLength(const char* path);

// Whether a file has a "triangles" line (its first word, in any case, as the reader takes
// keywords): a reference, not an animation. Reads up to that line.
bool SmdHasTriangles(const char* path);

// The name an animation file gets: its file name without a ".smd" extension (any case), cut to
// size bytes with the terminating zero.
void SmdAnimationName(const char* path, char* name, size_t size);

// One vertex as it lies in a vertex buffer: the layout of the effect's vertex input.
struct SmdVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u;
    float v;  // 1 - v of the file
};
static_assert(sizeof(SmdVertex) == 32, "SmdVertex is the 32-byte vertex buffer layout");
static_assert(offsetof(SmdVertex, position) == 0);
static_assert(offsetof(SmdVertex, normal) == 12);
static_assert(offsetof(SmdVertex, u) == 24);
static_assert(offsetof(SmdVertex, v) == 28);

// One skeleton node, of a mesh or of one key frame of an animation.
struct SmdNode {
    int parent;        // index in the same node array, -1 for a root
    char name[128];    // at most 79 characters stored
    D3DXMATRIX local;  // relative to the parent
    D3DXMATRIX world;  // local for a root, else local * parent's world

    // Inline, so that the nodes of every key frame are made with plain stores.
    SmdNode() : parent(-1), name(), local(kIdentity), world(kIdentity) {}

private:
    static constexpr D3DXMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
};

// A node's world from its local: local for a root, else local * parent's world (which must be
// made already).
void SmdPoseWorld(SmdNode* nodes, int index);

// The file's vertex lines a, b, c of a triangle are stored as its vertices a, c, b: the
// winding reversed. SMD_STORED_VERTEX[line] is the vertex a line is stored as.
inline constexpr int SMD_STORED_VERTEX[3] = {0, 2, 1};

// One triangle with its own copy of its three vertices, each in the space of its bone.
struct SmdTriangle {
    int material;
    int bones[3];
    SmdVertex vertices[3];

    // Inline, so that allocating millions of them compiles to a plain fill of zeros.
    SmdTriangle() : material(0), bones{0, 0, 0}, vertices() {}
};

// The weight links of one vertex: linear blend skinning over up to SMD_MAX_LINKS nodes whose
// weights sum to 1. With count 0 the vertex follows its triangle's bones entry alone.
struct SmdVertexLinks {
    int count;
    int bones[SMD_MAX_LINKS];
    float weights[SMD_MAX_LINKS];
};

struct SmdAnimation;

// Makes table hold count entries of T() (zeros for plain records); false when the memory cannot
// be had. A large table asks for huge pages before it is filled.
template <typename T>
bool SmdMakeTable(std::vector<T>* table, size_t count)
{
    try {
        table->clear();
        table->reserve(count);
        AdviseHugePages(table->data(), count * sizeof(T));
        table->assign(count, T());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// What a mesh holds beyond its vertex buffer, nodes, triangles and textures. Each table owns its
// memory, so that these move with the mesh by themselves.
struct SmdMeshTables {
    SmdLongNames longNames;                   // the whole names of nodes whose names were cut
    std::vector<unsigned char> textureRules;  // textureCount: SMD_TEXTURE_*, how each was found
    // textureCount paths of fixed size, each the file found or empty.
    std::unique_ptr<char[][SMD_TEXTURE_PATH_SIZE]> textureFiles;
    std::vector<unsigned char> materialModes;  // textureCount: SMD_MATERIAL_*, from Source materials
    std::vector<int> nodeOrder;                // every node index, parents before children

    // Weight links, only when some vertex has two or more: links of vertex 3t + k beside
    // triangle t's vertex k (stored in model space, not in a bone's space), the inverse of each
    // node's bind-pose world, and per node the matrix that moves a model-space vertex with it.
    std::vector<SmdVertexLinks> links;     // 3 * triangleCount, or empty
    std::vector<D3DXMATRIX> bindInverses;  // nodeCount, or empty
    std::vector<D3DXMATRIX> skinMatrices;  // nodeCount, or empty

    // The key frames (SmdAnimation::KeyFrames) that posed this mesh last and, per mesh node, the
    // node of the animation with the same name (-1: none); elementWise when both name lists agree.
    const void* matchedFrames = nullptr;  // not owned
    std::vector<int> animationNodes;      // nodeCount
    bool elementWise = false;

    // Skinning each vertex once: per vertex buffer slot the distinct vertex it holds, the first
    // slot of each distinct vertex, and the distinct vertices as last skinned. Found by the
    // first skinning.
    struct DistinctVertices {
        std::vector<int> ofSlot;
        std::vector<int> firstSlot;
        std::vector<SmdVertex> skinned;
    } distinct;
};

// One loaded reference file.
struct SmdMesh : SmdMeshTables {
    IDirect3DVertexBuffer9* vertexBuffer;  // owned; triangle t at vertices 3t .. 3t+2
    int nodeCount;
    SmdNode* nodes;  // owned
    int triangleCount;
    SmdTriangle* triangles;  // owned
    char materialPaths[SMD_MAX_MATERIALS][SMD_NAME_SIZE];
    int textureCount;
    // Owned table; each entry holds one reference of its texture. Materials that reach one
    // file share its texture, and materials without one share a grey stand-in. An entry is
    // empty only when no texture could be made at all.
    IDirect3DTexture9** textures;

    SmdMesh();
    ~SmdMesh();
    SmdMesh(const SmdMesh&) = delete;
    SmdMesh& operator=(const SmdMesh&) = delete;
    // A loaded mesh moves into its slot this way: the tables move, and the vertex buffer, nodes,
    // triangles and textures are exchanged, so that what the slot held goes with `other`.
    SmdMesh& operator=(SmdMesh&& other) noexcept;

    bool AllocateNodes(int count);
    bool AllocateTriangles(int count);
    // Looks up and loads the texture of each material (smd_textures.cpp) in `directory`, then in
    // each of the folders, then as Source materials in `sources` (when not null); `lines` holds
    // each material line's whole trimmed text, or an empty string when it is the name alone.
    // With a null device the files are looked up but no texture is loaded: every entry stays empty.
    // With `opening`, folders are listed once for every reference of the opening, texture files
    // are loaded once however many references name them, and what they take joins the opening's
    // memory budget (a texture it has no room for is skipped). True when every material has a
    // texture of its own.
    bool LoadMaterials(IDirect3DDevice9* device, int count, const char* directory, const char* const* folders,
                       int folderCount, const SmdMaterialSources* sources, const char names[][SMD_NAME_SIZE],
                       const char lines[][SMD_NAME_SIZE], SmdOpening* opening = nullptr);
    void ReleaseTextures();
    bool Skin();
    static void SkinVertex(SmdVertex* target, const SmdVertex* source, const D3DXMATRIX* world);
    // Slot 3t + k (triangle t's vertex k) as its bones move it now.
    void SkinSlot(SmdVertex* target, int slot) const;
    void FindDistinctVertices();
    // Matches this mesh's nodes to the animation's by name; false when storage cannot be made.
    bool MatchAnimation(const SmdAnimation* animation);
    // Poses the nodes between two key frames of the animation last matched.
    void Pose(const SmdAnimation& animation, int current, int next, float blend);
};

// Compact key frames: each node's world per key frame, frame after frame, and the nodes' names
// and parents once.
struct SmdKeyWorlds {
    // frameCount * nodeCount; not cleared when made, as the reader writes every entry.
    std::unique_ptr<D3DXMATRIX[]> worlds;
    std::vector<SmdNode> skeleton;  // nodeCount
};

// One loaded animation file and its playback state. Its key frames are stored in one of two
// ways: whole nodes per key frame (frames), as the default character keeps its own, or, for
// models and animations the user opens, only each node's world per key frame (keyWorlds), all
// that posing, motion removal and framing read, with the nodes' names and parents once
// (skeleton).
struct SmdAnimation {
    char name[SMD_NAME_SIZE];  // the file's name without folder and extension, for display
    int frameCount;
    int nodeCount;
    SmdNode** frames;  // owned: frameCount arrays of nodeCount nodes, unless sharesFrames; or null
    // Compact key frames, or null: shared by every slot that plays the file.
    std::shared_ptr<SmdKeyWorlds> keyWorlds;
    SmdLongNames longNames;  // the whole names of nodes whose names were cut
    float blend;
    int currentFrame;
    int nextFrame;
    bool sharesFrames;  // frames belong to an earlier slot (a file named again) and go with it
    // What loading this slot's file added to the store's memory budget, given back when the slot
    // is emptied again (an animation made for another skeleton is taken out after loading).
    long long chargedFileBytes;
    long long chargedStoredBytes;

    SmdAnimation();
    ~SmdAnimation();
    SmdAnimation(const SmdAnimation&) = delete;
    SmdAnimation& operator=(const SmdAnimation&) = delete;

    // Whole nodes per key frame, or with compact only worlds (and the skeleton).
    bool AllocateFrames(int frameCount, int nodeCount, bool compact = false);
    void ReleaseFrames();
    // The key frames' storage, whichever it is: null when there are none; tells meshes whether
    // they matched this animation last.
    const void* KeyFrames() const
    {
        return frames != nullptr ? static_cast<const void*>(frames) : static_cast<const void*>(keyWorlds.get());
    }
    // The nodes' names and parents (the first key frame's nodes, or the skeleton).
    const SmdNode* Nodes() const { return frames != nullptr ? frames[0] : keyWorlds->skeleton.data(); }
    // Node j's world in key frame f.
    D3DXMATRIX& World(int f, int j)
    {
        return frames != nullptr ? frames[f][j].world : keyWorlds->worlds[static_cast<size_t>(f) * nodeCount + j];
    }
    const D3DXMATRIX& World(int f, int j) const
    {
        return frames != nullptr ? frames[f][j].world : keyWorlds->worlds[static_cast<size_t>(f) * nodeCount + j];
    }
    // Exchanges the key frames (counts and arrays) with another animation; the playback
    // fields stay with their record.
    void SwapFrames(SmdAnimation* other);
};

// What a reference load is asked for beyond its file: whether material textures are loaded
// (tools that only check files turn it off), the folders where they are looked for after the
// reference's own, as a model source names them (each ending in a separator; not owned), and
// where Source materials are looked for when those give a material no file (null: none).
struct SmdLoadOptions {
    bool loadTextures = true;
    const char* const* textureFolders = nullptr;
    int textureFolderCount = 0;
    const SmdMaterialSources* materialSources = nullptr;
};

// The store.
struct SmdModel {
    IDirect3DDevice9* device;  // not owned
    char lineBuffer[SMD_LINE_SIZE];
    char word[SMD_NAME_SIZE];
    int number;
    int countedNodes;
    int countedFrames;
    int countedMaterials;
    int countedTriangles;
    char materialNames[SMD_MAX_MATERIALS][SMD_NAME_SIZE];
    char directory[SMD_DIRECTORY_SIZE];  // the prefix when it fits, else empty
    char directoryPath[SMD_PATH_SIZE];   // the whole prefix, where textures are looked up
    int meshCount;
    SmdMesh* meshes;  // SMD_MAX_MESHES, owned
    int animationCount;
    int currentAnimation;
    SmdAnimation* animations;  // SMD_MAX_ANIMATIONS, owned

    // Animations load with compact key frames (SmdAnimation::keyWorlds): set for models the user
    // opens and for animations the user adds, not for the default character's own.
    bool compactKeyFrames;
    // What the files this store loads share: folder listings, texture files, the memory budget.
    SmdOpening opening;

    SmdModel();
    ~SmdModel();
    SmdModel(const SmdModel&) = delete;
    SmdModel& operator=(const SmdModel&) = delete;

    // Each load fills report, when one is given, with what it did and why it stopped.
    bool LoadReference(IDirect3DDevice9* device, const char* path, const SmdLoadOptions& options = SmdLoadOptions(),
                       SmdLoadReport* report = nullptr);
    bool LoadAnimation(const char* path, SmdLoadReport* report = nullptr);
    // An animation file, or a reference file's skeleton as a one-frame animation (as model
    // sources name references among their animations); no message box: the report says why a
    // file was refused.
    bool LoadAnimationOrReference(const char* path, SmdLoadReport* report = nullptr);
    FILE* OpenAnimationFile(const char* path, SmdLoadReport* report);
    int ParseReference(FILE* file, const SmdLoadOptions& options = SmdLoadOptions(), SmdLoadReport* report = nullptr);
    int ParseAnimation(FILE* file, SmdLoadReport* report = nullptr);
    bool AnimateAndDraw(IDirect3DDevice9* device, int fillMode, int startFrame, int endFrame, float speed,
                        int animationIndex, unsigned char useEffectTextures, ID3DXEffect* effect);

    // The parts of AnimateAndDraw, for a caller that poses and skins once and draws the same
    // pose in several passes. PoseAnimation poses every mesh between the animation's
    // currentFrame and nextFrame at its blend (valid key frames); DrawMeshes draws what the
    // vertex buffers hold. shown, when given, says per mesh whether it is skinned and drawn.
    void PoseAnimation(int animationIndex);
    void SkinMeshes(const bool* shown = nullptr);
    void DrawMeshes(IDirect3DDevice9* device, int fillMode, unsigned char useEffectTextures, ID3DXEffect* effect,
                    const bool* shown = nullptr);
    void DrawMesh(int mesh, IDirect3DDevice9* device, int fillMode, unsigned char useEffectTextures,
                  ID3DXEffect* effect);
    // Takes the last loaded animation out again: its slot is empty as before it loaded.
    void RemoveLastAnimation();
    // Adds an animation that plays the key frames of the earlier slot `source` without a copy of
    // them; false when there is no such slot or no free one.
    bool ShareAnimation(int source);
};
