// The skinned positions that smdcheck --pose prints, against linear blend skinning computed here
// from the text of the files alone: bone lines turned into matrices in double precision, world
// matrices through the parents, bind poses inverted by elimination, weights renormalised.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "smd_test_support.h"

namespace {

using Matrix = std::array<std::array<double, 4>, 4>;

// Value-initialising the array zeroes every entry, so only the diagonal needs setting.
Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i) {
        m[i][i] = 1;
    }
    return m;
}

// Row-major product a·b; out starts at zero because the inner loop adds into it. With row vectors,
// a point multiplied by the result is moved by a first and then by b.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 4; ++k) {
                out[r][c] += a[r][k] * b[k][c];
            }
        }
    }
    return out;
}

// Row vectors: turned about x, then y, then z, then moved.
Matrix BoneMatrix(const std::array<double, 6>& v)
{
    // v holds the move (x, y, z) in v[0..2] and the turns in radians about x, y and z in v[3..5].
    // Each rotation acts on a row vector p·M: a quarter turn about z takes (1, 0, 0) to (cos, sin,
    // 0) = (0, 1, 0).
    Matrix x = Identity();
    x[1][1] = std::cos(v[3]);
    x[1][2] = std::sin(v[3]);
    x[2][1] = -std::sin(v[3]);
    x[2][2] = std::cos(v[3]);
    Matrix y = Identity();
    y[0][0] = std::cos(v[4]);
    y[0][2] = -std::sin(v[4]);
    y[2][0] = std::sin(v[4]);
    y[2][2] = std::cos(v[4]);
    Matrix z = Identity();
    z[0][0] = std::cos(v[5]);
    z[0][1] = std::sin(v[5]);
    z[1][0] = -std::sin(v[5]);
    z[1][1] = std::cos(v[5]);
    Matrix t = Identity();
    t[3][0] = v[0];
    t[3][1] = v[1];
    t[3][2] = v[2];
    // A point is multiplied on the left, so the leftmost factor acts first and the move comes
    // last.
    return Multiply(Multiply(Multiply(x, y), z), t);
}

// Gauss-Jordan elimination with partial pivoting.
Matrix Inverse(Matrix m)
{
    // m is a copy, so the caller's matrix is left as it was. inverse receives every row operation
    // done to m, and it holds m's inverse once m has been reduced to the identity.
    Matrix inverse = Identity();
    for (int c = 0; c < 4; ++c) {
        // The pivot is the row at or below c with the largest magnitude in column c, which keeps
        // the division below away from small values.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) {
                pivot = r;
            }
        }
        // Rows are swapped in both matrices so that they stay in step.
        std::swap(m[c], m[pivot]);
        std::swap(inverse[c], inverse[pivot]);
        const double scale = m[c][c];
        for (int k = 0; k < 4; ++k) {
            m[c][k] /= scale;
            inverse[c][k] /= scale;
        }
        // Column c is cleared from every other row, above as well as below, so no back
        // substitution is needed.
        for (int r = 0; r < 4; ++r) {
            if (r != c) {
                const double factor = m[r][c];
                for (int k = 0; k < 4; ++k) {
                    m[r][k] -= factor * m[c][k];
                    inverse[r][k] -= factor * inverse[c][k];
                }
            }
        }
    }
    return inverse;
}

// Treats p as the row (x, y, z, 1) and drops the fourth column, which holds for the affine
// matrices built here.
std::array<double, 3> Apply(const std::array<double, 3>& p, const Matrix& m)
{
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c) {
        out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    }
    return out;
}

// World matrices by node name for one skeleton block of a file written by this test: nodes as
// (ID, name, parent ID), bone lines as ID -> six values; parents are listed first.
std::map<std::string, Matrix> Worlds(const std::vector<std::tuple<int, std::string, int>>& nodes,
                                     const std::map<int, std::array<double, 6>>& bones)
{
    // byId keeps each world as it is made, so a child can take its parent's. at() throws
    // std::out_of_range if a parent comes after its child or if an ID has no bone line.
    std::map<int, Matrix> byId;
    std::map<std::string, Matrix> byName;
    for (const auto& [id, name, parent] : nodes) {
        const Matrix local = BoneMatrix(bones.at(id));
        // A child's world is its local followed by its parent's world; a root (parent -1) keeps
        // its local.
        byId[id] = parent == -1 ? local : Multiply(local, byId.at(parent));
        byName[name] = byId[id];
    }
    return byName;
}

