// smdcheck [--json] FILE...: loads each SMD file through the viewer's reader on a NULLREF
// device and says whether it loads (as a reference or an animation) or why it is refused, and
// which forms beyond the plain format it met. With --json it prints what the reader stored.
// Exit code 0 only when every file loads.
// smdcheck [--json] --pose ANIMATION.smd@FRAME REFERENCE.smd: the reference's vertices skinned
// at that key frame of the animation, in the order of the file's vertex lines, and their bounds.
// smdcheck [--materials DIR ...] --textures REFERENCE.smd [MODEL.qc]: for every material, every
// path the viewer's texture lookup tries (with the QC's texture folders and Source materials)
// and the file it uses.
#include <strings.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/framing.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_headless.h"
#include "platform/win32/win32_platform.h"
#include "smd/qc_file.h"
#include "smd/smd_model.h"
#include "smd/source_materials.h"

namespace {

// Message boxes are recorded, never shown: the load report says the same in ASCII.
std::string lastMessage;
void RecordMessageBox(const char* text, const char*, UINT) { lastMessage = text; }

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

// Grows low and high to hold p.
void Extend(const D3DXVECTOR3& p, D3DXVECTOR3* low, D3DXVECTOR3* high)
{
    low->x = p.x < low->x ? p.x : low->x;
    low->y = p.y < low->y ? p.y : low->y;
    low->z = p.z < low->z ? p.z : low->z;
    high->x = p.x > high->x ? p.x : high->x;
    high->y = p.y > high->y ? p.y : high->y;
    high->z = p.z > high->z ? p.z : high->z;
}

std::string JsonVector(const D3DXVECTOR3& v)
{
    return "[" + JsonFloat(v.x) + ", " + JsonFloat(v.y) + ", " + JsonFloat(v.z) + "]";
}

std::string JsonDialect(const SmdDialect& dialect)
{
    return std::string(",\n  \"dialect\": {\"comments\": ") + (dialect.comments ? "true" : "false") +
           ", \"largestLinkCount\": " + std::to_string(dialect.largestLinkCount) +
           ", \"sparseKeyFrames\": " + std::to_string(dialect.sparseBlocks) +
           ", \"mappedNodeIds\": " + (dialect.mappedIds ? "true" : "false") + "}";
}

std::string JsonLoaded(const char* path, const SmdModel& model, const SmdLoadReport& report, bool reference)
{
    std::string out = "{\"file\": " + JsonString(path) + ", \"loads\": true, \"kind\": ";
    if (reference) {
        const SmdMesh& mesh = model.meshes[0];
        out += "\"reference\",\n  \"nodes\": " + JsonNodes(mesh.nodes, mesh.nodeCount);
        // Positions as the file gives them: the bind pose, unmoved.
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        const ModelBounds bounds = BindPoseBounds(model, identity);
        out += ",\n  \"frameCount\": " + std::to_string(report.frameCount);
        out += ", \"triangleCount\": " + std::to_string(report.triangleCount);
        out +=
            ",\n  \"positionMin\": " + JsonVector(bounds.minimum) + ", \"positionMax\": " + JsonVector(bounds.maximum);
    } else {
        const SmdAnimation& animation = model.animations[0];
        out += "\"animation\",\n  \"nodes\": " + JsonNodes(animation.Nodes(), animation.nodeCount);
        out += ",\n  \"frameCount\": " + std::to_string(animation.frameCount);
        out += ", \"triangleCount\": " + std::to_string(report.triangleCount);
    }
    out += JsonDialect(report.dialect);
    out += ",\n  \"materials\": [";
    const std::vector<const SmdReportedMaterial*> distinct = report.DistinctMaterials();
    for (const SmdReportedMaterial* material : distinct) {
        out += (material == distinct.front() ? "" : ", ") + JsonString(material->name.c_str());
    }
    out += "]";
    if (reference) {
        out += ",\n  \"textures\": [";
        for (const SmdReportedMaterial* material : distinct) {
            out += std::string(material == distinct.front() ? "\n    " : ",\n    ") +
                   "{\"material\": " + JsonString(material->name.c_str()) +
                   ", \"found\": " + JsonString(SmdTextureRuleText(material->textureRule)) +
                   ", \"file\": " + JsonString(material->textureFile.c_str()) + "}";
        }
        out += "]";
    }
    return out + "}";
}

std::string JsonRefused(const char* path, const SmdLoadReport& report)
{
    return "{\"file\": " + JsonString(path) + ", \"loads\": false, \"line\": " + std::to_string(report.lineNumber) +
           ", \"reason\": " + JsonString(report.reason) + "}";
}

// Loads one file into a store of its own: as a reference, else (a file with the shape of an
// animation) as an animation.
bool LoadEither(SmdModel* model, IDirect3DDevice9* device, const char* path, bool* reference, SmdLoadReport* report)
{
    *reference = true;
    if (model->LoadReference(device, path, {.loadTextures = false}, report)) {
        return true;
    }
    if (!report->LooksLikeAnimation()) {
        return false;
    }
    // Such a file is taken for an animation: when it is refused as one, the animation's reason
    // says what is wrong with it (not the reference's "no triangles").
    *reference = false;
    return model->LoadAnimation(path, report);
}

void PrintRefused(const char* path, const SmdLoadReport& report)
{
    std::printf("%s: refused at line %d: %s\n", path, report.lineNumber, report.reason);
}

// The mesh's vertex buffer as posed, in the order of the file's vertex lines, with its bounds;
// false when the buffer cannot be read.
bool PrintPosedVertices(const SmdMesh& mesh, const char* referencePath, const std::string& animationPath, long frame,
                        bool json)
{
    void* data = nullptr;
    if (FAILED(mesh.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY))) {
        return false;
    }
    const SmdVertex* vertices = static_cast<const SmdVertex*>(data);
    D3DXVECTOR3 low(FLT_MAX, FLT_MAX, FLT_MAX);
    D3DXVECTOR3 high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    std::string positions;
    for (int t = 0; t < mesh.triangleCount; ++t) {
        for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR3& p = vertices[3 * t + SMD_STORED_VERTEX[k]].position;
            Extend(p, &low, &high);
            positions += (positions.empty() ? "\n    " : ",\n    ") + JsonVector(p);
        }
    }
    mesh.vertexBuffer->Unlock();
    if (json) {
        std::printf(
            "{\"reference\": %s, \"animation\": %s, \"frame\": %ld, \"positions\": [%s],\n"
            "  \"positionMin\": %s, \"positionMax\": %s}\n",
            JsonString(referencePath).c_str(), JsonString(animationPath.c_str()).c_str(), frame, positions.c_str(),
            JsonVector(low).c_str(), JsonVector(high).c_str());
    } else {
        std::printf("%s posed at key frame %ld of %s: %d vertices within %s .. %s\n", referencePath, frame,
                    animationPath.c_str(), 3 * mesh.triangleCount, JsonVector(low).c_str(), JsonVector(high).c_str());
    }
    return true;
}

