// Opening models: the fixed default character, or the user's files (a QC file, or a reference
// SMD and its animations) into a new store that replaces the shown one only when it loaded, its
// animations loaded one by one while the viewer runs; animations added to the open model; the
// animation played; framing.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/data_directory.h"
#include "platform/win32/win32_platform.h"
#include "smd/qc_file.h"
#include "smd/smd_motion.h"
#include "smd/source_materials.h"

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

// Why a load failed, in words, with the line where the reader stopped.
std::string LoadFailure(const SmdLoadReport& report)
{
    const char* reason = report.reason;
    if (reason[0] == '\0') {
        reason = report.result == SMD_PARSE_NOT_SMD      ? "not an SMD file"
                 : report.result == SMD_PARSE_WRONG_KIND ? "not the kind of SMD file expected"
                                                         : "refused";
    }
    // A line belongs to the reason only where that line was refused; a file of the wrong kind
    // stops where the first pass ended.
    const bool lineRefused = report.result == SMD_PARSE_MALFORMED && report.lineNumber > 0;
    return lineRefused ? "line " + std::to_string(report.lineNumber) + ": " + reason : std::string(reason);
}

// The files of a model: from a QC file, or a reference and its animations named by path.
// Where the model's Source materials are looked for: the --materials folders, the materials
// folders beside the first file and above it, GLIMVAR_MATERIALS; in the QC's $cdmaterials.
void CollectMaterialSources(const CommandLine& line, const char* firstPath, const QcModel& files,
                            SmdMaterialSources* sources)
{
    std::memset(sources, 0, sizeof *sources);
    char folder[MAX_PATH];
    const int length = static_cast<int>(SmdFileName(firstPath) - firstPath);
    FormatLine(folder, sizeof folder, "%.*s", length, firstPath);
    SmdFindMaterialRoots(line.materialRoots, line.materialRootCount, folder, sources);
    for (int f = 0; f < files.materialFolderCount; ++f) {
        SmdAddMaterialFolder(sources, files.materialFolders[f]);
    }
    static_assert(QC_MAX_RENDER_MODES <= SMD_MAX_RENDER_MODES);
    sources->renderModeCount = files.renderModeCount;
    std::memcpy(sources->renderModes, files.renderModes, sizeof files.renderModes);
}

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

// The most a model opened by the user may store: 2 GB, or a quarter of the machine's memory
// when that is less.
long long ModelStorageCeiling()
{
    const long long ceiling = 2LL << 30;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return ceiling;
    }
    return std::min(ceiling, static_cast<long long>(status.ullTotalPhys / 4));
}

// Loads every reference the files name into a new store, with where its Source materials are
// looked for and each mesh's load report (which a skin change looks its textures up from); a
// file that fails joins the missing ones.
SmdModel* LoadReferences(IDirect3DDevice9* device, const CommandLine& line, const char* firstPath, QcModel* files,
                         int* meshOfReference, std::vector<SmdLoadReport>* reports,
                         std::unique_ptr<SmdMaterialSources>* sources)
{
    SmdModel* loaded = new SmdModel;
    loaded->opening.budget.ceiling = ModelStorageCeiling();
    loaded->compactKeyFrames = true;
    const char* textureFolders[QC_MAX_TEXTURE_FOLDERS];
    for (int f = 0; f < files->textureFolderCount; ++f) {
        textureFolders[f] = files->textureFolders[f];
    }
    SmdLoadOptions options;
    options.textureFolders = textureFolders;
    options.textureFolderCount = files->textureFolderCount;
    sources->reset(new (std::nothrow) SmdMaterialSources);
    if (*sources != nullptr) {
        CollectMaterialSources(line, firstPath, *files, sources->get());
    }
    options.materialSources = sources->get();
    for (int r = 0; r < files->referenceCount; ++r) {
        meshOfReference[r] = -1;
        SmdLoadReport report;
        if (!loaded->LoadReference(device, files->references[r].path, options, &report)) {
            AddMissingFile(files, files->references[r].path, LoadFailure(report).c_str());
            continue;
        }
        meshOfReference[r] = loaded->meshCount - 1;
        reports->push_back(std::move(report));
    }
    return loaded;
}

