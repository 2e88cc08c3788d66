// Opening models: the fixed default character, or the user's files (a QC file, or a reference
// SMD and its animations) into a new store that replaces the shown one only when it loaded;
// animations added to the open model; the animation played; framing.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "app/app.h"
#include "app/data_directory.h"
#include "platform/win32/win32_platform.h"
#include "smd/qc_file.h"

static const char kReferencePath[] = "Model\\SMD\\Tobble_Red\\Ref_Red.smd";
static const char* const kAnimationPaths[] = {
    "Model\\SMD\\Tobble_Red\\Ani_Red(Attack).smd",
    "Model\\SMD\\Tobble_Red\\Ani_Red(Run).smd",
    "Model\\SMD\\Tobble_Red\\Ani_Red(Stun).smd",
};

namespace {

// snprintf for texts that may be cut: a long path shortens the line, it never overflows it.
void FormatLine(char* line, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, size, format, arguments);
    va_end(arguments);
}

// Why the store's last load failed, in words.
const char* LoadFailure(const SmdModel& store)
{
    if (store.diagnostic.reason[0] != '\0') {
        return store.diagnostic.reason;
    }
    switch (store.diagnostic.result) {
    case SMD_PARSE_NOT_SMD: return "not an SMD file";
    case SMD_PARSE_WRONG_KIND: return "not the kind of SMD file expected";
    default: return "refused";
    }
}

// A reference file has a triangles section; an animation file has none.
bool HasTriangles(const char* path)
{
    FILE* file = Win32OpenFile(path, "rt");
    if (file == nullptr) {
        return false;
    }
    char line[SMD_LINE_SIZE];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, file) != nullptr) {
        const char* word = line;
        while (*word == ' ' || *word == '\t') {
            ++word;
        }
        found = strncasecmp(word, "triangles", 9) == 0 && (word[9] == '\0' || std::isspace((unsigned char)word[9]));
    }
    std::fclose(file);
    return found;
}

// The files of a model: from a QC file, or a reference and its animations named by path.
bool CollectModelFiles(const char* const* paths, int count, QcModel* files)
{
    if (count == 1 && HasExtension(paths[0], ".qc")) {
        return ReadQcFile(paths[0], files);
    }
    std::memset(files, 0, sizeof *files);
    FormatLine(files->references[0].path, sizeof files->references[0].path, "%s", paths[0]);
    files->referenceCount = 1;
    for (int i = 1; i < count; ++i) {
        if (files->animationCount == SMD_MAX_ANIMATIONS) {
            ++files->leftOut;
            continue;
        }
        QcFile* animation = &files->animations[files->animationCount++];
        FormatLine(animation->path, sizeof animation->path, "%s", paths[i]);
    }
    return true;
}

}  // namespace

const char* App::DataPath(const char* path, char* buffer)
{
    return DataFilePath(dataDirectory, path, buffer, PATH_MAX);
}

// The fixed start-up loads: the reference, then Attack, Run and Stun, so that Attack is
// animation 0.
void App::LoadDefaultModel()
{
    if (model == nullptr) {
        model = new SmdModel;
    }
    if (!model->LoadReference(graphics.device, kReferencePath)) {
        ReportNotLoaded("the model", kReferencePath, true);
    }
    for (const char* path : kAnimationPaths) {
        if (!model->LoadAnimation(path)) {
            ReportNotLoaded("the animation", path, true);
        }
    }
}