// --pose: the reference skinned at one key frame of the animation, as the viewer would draw it.
int Pose(IDirect3DDevice9* device, const char* animationArgument, const char* referencePath, bool json)
{
    const char* at = std::strrchr(animationArgument, '@');
    char* end = nullptr;
    const long frame = at != nullptr ? std::strtol(at + 1, &end, 10) : -1;
    if (at == nullptr || end == at + 1 || *end != '\0' || frame < 0) {
        std::fprintf(stderr, "smdcheck: --pose needs ANIMATION.smd@FRAME\n");
        return 2;
    }
    const std::string animationPath(animationArgument, static_cast<size_t>(at - animationArgument));
    SmdModel* model = new SmdModel();
    SmdLoadReport report;
    int status = 1;
    if (!model->LoadReference(device, referencePath, {.loadTextures = false}, &report)) {
        PrintRefused(referencePath, report);
    } else if (!model->LoadAnimation(animationPath.c_str(), &report)) {
        PrintRefused(animationPath.c_str(), report);
    } else if (frame >= model->animations[0].frameCount) {
        std::printf("%s: has %d key frames, no key frame %ld\n", animationPath.c_str(), model->animations[0].frameCount,
                    frame);
    } else if (model->meshes[0].vertexBuffer == nullptr) {
        std::fprintf(stderr, "smdcheck: no vertex buffer\n");
    } else {
        // Key frame `frame` blended with itself: the pose of that key frame exactly.
        SmdAnimation* animation = &model->animations[0];
        animation->currentFrame = static_cast<int>(frame);
        animation->nextFrame = static_cast<int>(frame);
        animation->blend = 0.0f;
        model->AnimateAndDraw(device, D3DFILL_SOLID, 0, animation->frameCount, 0.0f, 0, 0, nullptr);
        status = PrintPosedVertices(model->meshes[0], referencePath, animationPath, frame, json) ? 0 : 1;
    }
    delete model;
    return status;
}

