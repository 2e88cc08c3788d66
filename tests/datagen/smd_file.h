// A plain reader of the generated SMD files for the checks: the sections as the viewer's
// format describes them, every line kept within 255 characters.
#pragma once

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A node line reads index, quoted name, parent; a root's parent is -1.
struct SmdFileNode {
    int index = 0;
    std::string name;
    int parent = -1;
};

struct SmdFileBone {
    int index = 0;
    double value[6] = {};  // position x, y, z; rotation x, y, z
};

struct SmdFileFrame {
    int time = 0;
    std::vector<SmdFileBone> bones;
};

struct SmdFileVertex {
    int bone = 0;
    double value[8] = {};  // position, normal, u, v
};

struct SmdFileTriangle {
    std::string material;
    std::array<SmdFileVertex, 3> vertices;
};

// ok is set only after every section has been read to its end line; otherwise error holds the
// reason, with the 1-based line for errors found while parsing sections.
struct SmdFile {
    bool ok = false;
    std::string error;
    std::string versionLine;
    std::vector<SmdFileNode> nodes;
    std::vector<SmdFileFrame> frames;
    std::vector<SmdFileTriangle> triangles;
};

inline SmdFile ReadSmdFile(const std::string& path)
{
    SmdFile file;
    std::ifstream in(path);
    if (!in) {
        file.error = "cannot open " + path;
        return file;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The + 1 counts the line's end, so 254 characters pass and 255 are refused; the whole
        // file is checked before any section is parsed.
        if (line.size() + 1 > 255) {
            file.error = "line longer than 255 characters: " + line.substr(0, 40);
            return file;
        }
        lines.push_back(line);
    }
    size_t i = 0;
    // Captures i by reference, so the reported line is the one being read when the error was
    // found; it returns the partial file with ok still false.
    auto fail = [&](const std::string& what) {
        file.error = what + " at line " + std::to_string(i + 1);
        return file;
    };
    if (lines.empty()) return fail("empty file");
    file.versionLine = lines[i++];
    while (i < lines.size()) {
        const std::string section = lines[i++];
        if (section == "nodes") {
            for (; i < lines.size() && lines[i] != "end"; ++i) {
                SmdFileNode node;
                std::istringstream s(lines[i]);
                char quote = 0;
                s >> node.index >> quote;
                // The name runs to the closing quote and may hold spaces: 3 "left arm" 1 gives
                // index 3, name left arm, parent 1.
                if (quote != '"' || !std::getline(s, node.name, '"') || !(s >> node.parent))
                    return fail("bad node line");
                file.nodes.push_back(node);
            }
        } else if (section == "skeleton") {
            for (; i < lines.size() && lines[i] != "end"; ++i) {
                std::istringstream s(lines[i]);
                std::string word;
                s >> word;
                // A time line opens a new frame; every other line is a bone line of the latest
                // frame.
                if (word == "time") {
                    SmdFileFrame frame;
                    if (!(s >> frame.time)) return fail("bad time line");
                    file.frames.push_back(frame);
                    continue;
                }
                if (file.frames.empty()) return fail("bone line before a time line");
                SmdFileBone bone;
                // A fresh stream, since s has already taken the index as a word.
                std::istringstream b(lines[i]);
                b >> bone.index;
                for (double& v : bone.value)
                    b >> v;
                // Fails if the index or any of the six values is missing or not a number; trailing
                // text is ignored.
                if (!b) return fail("bad bone line");
                file.frames.back().bones.push_back(bone);
            }
        } else if (section == "triangles") {
            while (i < lines.size() && lines[i] != "end") {
                SmdFileTriangle triangle;
                // A triangle is a material line kept whole, spaces included, then exactly three
                // vertex lines.
                triangle.material = lines[i++];
                for (SmdFileVertex& v : triangle.vertices) {
                    if (i >= lines.size()) return fail("triangle cut short");
                    std::istringstream s(lines[i++]);
                    s >> v.bone;
                    for (double& x : v.value)
                        s >> x;
                    if (!s) return fail("bad vertex line");
                }
                file.triangles.push_back(triangle);
            }
        } else {
            // Any other line between sections, a blank one included, is refused.
            return fail("unexpected line '" + section + "'");
        }
        // Reaching the end of the file inside a section is an error; otherwise the end line is
        // skipped.
        if (i >= lines.size()) return fail("section without end");
        ++i;
    }
    file.ok = true;
    return file;
}