// The file's path as GetFullPathNameA makes it absolute, so that two spellings of one file
// compare equal; the path as given when that fails.
std::string FullPath(const char* path)
{
    char full[SMD_PATH_SIZE];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    return length > 0 && length < sizeof full ? std::string(full) : std::string(path);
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

bool App::OpenModel(const char* const* paths, int count, const char* played)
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
    int meshOfReference[SMD_MAX_MESHES];
    std::vector<SmdLoadReport> reports;
    std::unique_ptr<SmdMaterialSources> sources;
    SmdModel* loaded =
        LoadReferences(graphics.device, commandLine, paths[0], files, meshOfReference, &reports, &sources);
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

    // The old store goes with its textures and vertex buffers before the new one is shown.
    delete model;
    model = loaded;
    opened.Replace(files);
    std::memcpy(opened.meshOfReference, meshOfReference, sizeof(int) * static_cast<size_t>(files->referenceCount));
    opened.meshReports = std::move(reports);
    opened.materialSources = std::move(sources);
    opened.ShowOptions(model->meshCount);
    const D3DXMATRIX placement = QcModelPlacement(*files);
    const D3DXMATRIX transform = graphics.modelTransform.ToMatrix();
    D3DXMatrixMultiply(&graphics.worldMatrix, &placement, &transform);
    StartOpenedModel(paths[0], played);
    return true;
}

// Plays the opened model from its start: the animation played (the first when none is named)
// and those before it loaded now, the others while the viewer runs; framed and titled.
void App::StartOpenedModel(const char* firstPath, const char* played)
{
    animationControls.animationIndex = 0;
    animationControls.realTime = true;
    animationControls.time = 0.0;
    clockStarted = false;
    FormatLine(modelFileName, sizeof modelFileName, "%s", SmdFileName(firstPath));
    partialAnimations = 0;
    firstPartial[0] = '\0';

    const int first = played != nullptr ? std::max(opened.FileNamed(played), 0) : 0;
    while (opened.nextFile <= first && opened.Loading()) {
        LoadNextAnimation();
    }
    if (!opened.Loading()) {
        ReportOpenedModel();
    } else {
        ClearStatus();
    }
    FrameModel();
    UpdateTitle();
}

// Loads the next animation file the opened model names: it joins the store unless it is refused
// or made for another skeleton, and moves in place when the model source asks for it. A file
// named again (with the same motion removed) plays the key frames already loaded.
bool App::LoadNextAnimation()
{
    QcModel* files = opened.files;
    const int index = opened.nextFile++;
    const QcFile& file = files->animations[index];
    std::string fullPath = FullPath(file.path);
    const int same = opened.SlotOfFile(fullPath, file.motion, model->animationCount);
    if (same >= 0) {
        if (!model->ShareAnimation(same)) {
            AddMissingFile(files, file.path, "no free animation slot");
            return false;
        }
    } else {
        SmdLoadReport report;
        if (!model->LoadAnimationOrReference(file.path, &report)) {
            AddMissingFile(files, file.path, LoadFailure(report).c_str());
            return false;
        }
        char reason[64];
        if (!CheckSkeleton(SmdFileName(file.path), reason, sizeof reason)) {
            AddMissingFile(files, file.path, reason);
            return false;
        }
    }
    const int slot = model->animationCount - 1;
    SmdAnimation* animation = &model->animations[slot];
    // A sequence's name, not the file's, is what the text and --animation use; an animation
    // named by path keeps the name the reader gives it.
    if (file.name[0] != '\0') {
        std::memcpy(animation->name, file.name, SMD_NAME_SIZE);
    } else if (same >= 0) {
        SmdAnimationName(file.path, animation->name, SMD_NAME_SIZE);
    }
    if (file.motion != 0 && same < 0) {
        SmdRemoveLinearMotion(animation, file.motion);
    }
    opened.fileOfSlot[slot] = index;
    opened.fullPathOfSlot[slot] = std::move(fullPath);
    return true;
}

