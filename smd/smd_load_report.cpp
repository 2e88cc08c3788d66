#include "smd/smd_load_report.h"

#include "smd/smd_model.h"

bool SmdLoadReport::LooksLikeAnimation() const
{
    return result == SMD_PARSE_WRONG_KIND || (result == SMD_PARSE_MALFORMED && triangleCount == 0 && frameCount > 0);
}

std::string SmdDescribeDialect(const SmdDialect& dialect)
{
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
