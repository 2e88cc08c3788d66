/*
 * Answers questions about a finished load: whether its result points to an animation file, which
 * reported materials differ by name, and what dialect traits were seen, as text.
 */
#include "smd/smd_load_report.h"

#include "smd/smd_model.h"

bool SmdLoadReport::LooksLikeAnimation() const
{
    // A malformed file counts as animation only when frames were read but no triangles.
    return result == SMD_PARSE_WRONG_KIND || (result == SMD_PARSE_MALFORMED && triangleCount == 0 && frameCount > 0);
}

std::vector<const SmdReportedMaterial*> SmdLoadReport::DistinctMaterials() const
{
    std::vector<const SmdReportedMaterial*> distinct;
    // Keeps the first material of each name, in report order.
    for (const SmdReportedMaterial& material : materials) {
        bool seen = false;
        for (const SmdReportedMaterial* d : distinct) {
            seen = seen || d->name == material.name;
        }
        if (!seen) {
            distinct.push_back(&material);
        }
    }
    return distinct;
}

std::string SmdDescribeDialect(const SmdDialect& dialect)
{
    // Each trait adds a phrase led by ", ", so the text is empty when none apply.
    std::string text;
    if (dialect.comments) {
        text += ", comments";
    }
    if (dialect.largestLinkCount > 0) {
        text += ", weight links (up to " + std::to_string(dialect.largestLinkCount) + " on a vertex)";
    }
    if (dialect.sparseBlocks > 0) {
        text += ", " + std::to_string(dialect.sparseBlocks) + " sparse key frames";
    }
    if (dialect.mappedIds) {
        text += ", node IDs mapped";
    }
    return text;
}
