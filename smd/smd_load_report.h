// What one load of an SMD file did: its result and, when refused, where and why; what it met
// beyond the plain format; what it counted; and for a reference how each material's texture was
// found. Loads fill it when asked; smdcheck prints it and the viewer lists it.
#pragma once

#include <string>
#include <vector>

#define SMD_REASON_SIZE 128

// The forms beyond the plain format that a load met.
struct SmdDialect {
    bool comments;         // comment lines or end-of-line comments
    int largestLinkCount;  // weight links on one vertex line, 0 when none
    int sparseBlocks;      // key frames that list only some nodes
    bool mappedIds;        // node IDs other than 0 .. count - 1
};

// One entry of a reference's material table: its name, its whole material line when that holds
// more than the name (else empty), and where its texture was found.
struct SmdReportedMaterial {
    std::string name;
    std::string line;
    int textureRule;          // SMD_TEXTURE_*
    std::string textureFile;  // the file found, or empty
    unsigned char modes;      // SMD_MATERIAL_*
};

struct SmdLoadReport {
    int result = -1;     // SMD_PARSE_* or SMD_LOAD_NOT_STARTED
    int lineNumber = 0;  // 1-based line where the reader stopped; 0 when no line was involved
    char reason[SMD_REASON_SIZE] = "";
    SmdDialect dialect = {false, 0, 0, false};
    // What the file holds as the first pass counted it, also when it was refused afterwards.
    int nodeCount = 0;
    int frameCount = 0;  // time lines
    int triangleCount = 0;
    // A loaded file's material table, in the order of its entries (an animation's only names).
    std::vector<SmdReportedMaterial> materials;

    // The table's entries with a name not seen before: the table has an entry per run of
    // triangles, so a name that comes back is listed once.
    std::vector<const SmdReportedMaterial*> DistinctMaterials() const;
    // Whether a refused file has the shape of an animation: time lines and no triangles, or
    // refused for its kind.
    bool LooksLikeAnimation() const;
};

// The dialect as words, each after ", " ("" for the plain format).
std::string SmdDescribeDialect(const SmdDialect& dialect);
