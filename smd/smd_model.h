// The model store: meshes loaded from SMD reference files, animations loaded from SMD
// animation files, and the buffers the reader works in.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/d3dx9/d3dx9.h"

#define SMD_MAX_MESHES 32
#define SMD_MAX_ANIMATIONS 32
#define SMD_MAX_MATERIALS 128
#define SMD_NAME_SIZE 80        // names and words: 79 characters and the terminating zero
#define SMD_LINE_SIZE 256       // a line: 255 characters, line break included, and the zero
#define SMD_DIRECTORY_SIZE 128  // reference file path: 127 characters

// Results of ParseReference and ParseAnimation.
#define SMD_PARSE_LOADED 0
#define SMD_PARSE_NOT_SMD 1        // version check failed
#define SMD_PARSE_WRONG_KIND 2     // kind check failed
#define SMD_PARSE_MALFORMED 3      // data the reader cannot store without misreading it
#define SMD_LOAD_NOT_STARTED (-1)  // file not opened, no free slot, or path too long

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

    SmdNode();
};

// One triangle with its own copy of its three vertices, each in the space of its bone.
struct SmdTriangle {
    int material;
    int bones[3];
    SmdVertex vertices[3];

    // Inline, so that allocating millions of them compiles to a plain fill of zeros.
    SmdTriangle() : material(0), bones{0, 0, 0}, vertices() {}
};

// One loaded reference file.
struct SmdMesh {
    IDirect3DVertexBuffer9* vertexBuffer;  // owned; triangle t at vertices 3t .. 3t+2
    int nodeCount;
    SmdNode* nodes;  // owned
    int triangleCount;
    SmdTriangle* triangles;  // owned
    char materialPaths[SMD_MAX_MATERIALS][SMD_NAME_SIZE];
    int textureCount;
    IDirect3DTexture9** textures;  // owned table of owned textures; an entry may be empty

    SmdMesh();
    ~SmdMesh();
    SmdMesh(const SmdMesh&) = delete;
    SmdMesh& operator=(const SmdMesh&) = delete;

    bool AllocateNodes(int count);
    bool AllocateTriangles(int count);
    // With a null device no texture is loaded: the paths are set and every entry stays empty.
    bool LoadMaterials(IDirect3DDevice9* device, int count, const char* directory, const char names[][SMD_NAME_SIZE]);
    bool Skin();
    // Exchanges every field with another mesh (a loaded mesh moves into its slot this way).
    void Swap(SmdMesh* other);
};

// One loaded animation file and its playback state.
struct SmdAnimation {
    char name[SMD_NAME_SIZE];  // the file's name without folder and extension, for display
    int frameCount;
    int nodeCount;
    SmdNode** frames;  // owned: frameCount arrays of nodeCount nodes
    float blend;
    int currentFrame;
    int nextFrame;

    SmdAnimation();
    ~SmdAnimation();
    SmdAnimation(const SmdAnimation&) = delete;
    SmdAnimation& operator=(const SmdAnimation&) = delete;

    bool AllocateFrames(int frameCount, int nodeCount);
    void ReleaseFrames();
    // Exchanges the key frames (counts and arrays) with another animation; the playback
    // fields stay with their record.
    void SwapFrames(SmdAnimation* other);
};

// Why the last load stopped, for tools; the viewer only sees the load's result.
struct SmdDiagnostic {
    int result;      // SMD_PARSE_* or SMD_LOAD_NOT_STARTED
    int lineNumber;  // 1-based line where the reader stopped; 0 when no line was involved
    char reason[128];
};

// A file read through a fixed buffer, line by line as fgets with a 256-byte buffer would.
// Large reads: on these machines each read call costs several microseconds besides its copy.
#define SMD_READ_SIZE 262144
#define SMD_LINE_READ_AHEAD 128
struct SmdText {
    FILE* file;
    size_t start;  // unread bytes are buffer[start .. end)
    size_t end;
    bool endOfFile;  // nothing more to read from the file beyond the buffer
    bool wholeFile;  // the buffer holds the whole file, read in one piece from its start
    // The current line: buffer[lineStart .. lineStart + lineLength).
    size_t lineStart;
    size_t lineLength;
    int lineNumber;     // its line number
    bool lineBreak;     // it ends with its line break
    bool lineComplete;  // it ends its line (with the line break or the file's end)
    bool continuation;  // it is the rest of a line longer than 255 characters
    bool lineCopied;    // lineBuffer holds it
    // Past the read bytes, so that a line can be read in place with wide loads.
    char buffer[SMD_READ_SIZE + SMD_LINE_READ_AHEAD];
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
    char directory[SMD_DIRECTORY_SIZE];
    int meshCount;
    SmdMesh* meshes;  // SMD_MAX_MESHES, owned
    int animationCount;
    int currentAnimation;
    SmdAnimation* animations;  // SMD_MAX_ANIMATIONS, owned

    // Beyond the reader's own buffers: why the last load stopped, whether material textures
    // are loaded (tools that only check files turn it off), and the reader's scratch state.
    SmdDiagnostic diagnostic;
    bool loadTextures;
    int countedBoneLines;    // pass 1: lines of skeleton sections other than time lines
    int shortBlockLine;      // pass 1: line ending the first key frame with fewer lines than nodes
    int storedTriangles;     // pass 2: triangles written so far
    unsigned char* defined;  // pass 2: per node, whether its bone line came earlier

    SmdModel();
    ~SmdModel();
    SmdModel(const SmdModel&) = delete;
    SmdModel& operator=(const SmdModel&) = delete;

    bool LoadReference(IDirect3DDevice9* device, const char* path);
    bool LoadAnimation(const char* path);
    int ParseReference(FILE* file);
    int ParseAnimation(FILE* file);
    bool AnimateAndDraw(IDirect3DDevice9* device, int fillMode, int startFrame, int endFrame, float speed,
                        int animationIndex, unsigned char useEffectTextures, ID3DXEffect* effect);

    // Pass 1.
    bool CountNodes(SmdText* text);
    bool CountFrames(SmdText* text);
    bool CountTriangles(SmdText* text);
    // Pass 2 of a reference file, into the mesh being loaded.
    bool ReadNodes(SmdText* text, SmdMesh* mesh);
    bool ReadSkeleton(SmdText* text, SmdMesh* mesh);
    bool ReadTriangles(SmdText* text, SmdMesh* mesh);
    // Pass 2 of an animation file, into the animation being loaded.
    bool ReadAnimationNodes(SmdText* text, SmdAnimation* animation);
    bool ReadAnimationSkeleton(SmdText* text, SmdAnimation* animation);

    // The parts of ParseReference and ParseAnimation, on the file read into memory.
    int ParseFile(FILE* file, bool reference);
    int ParseReferenceText(SmdText* text);
    int ParseAnimationText(SmdText* text);
    bool CheckVersion(SmdText* text);
    void Rewind(SmdText* text);
    bool CountPass(SmdText* text);
    bool RemoveBindPose(SmdMesh* mesh);
    bool SkipSection(SmdText* text, const char* section);
    // Line reading and refusal, shared by the routines above.
    bool ReadLine(SmdText* text, bool numberLine = false);
    bool ReadSectionLine(SmdText* text, const char* section, bool numberLine = false);
    bool ScanNumberLine(SmdText* text, int* index, float* values, int valueCount);
    const char* LineText(SmdText* text);
    bool ReadNodeLine(SmdText* text, int nodeCount, int* index, int* parent, bool* end);
    bool Refuse(const SmdText* text, const char* reason);
};