// Whether the animation just loaded fits the model's skeleton. One that matches none of the
// model's node names and has another node count would pose garbage: it is taken out again.
// One that matches part of them plays, and the status line says so.
bool App::CheckSkeleton(const char* fileName, char* reason, size_t size)
{
    const SmdAnimation& animation = model->animations[model->animationCount - 1];
    const int modelNodes = model->meshes[0].nodeCount;
    const int matched = SmdMatchedNodes(model->meshes[0], animation);
    if (matched == 0 && animation.nodeCount != modelNodes) {
        std::snprintf(reason, size, "no node matches the model's (%d nodes, the model %d)", animation.nodeCount,
                      modelNodes);
        model->RemoveLastAnimation();
        return false;
    }
    if (matched > 0 && matched < modelNodes) {
        if (partialAnimations++ == 0) {
            FormatLine(firstPartial, sizeof firstPartial, "%s: %d of %d nodes match", fileName, matched, modelNodes);
        }
    }
    return true;
}

// Loads pending animations for up to budget milliseconds (at least one); the status line says
// what the model left out once the last one is in.
void App::LoadPendingAnimations(DWORD budget)
{
    if (!opened.Loading()) {
        return;
    }
    const DWORD start = timeGetTime();
    do {
        LoadNextAnimation();
    } while (opened.Loading() && timeGetTime() - start < budget);
    if (!opened.Loading()) {
        ReportOpenedModel();
    }
}

void App::LoadAllAnimations()
{
    if (opened.files == nullptr) {
        return;
    }
    while (opened.Loading()) {
        LoadNextAnimation();
    }
    ReportOpenedModel();
}

// Every file that could not be read goes to stderr; the status line gives their count, the
// first one's reason and any animation that matches only part of the skeleton.
void App::ReportOpenedModel()
{
    const QcModel* files = opened.files;
    const int missingShown = std::min(files->missingCount, QC_MAX_MISSING);
    for (int i = 0; i < missingShown; ++i) {
        std::fprintf(stderr, "glimvar-toon: missing %s: %s\n", files->missing[i].path, files->missing[i].reason);
    }
    char missing[sizeof statusLine] = "";
    if (files->missingCount > 0) {
        FormatLine(missing, sizeof missing, "%d %s missing (first: %s: %s)%s", files->missingCount,
                   files->missingCount == 1 ? "file" : "files", SmdFileName(files->missing[0].path),
                   files->missing[0].reason, files->missingCount > 1 ? "; L lists them" : "");
    }
    if (files->movedFolderCount > 0) {
        std::fprintf(stderr, "glimvar-toon: %s%s\n", files->movedFolder,
                     files->movedFolderCount > 1 ? " (and other folders)" : "");
    }
    char leftOut[64] = "";
    if (files->leftOut > 0) {
        FormatLine(leftOut, sizeof leftOut, "%d %s left out%s", files->leftOut, files->leftOut == 1 ? "file" : "files",
                   files->missingCount > 0 ? "" : " (more than the viewer holds)");
    }
    char partial[sizeof statusLine] = "";
    if (partialAnimations > 1) {
        FormatLine(partial, sizeof partial, "%s (and %d more)", firstPartial, partialAnimations - 1);
    } else if (partialAnimations == 1) {
        FormatLine(partial, sizeof partial, "%s", firstPartial);
    }
    const char* parts[] = {files->movedFolder, missing, leftOut, partial};
    char line[sizeof statusLine] = "";
    for (const char* part : parts) {
        if (part[0] != '\0') {
            const size_t used = std::strlen(line);
            FormatLine(line + used, sizeof line - used, "%s%s", used > 0 ? "; " : "", part);
        }
    }
    if (line[0] != '\0') {
        SetStatus("%s", line);
    } else {
        ClearStatus();
    }
}

// A dropped or named file: a QC file or a reference replaces the model, an animation is added.
// As an animation (Shift held on a drop) a reference adds its skeleton's pose instead.
bool App::OpenFile(const char* path, bool asAnimation)
{
    if (GetFileAttributesA(path) != FILE_ATTRIBUTE_NORMAL) {
        SetStatus("%s: not a readable file", SmdFileName(path));
        return false;
    }
    if (asAnimation && !HasExtension(path, ".qc")) {
        return AddAnimation(path, true);
    }
    if (HasExtension(path, ".qc") || SmdHasTriangles(path)) {
        return OpenModel(&path, 1);
    }
    return AddAnimation(path);
}

