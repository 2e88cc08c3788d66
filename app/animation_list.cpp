// The list of what a model holds, drawn over the view with L and printed by --list: every
// loaded animation with its index, name, key frames, frame rate and how many of the model's
// nodes it moves, the played one marked; the body groups and skins; what each mesh's reference
// load reported; then every file that could not be read and why.
#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "smd/smd_motion.h"

// Lines for the body groups, the skin family and the meshes, after the animations.
static int BodyPartLines(const OpenedModel& opened)
{
    const QcModel* files = opened.files;
    return files == nullptr
               ? 0
               : files->bodyGroupCount + (files->skinCount > 1 ? 1 : 0) + static_cast<int>(opened.meshReports.size());
}

int App::ListLineCount() const
{
    const int animations = model != nullptr ? model->animationCount : 0;
    const QcModel* files = opened.files;
    if (files == nullptr || files->missingCount == 0) {
        return animations + BodyPartLines(opened);
    }
    const int listed = std::min(files->missingCount, QC_MAX_MISSING);
    return animations + BodyPartLines(opened) + 1 + listed + (files->missingCount > listed ? 1 : 0);
}

void App::ListLine(int line, char* text, size_t size) const
{
    const int animations = model != nullptr ? model->animationCount : 0;
    const int bodyParts = BodyPartLines(opened);
    if (line >= animations && line < animations + bodyParts) {
        const int group = line - animations;
        const int skinLines = opened.files->skinCount > 1 ? 1 : 0;
        if (group >= opened.files->bodyGroupCount + skinLines) {
            opened.DescribeMesh(group - opened.files->bodyGroupCount - skinLines, text, size);
            return;
        }
        if (group == opened.files->bodyGroupCount) {
            std::snprintf(text, size, "[SKIN] %d/%d (K)", opened.skin + 1, opened.files->skinCount);
            return;
        }
        char option[SMD_NAME_SIZE];
        opened.OptionName(group, opened.bodyOption[group], option, sizeof option);
        std::snprintf(text, size, "%c[BODY] %s: %s (%d/%d; B, Shift+B)", group == opened.selectedGroup ? '>' : ' ',
                      opened.files->bodyGroups[group].name, option, opened.bodyOption[group] + 1,
                      opened.files->bodyGroups[group].optionCount);
        return;
    }
    line -= line >= animations ? bodyParts : 0;
    if (line < animations) {
        const SmdAnimation& animation = model->animations[line];
        const int modelNodes = model->meshes[0].nodeCount;
        const int matched = SmdMatchedNodes(model->meshes[0], animation);
        char nodes[48];
        if (matched == 0) {
            std::snprintf(nodes, sizeof nodes, "nodes by index");
        } else {
            std::snprintf(nodes, sizeof nodes, "%d/%d nodes", matched, modelNodes);
        }
        char rate[24] = "";
        if (opened.files != nullptr) {
            std::snprintf(rate, sizeof rate, "  %g fps", static_cast<double>(opened.Fps(line)));
        }
        std::snprintf(text, size, "%c%3d %s  %d key frames%s  %s", line == animationControls.animationIndex ? '>' : ' ',
                      line + 1, animation.name, animation.frameCount, rate, nodes);
        return;
    }
    const QcModel* files = opened.files;
    const int missing = line - animations - 1;
    if (missing < 0) {
        std::snprintf(text, size, "Not loaded: %d %s", files->missingCount,
                      files->missingCount == 1 ? "file" : "files");
    } else if (missing < QC_MAX_MISSING) {
        std::snprintf(text, size, "     %s: %s", files->missing[missing].path, files->missing[missing].reason);
    } else {
        std::snprintf(text, size, "     and %d more", files->missingCount - QC_MAX_MISSING);
    }
}

// Below the eight lines of text: the page of animations that holds the played one, then the
// files not loaded, under a heading that says which animations show.
void App::DrawAnimationList()
{
    const int top = 190;
    const int rows = std::max((height - 60 - top) / 20, 2);
    const int animations = model != nullptr ? model->animationCount : 0;
    const int notLoaded = ListLineCount() - animations;
    const int pageRows = std::max(rows - notLoaded, 1);
    const int first = (std::min(animationControls.animationIndex, std::max(animations - 1, 0)) / pageRows) * pageRows;
    const int last = std::min(first + pageRows, animations);
    std::snprintf(textBuffer, sizeof(textBuffer), "[LIST] animations %d-%d of %d (L hides; Tab moves the page)",
                  animations > 0 ? first + 1 : 0, last, animations);
    graphics.DrawTextLine(textBuffer, 1, top - 20);
    int y = top;
    for (int line = first; line < last; ++line, y += 20) {
        ListLine(line, textBuffer, sizeof(textBuffer));
        graphics.DrawNamesLine(textBuffer, 1, y);
    }
    for (int line = animations; line < animations + notLoaded; ++line, y += 20) {
        ListLine(line, textBuffer, sizeof(textBuffer));
        graphics.DrawNamesLine(textBuffer, 1, y);
    }
}

int App::PrintModelList(FILE* out)
{
    if (!OpenModel(commandLine.modelPaths, commandLine.modelPathCount)) {
        std::fprintf(stderr, "glimvar-toon: no model loaded: %s\n", statusLine);
        return 2;
    }
    LoadAllAnimations();
    if (commandLine.animation != nullptr && !PlayAnimationNamed(commandLine.animation)) {
        std::fprintf(stderr, "glimvar-toon: no animation %s\n", commandLine.animation);
    }
    std::fprintf(out, "%s: %d %s\n", modelFileName, model->animationCount,
                 model->animationCount == 1 ? "animation" : "animations");
    char line[MAX_PATH + 128];
    for (int i = 0; i < ListLineCount(); ++i) {
        ListLine(i, line, sizeof line);
        std::fprintf(out, "%s\n", line);
    }
    return 0;
}
