/*
 * Builds the sheet's JSON by string formatting. The frames array holds one entry per cell, one
 * direction (row) after another, with the frames (columns) in order within each. Cell (d, f) sits
 * at x = f * cellWidth and y = d * cellHeight. Then meta gives the image name, the total size and
 * one tag per direction covering the flat indices d * frames to (d + 1) * frames - 1.
 */
#include "tools/snapshot/sheet_json.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string Format(const char* format, auto... values)
{
    // snprintf cuts any longer text at 511 characters and always ends it with a terminator.
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

double DirectionDegrees(const SheetLayout& layout, int direction)
{
    // The max stops a division by zero; with 8 directions, direction 3 is at 135 degrees.
    return 360.0 * direction / std::max(layout.directions, 1);
}

std::string SheetJson(const SheetLayout& layout, const std::string& imageName)
{
    const int w = layout.cellWidth;
    const int h = layout.cellHeight;
    // Rounded to whole milliseconds: 1/30 second gives 33.
    const long duration = std::lround(layout.frameSeconds * 1000.0);
    std::string json = "{\n  \"frames\": [\n";
    for (int d = 0; d < layout.directions; ++d) {
        for (int f = 0; f < layout.frames; ++f) {
            const std::string name = layout.animation + Format("/%d/%d", d, f);
            json += Format("    {\"filename\": %s, \"frame\": {\"x\": %d, \"y\": %d, \"w\": %d, \"h\": %d}, ",
                           Quoted(name).c_str(), f * w, d * h, w, h);
            json += Format(
                "\"rotated\": false, \"trimmed\": false, "
                "\"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": %d, \"h\": %d}, "
                "\"sourceSize\": {\"w\": %d, \"h\": %d}, ",
                w, h, w, h);
            // Only the last entry has no trailing comma, as JSON requires.
            const bool last = d == layout.directions - 1 && f == layout.frames - 1;
            json += Format("\"duration\": %ld, \"direction\": %d, \"yaw\": %g, \"index\": %d}%s\n", duration, d,
                           DirectionDegrees(layout, d), f, last ? "" : ",");
        }
    }
    json += "  ],\n  \"meta\": {\n    \"app\": \"glimvar-snapshot\",\n";
    json += "    \"image\": " + Quoted(imageName) + ",\n";
    // The whole image is cellWidth * frames wide and cellHeight * directions high.
    json += Format("    \"format\": \"RGBA8888\",\n    \"size\": {\"w\": %d, \"h\": %d},\n    \"scale\": \"1\",\n",
                   w * layout.frames, h * layout.directions);
    json += "    \"frameTags\": [\n";
    for (int d = 0; d < layout.directions; ++d) {
        // With 12 frames, tag 1 covers indices 12 to 23.
        json += Format("      {\"name\": %s, \"from\": %d, \"to\": %d, \"direction\": \"forward\"}%s\n",
                       Quoted(layout.animation + Format("/%d", d)).c_str(), d * layout.frames,
                       (d + 1) * layout.frames - 1, d == layout.directions - 1 ? "" : ",");
    }
    return json + "    ]\n  }\n}\n";
}