bool HasQcExtension(const char* path)
{
    const size_t length = std::strlen(path);
    return length > 3 && strcasecmp(path + length - 3, ".qc") == 0;
}

void PrintTriedPath(void*, const char* path, const char* outcome) { std::printf("    tried %s: %s\n", path, outcome); }

// --textures: each material looked up as the viewer looks it up for this reference and QC.
int Textures(IDirect3DDevice9* device, const char* referencePath, const char* qcPath,
             const std::vector<const char*>& materialRoots)
{
    QcModel* qc = new QcModel();
    if (qcPath != nullptr && !ReadQcFile(qcPath, qc)) {
        std::printf("%s: %s\n", qcPath, qc->missing[0].reason);
        delete qc;
        return 1;
    }
    SmdModel* model = new SmdModel();
    SmdLoadReport report;
    int status = 1;
    if (!model->LoadReference(device, referencePath, {.loadTextures = false}, &report)) {
        PrintRefused(referencePath, report);
    } else {
        const char* modelPath = qcPath != nullptr ? qcPath : referencePath;
        const std::string modelFolder(modelPath, static_cast<size_t>(SmdFileName(modelPath) - modelPath));
        SmdMaterialSources* sources = new SmdMaterialSources();
        SmdFindMaterialRoots(materialRoots.data(), static_cast<int>(materialRoots.size()), modelFolder.c_str(),
                             sources);
        for (int f = 0; f < qc->materialFolderCount; ++f) {
            SmdAddMaterialFolder(sources, qc->materialFolders[f]);
        }
        sources->renderModeCount = qc->renderModeCount;
        std::memcpy(sources->renderModes, qc->renderModes, sizeof qc->renderModes);
        const char* folders[QC_MAX_TEXTURE_FOLDERS];
        for (int f = 0; f < qc->textureFolderCount; ++f) {
            folders[f] = qc->textureFolders[f];
        }
        const SmdTextureTrace trace{&PrintTriedPath, nullptr};
        for (const SmdReportedMaterial& material : report.materials) {
            std::printf("material %s\n", material.name.c_str());
            char found[SMD_TEXTURE_PATH_SIZE] = "";
            unsigned char mode = SMD_MATERIAL_OPAQUE;
            const int rule = SmdLookUpMaterial(model->directory, folders, qc->textureFolderCount, sources,
                                               material.name.c_str(), material.line.c_str(), found, &mode, &trace);
            if (rule == SMD_TEXTURE_MISSING || rule == SMD_TEXTURE_PATH_TOO_LONG) {
                std::printf("  no texture: %s\n", SmdTextureRuleText(rule));
            } else {
                char modes[128];
                SmdDescribeMaterialModes(mode, modes, sizeof modes);
                std::printf("  used %s (%s%s)\n", found, SmdTextureRuleText(rule), modes);
            }
        }
        delete sources;
        status = 0;
    }
    delete model;
    delete qc;
    return status;
}

