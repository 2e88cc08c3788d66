// smdcheck [--json] FILE...: loads each SMD file through the viewer's reader on a NULLREF
// device and says whether it loads (as a reference or an animation) or why it is refused.
// With --json it prints what the reader stored. Exit code 0 only when every file loads.
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32_platform.h"
#include "smd/smd_model.h"

namespace {

// Message boxes are recorded, never shown: the diagnostic record says the same in ASCII.
std::string lastMessage;
void RecordMessageBox(const char* text, const char*, UINT) { lastMessage = text; }

IDirect3DDevice9* CreateNullDevice(IDirect3D9* direct3d)
{
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = 1;
    parameters.BackBufferHeight = 1;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    if (FAILED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_NULLREF, nullptr,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device))) {
        return nullptr;
    }
    return device;
}

// A JSON string: quotes, backslashes, control characters and bytes above 127 escaped.
std::string JsonString(const char* text)
{
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p < 0x20 || *p >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", *p);
            out += escaped;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

std::string JsonFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string JsonNodes(const SmdNode* nodes, int count)
{
    std::string out = "[";
    for (int j = 0; j < count; ++j) {
        out += j == 0 ? "\n    " : ",\n    ";
        out += "{\"name\": " + JsonString(nodes[j].name) + ", \"parent\": " + std::to_string(nodes[j].parent) +
               ", \"world\": [";
        for (int i = 0; i < 16; ++i) {
            out += (i == 0 ? "" : ", ") + JsonFloat(nodes[j].world.m[i / 4][i % 4]);
        }
        out += "]}";
    }
    return out + "]";
}

// Positions as the file gives them: the stored bone-space vertices moved back by the bind pose.
void PositionBounds(const SmdMesh& mesh, D3DXVECTOR3* low, D3DXVECTOR3* high)
{
    *low = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    *high = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int t = 0; t < mesh.triangleCount; ++t) {
        for (int k = 0; k < 3; ++k) {
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &mesh.triangles[t].vertices[k].position,
                                   &mesh.nodes[mesh.triangles[t].bones[k]].world);
            low->x = p.x < low->x ? p.x : low->x;
            low->y = p.y < low->y ? p.y : low->y;
            low->z = p.z < low->z ? p.z : low->z;
            high->x = p.x > high->x ? p.x : high->x;
            high->y = p.y > high->y ? p.y : high->y;
            high->z = p.z > high->z ? p.z : high->z;
        }
    }
}

std::string JsonVector(const D3DXVECTOR3& v)
{
    return "[" + JsonFloat(v.x) + ", " + JsonFloat(v.y) + ", " + JsonFloat(v.z) + "]";
}

std::string JsonLoaded(const char* path, const SmdModel& model, bool reference)
{
    std::string out = "{\"file\": " + JsonString(path) + ", \"loads\": true, \"kind\": ";
    if (reference) {
        const SmdMesh& mesh = model.meshes[0];
        out += "\"reference\",\n  \"nodes\": " + JsonNodes(mesh.nodes, mesh.nodeCount);
        out += ",\n  \"frameCount\": " + std::to_string(model.countedFrames);
        out += ", \"triangleCount\": " + std::to_string(mesh.triangleCount);
        D3DXVECTOR3 low;
        D3DXVECTOR3 high;
        PositionBounds(mesh, &low, &high);
        out += ",\n  \"positionMin\": " + JsonVector(low) + ", \"positionMax\": " + JsonVector(high);
    } else {
        const SmdAnimation& animation = model.animations[0];
        out += "\"animation\",\n  \"nodes\": " + JsonNodes(animation.frames[0], animation.nodeCount);
        out += ",\n  \"frameCount\": " + std::to_string(animation.frameCount);
        out += ", \"triangleCount\": " + std::to_string(model.countedTriangles);
    }
    out += ",\n  \"materials\": [";
    for (int k = 0; k < model.countedMaterials; ++k) {
        out += (k == 0 ? "" : ", ") + JsonString(model.materialNames[k]);
    }
    out += "]";
    if (reference) {
        const SmdMesh& mesh = model.meshes[0];
        out += ",\n  \"textures\": [";
        for (int k = 0; k < mesh.textureCount; ++k) {
            out += std::string(k == 0 ? "\n    " : ",\n    ") + "{\"material\": " + JsonString(model.materialNames[k]) +
                   ", \"found\": " + JsonString(SmdTextureRuleText(mesh.textureRules[k])) +
                   ", \"file\": " + JsonString(mesh.textureFiles[k]) + "}";
        }
        out += "]";
    }
    return out + "}";
}

std::string JsonRefused(const char* path, const SmdDiagnostic& diagnostic)
{
    return "{\"file\": " + JsonString(path) + ", \"loads\": false, \"line\": " + std::to_string(diagnostic.lineNumber) +
           ", \"reason\": " + JsonString(diagnostic.reason) + "}";
}

}  // namespace

int main(int argc, char** argv)
{
    bool json = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: smdcheck [--json] FILE...\n");
        return 2;
    }
    Win32SetMessageBoxObserver(&RecordMessageBox);
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = direct3d != nullptr ? CreateNullDevice(direct3d) : nullptr;
    if (device == nullptr) {
        std::fprintf(stderr, "smdcheck: cannot create a NULLREF device\n");
        if (direct3d != nullptr) {
            direct3d->Release();
        }
        return 2;
    }

    bool allLoad = true;
    if (json) {
        std::printf("[\n");
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const char* path = files[i];
        // Each file in a store of its own; textures are not decoded.
        SmdModel* model = new SmdModel();
        model->loadTextures = false;
        bool reference = true;
        bool loaded = model->LoadReference(device, path);
        if (!loaded && model->diagnostic.result == SMD_PARSE_WRONG_KIND) {
            reference = false;
            loaded = model->LoadAnimation(path);
        }
        allLoad = allLoad && loaded;
        if (json) {
            const std::string entry =
                loaded ? JsonLoaded(path, *model, reference) : JsonRefused(path, model->diagnostic);
            std::printf("%s%s\n", entry.c_str(), i + 1 < files.size() ? "," : "");
        } else if (!loaded) {
            std::printf("%s: refused at line %d: %s\n", path, model->diagnostic.lineNumber, model->diagnostic.reason);
        } else if (reference) {
            const SmdMesh& mesh = model->meshes[0];
            std::printf("%s: loads: reference, %d nodes, %d triangles, %d materials\n", path, mesh.nodeCount,
                        mesh.triangleCount, model->countedMaterials);
            // Material names are looked up as the viewer looks them up; the images are not read.
            for (int k = 0; k < mesh.textureCount; ++k) {
                const bool found = mesh.textureFiles[k][0] != '\0';
                std::printf("  texture %s: %s%s%s\n", model->materialNames[k], SmdTextureRuleText(mesh.textureRules[k]),
                            found ? ": " : "", mesh.textureFiles[k]);
            }
        } else {
            std::printf("%s: loads: animation, %d nodes, %d key frames\n", path, model->animations[0].nodeCount,
                        model->animations[0].frameCount);
        }
        delete model;
    }
    if (json) {
        std::printf("]\n");
    }
    device->Release();
    direct3d->Release();
    return allLoad ? 0 : 1;
}
