// The SMD reader: one reference or animation file into the model store. Each file is read into
// memory and its lines are read twice: pass 1 counts and checks what storage needs, pass 2 fills it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "smd/smd_model.h"

// One line of a "nodes" section as pass 1 reads it.
struct SmdNodeLine {
    int id;
    int parent;  // the parent's ID, -1 for a root
    int lineNumber;
};

// A file read whole into memory, then line by line as fgets with a 256-byte buffer would.
// The bytes after the file's are zeros, so that a line can be read in place with wide loads.
#define SMD_LINE_READ_AHEAD 128
struct SmdText {
    char* buffer;  // owned: the file's size bytes, then SMD_LINE_READ_AHEAD zeros
    size_t size;
    size_t start;  // unread bytes are buffer[start .. size)
    // The current line: buffer[lineStart .. lineStart + lineLength).
    size_t lineStart;
    size_t lineLength;
    int lineNumber;     // its line number
    bool lineBreak;     // it ends with its line break
    bool lineComplete;  // it ends its line (with the line break or the file's end)
    bool continuation;  // it is the rest of a line longer than 255 characters
    bool inComment;     // the pieces of the current line belong to a comment
    bool lineCopied;    // lineBuffer holds it
};

// A material line that the next ones may repeat: buffer[start .. start + length), or none
// when length is 0.
struct SmdRepeatedLine {
    size_t start;
    size_t length;
};

// The reader of one file: its scratch state and its section routines. The words, counts and
// material names it finds go to the store's reader buffers, as the viewer's store keeps them;
// what it met beyond them, and why it stopped, go to the report.
class SmdReader {
public:
    SmdReader(SmdModel* model, SmdLoadReport* report, const SmdLoadOptions& options = SmdLoadOptions());
    // Reads the open file into the next mesh or animation slot: SMD_PARSE_*.
    int Parse(FILE* file, bool reference);

    // An animation may come from a reference file: its skeleton is a one-frame animation and
    // its triangles are passed over.
    bool triangleAnimation = false;

private:
    // The two passes of each kind of file.
    int ParseReferenceText(SmdText* text);
    int ParseAnimationText(SmdText* text);
    int CountAndCheck(SmdText* text, bool reference);
    bool ReadSections(SmdText* text, SmdMesh* mesh, SmdAnimation* animation);
    void StartLoad();
    bool CheckVersion(SmdText* text);
    bool CountPass(SmdText* text);
    bool MapNodes(SmdText* text);
    // The store index of the node with this ID, -1 when no node has it.
    int NodeIndex(int id) const
    {
        if (consecutiveIds) {
            return static_cast<unsigned>(id) < static_cast<unsigned>(model.countedNodes) ? id : -1;
        }
        return MappedNodeIndex(id);
    }
    int MappedNodeIndex(int id) const;
    bool CheckAllocation(SmdText* text, long long bytes);
    // Pass 1.
    bool CountNodes(SmdText* text);
    bool CountFrames(SmdText* text);
    bool CountTriangles(SmdText* text);
    // Pass 2 of a reference file, into the mesh being loaded.
    bool ReadNodes(SmdText* text, SmdMesh* mesh);
    bool ReadSkeleton(SmdText* text, SmdMesh* mesh);
    bool ReadTriangles(SmdText* text, SmdMesh* mesh);
    bool ReadVertexLinks(SmdText* text, SmdMesh* mesh, int vertex, size_t valuesEnd, int* bone);
    bool RemoveBindPose(SmdMesh* mesh);
    void ReportMaterials(const SmdMesh* mesh);
    // Pass 2 of an animation file, into the animation being loaded.
    bool ReadAnimationNodes(SmdText* text, SmdAnimation* animation);
    bool ReadAnimationSkeleton(SmdText* text, SmdAnimation* animation);
    void ReadPlainBoneLines(SmdText* text, unsigned char* nodeDefined);
    bool FinishKeyFrame(SmdText* text, SmdAnimation* animation, int frame, int previousFrame);
    SmdNode* KeyFrameNodes(SmdAnimation* animation, int frame, bool previous);
    // Lines, shared by the routines above.
    void Rewind(SmdText* text);
    bool ReadLine(SmdText* text, bool numberLine = false, bool materialLine = false);
    int SkipNumberLines(SmdText* text, int maxLines);
    bool ReadSectionLine(SmdText* text, const char* section, bool numberLine = false);
    bool ReadMaterialLine(SmdText* text, bool* end);
    bool ReadTriangleOpener(SmdText* text, SmdRepeatedLine* repeated, bool* end, bool* fresh);
    bool KnownMaterial(const char* name) const;
    bool VertexLineFollows(SmdText* text);
    bool ReadNodeLine(SmdText* text, int* index, bool* end, SmdLongNames* longNames, int nodeCount);
    bool ReadBoneLine(SmdText* text, int* index, float* values);
    bool ScanNumberLine(SmdText* text, int* index, float* values, int valueCount, size_t* valuesEnd);
    const char* LineText(SmdText* text);
    bool SkipSection(SmdText* text, const char* section);
    bool Refuse(const SmdText* text, const char* reason);
    bool RefuseLine(const SmdText* text, const char* reason);

    SmdModel& model;
    SmdLoadReport& report;
    SmdLoadOptions options;
    char materialLines[SMD_MAX_MATERIALS][SMD_NAME_SIZE];  // pass 1: whole material lines holding spaces
    int storedTriangles;                                   // pass 2: triangles written so far
    long long storageBytes = 0;                            // what pass 2 allocates, as pass 1 counted it
    std::vector<SmdNodeLine> nodeLines;                    // pass 1: every node line in file order
    std::vector<int> nodeIds;                              // node IDs ascending: node k of the store has nodeIds[k]
    bool consecutiveIds;                                   // the IDs are 0 .. countedNodes - 1, each its own index
    std::vector<int> nodeParents;                          // per node: its parent's index, -1 for a root
    std::vector<int> nodeOrder;                            // node indices, parents before children
    std::vector<unsigned char> defined;                    // pass 2: per node, whether a bone line gave its pose
    // Pass 2 of an animation with compact key frames: two rows of nodes where key frames are
    // read, the current one keyRow.
    std::vector<SmdNode> keyRows;
    int keyRow = 0;
    // Pass 2 of an animation: the values of the bone lines of the key frame being read, six per
    // node. Its locals are made when it ends, so that lines are read in one tight loop and the
    // sines and cosines computed in another.
    std::vector<float> keyValues;
};