// Loads each file into a store of its own (textures are not decoded) and prints what its load
// reported; true when every file loads.
bool CheckFiles(IDirect3DDevice9* device, const std::vector<const char*>& files, bool json)
{
    bool allLoad = true;
    if (json) {
        std::printf("[\n");
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const char* path = files[i];
        SmdModel* model = new SmdModel();
        SmdLoadReport report;
        bool reference = true;
        const bool loaded = LoadEither(model, device, path, &reference, &report);
        allLoad = allLoad && loaded;
        if (json) {
            const std::string entry = loaded ? JsonLoaded(path, *model, report, reference) : JsonRefused(path, report);
            std::printf("%s%s\n", entry.c_str(), i + 1 < files.size() ? "," : "");
        } else if (!loaded) {
            PrintRefused(path, report);
        } else if (reference) {
            const std::vector<const SmdReportedMaterial*> distinct = report.DistinctMaterials();
            std::printf("%s: loads: reference, %d nodes, %d triangles, %d materials%s\n", path, report.nodeCount,
                        report.triangleCount, static_cast<int>(distinct.size()),
                        SmdDescribeDialect(report.dialect).c_str());
            // Material names are looked up as the viewer looks them up; the images are not read.
            for (const SmdReportedMaterial* material : distinct) {
                const bool found = !material->textureFile.empty();
                std::printf("  texture %s: %s%s%s\n", material->name.c_str(), SmdTextureRuleText(material->textureRule),
                            found ? ": " : "", material->textureFile.c_str());
            }
        } else {
            std::printf("%s: loads: animation, %d nodes, %d key frames%s\n", path, report.nodeCount, report.frameCount,
                        SmdDescribeDialect(report.dialect).c_str());
        }
        delete model;
    }
    if (json) {
        std::printf("]\n");
    }
    return allLoad;
}

struct Arguments {
    bool json = false;
    bool textures = false;
    const char* pose = nullptr;
    std::vector<const char*> files;
    std::vector<const char*> materialRoots;
};

// The arguments, or false when they match none of the three forms.
bool ParseArguments(int argc, char** argv, Arguments* arguments)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            arguments->json = true;
        } else if (std::strcmp(argv[i], "--pose") == 0 && i + 1 < argc) {
            arguments->pose = argv[++i];
        } else if (std::strcmp(argv[i], "--textures") == 0) {
            arguments->textures = true;
        } else if (std::strcmp(argv[i], "--materials") == 0 && i + 1 < argc) {
            arguments->materialRoots.push_back(argv[++i]);
        } else {
            arguments->files.push_back(argv[i]);
        }
    }
    const std::vector<const char*>& files = arguments->files;
    const bool texturesUsage = files.size() == 1 || (files.size() == 2 && HasQcExtension(files[1]));
    return !files.empty() && (arguments->pose == nullptr || (files.size() == 1 && !arguments->textures)) &&
           (!arguments->textures || (!arguments->json && texturesUsage)) &&
           (arguments->textures || arguments->materialRoots.empty());
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!ParseArguments(argc, argv, &arguments)) {
        std::fprintf(stderr,
                     "usage: smdcheck [--json] FILE...\n"
                     "       smdcheck [--json] --pose ANIMATION.smd@FRAME REFERENCE.smd\n"
                     "       smdcheck [--materials DIR ...] --textures REFERENCE.smd [MODEL.qc]\n");
        return 2;
    }
    Win32SetMessageBoxObserver(&RecordMessageBox);
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    CreateHeadlessDevice(D3DDEVTYPE_NULLREF, 1, 1, &direct3d, &device);
    if (device == nullptr) {
        std::fprintf(stderr, "smdcheck: cannot create a NULLREF device\n");
        if (direct3d != nullptr) {
            direct3d->Release();
        }
        return 2;
    }
    const std::vector<const char*>& files = arguments.files;
    int status;
    if (arguments.pose != nullptr) {
        status = Pose(device, arguments.pose, files[0], arguments.json);
    } else if (arguments.textures) {
        status = Textures(device, files[0], files.size() == 2 ? files[1] : nullptr, arguments.materialRoots);
    } else {
        status = CheckFiles(device, files, arguments.json) ? 0 : 1;
    }
    device->Release();
    direct3d->Release();
    return status;
}