bool App::OpenModel(const char* const* paths, int count)
{
    if (count <= 0) {
        return false;
    }
    QcModel* files = new (std::nothrow) QcModel;
    if (files == nullptr) {
        SetStatus("%s: out of memory", SmdFileName(paths[0]));
        return false;
    }
    if (!CollectModelFiles(paths, count, files)) {
        SetStatus("%s: %s", SmdFileName(paths[0]), files->missing[0].reason);
        delete files;
        return false;
    }

    // Everything loads into a new store: the shown model stays until this one has a mesh.
    SmdModel* loaded = new SmdModel;
    const char* textureFolders[QC_MAX_TEXTURE_FOLDERS];
    for (int f = 0; f < files->textureFolderCount; ++f) {
        textureFolders[f] = files->textureFolders[f];
    }
    loaded->textureFolders = textureFolders;
    loaded->textureFolderCount = files->textureFolderCount;
    for (int r = 0; r < files->referenceCount; ++r) {
        if (!loaded->LoadReference(graphics.device, files->references[r].path)) {
            AddMissingFile(files, files->references[r].path, LoadFailure(*loaded));
        }
    }
    loaded->textureFolders = nullptr;
    loaded->textureFolderCount = 0;
    if (loaded->meshCount == 0) {
        if (files->missingCount > 0) {
            SetStatus("%s: %s", SmdFileName(files->missing[0].path), files->missing[0].reason);
        } else {
            SetStatus("%s: no reference mesh", SmdFileName(paths[0]));
        }
        std::fprintf(stderr, "glimvar-toon: %s\n", statusLine);
        delete loaded;
        delete files;
        return false;
    }
    for (int a = 0; a < files->animationCount; ++a) {
        if (loaded->LoadAnimation(files->animations[a].path)) {
            // A sequence's name, not the file's, is what the text and --animation use; an
            // animation named by path keeps the name the reader gives it.
            if (files->animations[a].name[0] != '\0') {
                std::memcpy(loaded->animations[loaded->animationCount - 1].name, files->animations[a].name,
                            SMD_NAME_SIZE);
            }
        } else {
            AddMissingFile(files, files->animations[a].path, LoadFailure(*loaded));
        }
    }

    // The old store goes with its textures and vertex buffers before the new one is shown.
    delete model;
    model = loaded;
    animationControls.animationIndex = 0;
    FormatLine(modelFileName, sizeof modelFileName, "%s", SmdFileName(paths[0]));

    const int missingShown = files->missingCount < QC_MAX_MISSING ? files->missingCount : QC_MAX_MISSING;
    for (int i = 0; i < missingShown; ++i) {
        std::fprintf(stderr, "glimvar-toon: missing %s: %s\n", files->missing[i].path, files->missing[i].reason);
    }
    ClearStatus();
    const char* missingFiles = files->missingCount == 1 ? "file" : "files";
    if (files->missingCount > 0 && files->leftOut > 0) {
        SetStatus("%d %s missing (first: %s: %s); %d left out", files->missingCount, missingFiles,
                  SmdFileName(files->missing[0].path), files->missing[0].reason, files->leftOut);
    } else if (files->missingCount > 0) {
        SetStatus("%d %s missing (first: %s: %s)", files->missingCount, missingFiles,
                  SmdFileName(files->missing[0].path), files->missing[0].reason);
    } else if (files->leftOut > 0) {
        SetStatus("%d %s left out (more than the viewer holds)", files->leftOut,
                  files->leftOut == 1 ? "file" : "files");
    }
    delete files;

    framing = FrameBounds(BindPoseBounds(*model, graphics.worldMatrix), kFieldOfView, graphics.AspectRatio());
    graphics.light.SetPosition(framing.lightPosition.x, framing.lightPosition.y, framing.lightPosition.z);
    graphics.SetProjection(framing.nearPlane, framing.farPlane);
    FrameModel();
    UpdateTitle();
    return true;
}

// A dropped or named file: a QC file or a reference replaces the model, an animation is added.
bool App::OpenFile(const char* path)
{
    if (GetFileAttributesA(path) != FILE_ATTRIBUTE_NORMAL) {
        SetStatus("%s: not a readable file", SmdFileName(path));
        return false;
    }
    if (HasExtension(path, ".qc") || HasTriangles(path)) {
        return OpenModel(&path, 1);
    }
    return AddAnimation(path);
}

// Adds an animation to the open model and plays it; a refused file changes nothing.
bool App::AddAnimation(const char* path)
{
    if (model == nullptr || model->meshCount == 0) {
        SetStatus("%s: open a model before its animations", SmdFileName(path));
        return false;
    }
    if (!model->LoadAnimation(path)) {
        SetStatus("%s: %s", SmdFileName(path), LoadFailure(*model));
        return false;
    }
    animationControls.animationIndex = model->animationCount - 1;
    ClearStatus();
    return true;
}

// By index counted from 1, or by name (any case).
bool App::PlayAnimationNamed(const char* nameOrIndex)
{
    if (model == nullptr) {
        return false;
    }
    char* end = nullptr;
    const long index = std::strtol(nameOrIndex, &end, 10);
    if (end != nameOrIndex && *end == '\0') {
        if (index < 1 || index > model->animationCount) {
            return false;
        }
        animationControls.animationIndex = static_cast<int>(index) - 1;
        return true;
    }
    for (int a = 0; a < model->animationCount; ++a) {
        if (strcasecmp(model->animations[a].name, nameOrIndex) == 0) {
            animationControls.animationIndex = a;
            return true;
        }
    }
    return false;
}

// The start view: the camera in the start frame, where the framing put it (for the default
// character, the scene's own start view); the light and the mouse's pivot go back to their
// framed places.
void App::FrameModel()
{
    graphics.light.SetPosition(framing.lightPosition.x, framing.lightPosition.y, framing.lightPosition.z);
    pivot = framing.centre;
    Camera& camera = graphics.camera;
    camera.right = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    camera.up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    camera.look = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    camera.SetPosition(&framing.cameraPosition);
    graphics.RebuildView();
}