std::string NodesText(const std::vector<std::tuple<int, std::string, int>>& nodes)
{
    std::string text = "nodes\n";
    for (const auto& [id, name, parent] : nodes) {
        // One line per node: ID, quoted name, parent ID.
        text += std::to_string(id) + " \"" + name + "\" " + std::to_string(parent) + "\n";
    }
    return text + "end\n";
}

std::string BonesText(const std::map<int, std::array<double, 6>>& bones)
{
    std::string text;
    // A std::map iterates in ascending ID order, so the bone lines come out as 0, 2, 5, 9 whatever
    // order they were given in.
    for (const auto& [id, v] : bones) {
        char line[160];
        // Six decimals print the one-digit values used here exactly, so the file's text and the
        // doubles used for the expected positions agree.
        std::snprintf(line, sizeof line, "%d %.6f %.6f %.6f %.6f %.6f %.6f\n", id, v[0], v[1], v[2], v[3], v[4], v[5]);
        text += line;
    }
    return text;
}

struct Link {
    // Links name reference IDs, never the animation's; the test maps them to names through the
    // reference's nodes.
    int id;  // reference node ID
    double weight;
};

struct Vertex {
    std::array<double, 3> position;
    std::vector<Link> links;
};

}  // namespace

TEST(PoseCheck, smdcheck_pose_matches_linear_blend_skinning_computed_from_the_text)
{
    // smdcheck is looked for beside the folder above GLIM_RUN_DIR; when it is absent the test is
    // skipped rather than failed.
    const std::string tool = (std::filesystem::path(GLIM_RUN_DIR).parent_path() / "smdcheck").string();
    if (!std::filesystem::exists(tool)) {
        GTEST_SKIP() << "smdcheck is not built";
    }
    // Reference: IDs 0, 2, 5, 9 (parents first); the animation lists the same names under other
    // IDs, in another order, and its key frame 1 gives only two of them.
    const std::vector<std::tuple<int, std::string, int>> referenceNodes = {
        {0, "pelvis", -1}, {2, "spine", 0}, {5, "head", 2}, {9, "arm", 2}};
    // The reference's bind pose, keyed by its node IDs.
    const std::map<int, std::array<double, 6>> bindBones = {
        {0, {0, 0, 40, 0.1, 0, 0}},
        {2, {0, 0, 12, 0, 0.2, 0}},
        {5, {0, 1, 18, 0.3, -0.1, 0.2}},
        {9, {10, 0, 14, 0, 0, -0.6}},
    };
    const std::vector<std::tuple<int, std::string, int>> animationNodes = {
        {3, "pelvis", -1}, {1, "spine", 3}, {7, "arm", 1}, {4, "head", 1}};
    // Frame 0 moves and turns the pelvis, turns the spine and the arm, and leaves the head as in
    // the bind pose.
    const std::map<int, std::array<double, 6>> frame0 = {
        {3, {0, 2, 40, 0.1, 0, 0.3}},
        {1, {0, 0, 12, 0.2, 0.2, 0}},
        {7, {10, 0, 14, 0.5, 0, -0.9}},
        {4, {0, 1, 18, 0.3, -0.1, 0.2}},
    };
    // frame1 is frame 0 with only spine (ID 1) and arm (ID 7) changed, the two lines the time 1
    // block gives. The other bones must come from frame 0 for the expectation to hold.
    std::map<int, std::array<double, 6>> frame1 = frame0;
    frame1[1] = {0, 0, 12, -0.3, 0.4, 0.1};
    frame1[7] = {10, 2, 14, 0.9, 0.2, -1.2};

    // Weights need not sum to 1: the second vertex's weights sum to 1.2 and the third's to 4. The
    // fifth vertex has no links at all, so both the renormalising and the fallback below are
    // exercised.
    const std::vector<Vertex> vertices = {
        {{1, 0, 55}, {{2, 1}}},
        {{3, -1, 62}, {{2, 0.6}, {5, 0.6}}},
        {{12, 0, 66}, {{9, 3}, {2, 1}}},
        {{0, 2, 70}, {{5, 0.5}, {9, 0.2}, {2, 0.2}, {0, 0.1}}},
        {{-4, 1, 45}, {}},
        {{8, 3, 58}, {{0, 0.25}, {2, 0.25}, {9, 0.5}}},
    };

    std::string reference = "// made by a test\nversion 1\n" + NodesText(referenceNodes) + "skeleton\ntime 0\n" +
                            BonesText(bindBones) + "end\ntriangles\n";
    for (size_t i = 0; i < vertices.size(); ++i) {
        // A material line before every third vertex line opens each triangle, so six vertices make
        // two triangles.
        if (i % 3 == 0) {
            reference += "skin.bmp\n";
        }
        const Vertex& v = vertices[i];
        // The first field names the pelvis, which the links overrule.
        char line[256];
        // Each vertex line gives bone 0, the position, normal (0, 0, 1) and UV (0.5, 0.5). Links,
        // when present, follow as a count and then ID and weight pairs; std::to_string prints each
        // weight with six decimals (0.6 as 0.600000).
        std::snprintf(line, sizeof line, "0 %.6f %.6f %.6f 0.000000 0.000000 1.000000 0.5 0.5", v.position[0],
                      v.position[1], v.position[2]);
        reference += line;
        if (!v.links.empty()) {
            reference += " " + std::to_string(v.links.size());
            for (const Link& link : v.links) {
                reference += " " + std::to_string(link.id) + " " + std::to_string(link.weight);
            }
        }
        reference += "\n";
    }
    reference += "end\n";
    // The time 1 block is written by hand so that it lists only IDs 1 and 7, each with the six
    // values frame1 holds.
    const std::string animation = "version 1\n" + NodesText(animationNodes) + "skeleton\ntime 0\n" + BonesText(frame0) +
                                  "time 1\n1 -0.000000 0.000000 12.000000 -0.300000 0.400000 "
                                  "0.100000\n7 10.000000 2.000000 14.000000 0.900000 0.200000 -1.200000\nend\n";

    std::string output;
    // Single quotes keep each path one shell word. The animation path carries @1 to name key frame
    // 1, the frame whose worlds the expectations use. The output is shown if the tool fails.
    ASSERT_EQ(0, RunCommand(tool + " --json --pose '" + WriteScratchFile("pose_ani.smd", animation) + "@1' '" +
                                WriteScratchFile("pose_ref.smd", reference) + "'",
                            &output))
        << output;

    // Both maps are keyed by name, which is how bind and posed bones are paired although the two
    // files number them differently.
    const std::map<std::string, Matrix> bind = Worlds(referenceNodes, bindBones);
    const std::map<std::string, Matrix> posed = Worlds(animationNodes, frame1);
    std::map<int, std::string> names;
    for (const auto& [id, name, parent] : referenceNodes) {
        names[id] = name;
    }
    size_t at = output.find("\"positions\": [");
    ASSERT_NE(std::string::npos, at) << output;
    // Steps past the 14 characters of "positions": [, so the first search below finds vertex 0's
    // own bracket.
    at += 14;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        // A vertex without links falls back to its line's first field, bone 0 (the pelvis), with
        // weight 1.
        const std::vector<Link> links = v.links.empty() ? std::vector<Link>{{0, 1}} : v.links;
        // Weights are divided by their sum: for the second vertex, 0.6 and 0.6 over 1.2 give 0.5
        // each.
        double sum = 0;
        for (const Link& link : links) {
            sum += link.weight;
        }
        std::array<double, 3> expected{};
        for (const Link& link : links) {
            // The inverse bind world takes the point from model space into the bone's space, and
            // the posed world takes it out again.
            const Matrix skin = Multiply(Inverse(bind.at(names[link.id])), posed.at(names[link.id]));
            const std::array<double, 3> moved = Apply(v.position, skin);
            for (int c = 0; c < 3; ++c) {
                expected[c] += link.weight / sum * moved[c];
            }
        }
        at = output.find('[', at);
        ASSERT_NE(std::string::npos, at) << output;
        double drawn[3] = {};
        ASSERT_EQ(3, std::sscanf(output.c_str() + at, "[%lf, %lf, %lf]", &drawn[0], &drawn[1], &drawn[2])) << output;
        // Moves past this bracket so the next find reaches the next vertex.
        ++at;
        for (int c = 0; c < 3; ++c) {
            // The tolerance is 1e-3 absolute up to magnitude 1 and relative above it; an expected
            // 60 allows 0.06.
            EXPECT_NEAR(expected[c], drawn[c], 1e-3 * std::max(1.0, std::fabs(expected[c])))
                << "vertex " << i << " coordinate " << c;
        }
    }
}