// Adds an animation to the open model and plays it; a refused file changes nothing. A
// reference file, when asked for, adds its skeleton as a one-frame animation.
bool App::AddAnimation(const char* path, bool referenceAsAnimation)
{
    if (model == nullptr || model->meshCount == 0) {
        SetStatus("%s: open a model before its animations", SmdFileName(path));
        return false;
    }
    // The model's own animations first, so that the added one comes after them. What the user
    // adds to the default character has a budget of its own, and compact key frames.
    if (opened.Loading()) {
        LoadAllAnimations();
    }
    if (model->opening.budget.ceiling == 0) {
        model->opening.budget.ceiling = ModelStorageCeiling();
    }
    model->compactKeyFrames = true;
    SmdLoadReport report;
    if (!(referenceAsAnimation ? model->LoadAnimationOrReference(path, &report)
                               : model->LoadAnimation(path, &report))) {
        SetStatus("%s: %s", SmdFileName(path), LoadFailure(report).c_str());
        return false;
    }
    partialAnimations = 0;
    char reason[64];
    if (!CheckSkeleton(SmdFileName(path), reason, sizeof reason)) {
        SetStatus("%s: %s", SmdFileName(path), reason);
        return false;
    }
    const int slot = model->animationCount - 1;
    // An opened model lists the file with the ones it came with (at the default frame rate).
    if (opened.files != nullptr && opened.files->animationCount < SMD_MAX_ANIMATIONS) {
        const int file = opened.files->animationCount++;
        opened.files->animations[file] = QcFile{};
        FormatLine(opened.files->animations[file].path, sizeof opened.files->animations[file].path, "%s", path);
        opened.fileOfSlot[slot] = file;
        opened.fullPathOfSlot[slot] = FullPath(path);
        opened.nextFile = opened.files->animationCount;
    }
    animationControls.animationIndex = slot;
    animationControls.time = 0.0;
    if (partialAnimations > 0) {
        SetStatus("%s", firstPartial);
    } else {
        ClearStatus();
    }
    return true;
}

// By index counted from 1, by exact name, by name in any case, or by the one name holding it.
bool App::PlayAnimationNamed(const char* nameOrIndex)
{
    if (model == nullptr) {
        return false;
    }
    const char* names[SMD_MAX_ANIMATIONS];
    for (int a = 0; a < model->animationCount; ++a) {
        names[a] = model->animations[a].name;
    }
    char candidates[sizeof statusLine];
    const int found = MatchAnimationName(names, model->animationCount, nameOrIndex, candidates, sizeof candidates);
    if (found < 0) {
        if (candidates[0] != '\0') {
            std::fprintf(stderr, "glimvar-toon: animation \"%s\" could be: %s\n", nameOrIndex, candidates);
        }
        return false;
    }
    animationControls.animationIndex = found;
    animationControls.time = 0.0;
    return true;
}

// The start view: the camera in the start frame, where the framing put it; the light and the
// mouse's pivot go back to their framed places. An opened model is framed over the animation
// played; the default character keeps the scene's own start view.
void App::FrameModel()
{
    if (opened.files != nullptr) {
        const int played = model->animationCount > 0 ? animationControls.animationIndex : -1;
        framing =
            FrameBounds(AnimatedBounds(*model, played, graphics.worldMatrix), kFieldOfView, graphics.AspectRatio());
        graphics.SetProjection(framing.nearPlane, framing.farPlane);
    }
    graphics.light.SetPosition(framing.lightPosition.x, framing.lightPosition.y, framing.lightPosition.z);
    pivot = framing.centre;
    Camera& camera = graphics.camera;
    camera.right = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    camera.up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    camera.look = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    camera.SetPosition(&framing.cameraPosition);
    graphics.RebuildView();
}

float App::PlayedFps() const
{
    return opened.files != nullptr ? opened.Fps(animationControls.animationIndex) : DEFAULT_ANIMATION_FPS;
}
