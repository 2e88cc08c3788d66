// Body groups and skins of an opened model: B shows the next option of the selected body group,
// Shift+B selects the next group, K shows the next skin family; each change is said in a
// notice, and the snapshot tool chooses them by name.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/app.h"

namespace {

// Whether two material names name the same texture: the same file name in any case, with or
// without its extension.
bool SameMaterial(const char* a, const char* b)
{
    a = SmdFileName(a);
    b = SmdFileName(b);
    const char* aDot = std::strrchr(a, '.');
    const char* bDot = std::strrchr(b, '.');
    const size_t aLength = aDot != nullptr ? static_cast<size_t>(aDot - a) : std::strlen(a);
    const size_t bLength = bDot != nullptr ? static_cast<size_t>(bDot - b) : std::strlen(b);
    return aLength == bLength && strncasecmp(a, b, aLength) == 0;
}

}  // namespace

void App::ChangeBodyGroup(bool nextGroup)
{
    const QcModel* files = opened.files;
    if (files == nullptr || files->bodyGroupCount == 0) {
        ShowNotice("This model has no body groups");
        return;
    }
    if (nextGroup) {
        opened.selectedGroup = (opened.selectedGroup + 1) % files->bodyGroupCount;
    } else {
        const int group = opened.selectedGroup;
        opened.bodyOption[group] = (opened.bodyOption[group] + 1) % files->bodyGroups[group].optionCount;
        opened.ShowOptions(model->meshCount);
    }
    DescribeBodyGroup();
}

void App::DescribeBodyGroup()
{
    const int group = opened.selectedGroup;
    const QcBodyGroup& bodyGroup = opened.files->bodyGroups[group];
    char option[SMD_NAME_SIZE];
    opened.OptionName(group, opened.bodyOption[group], option, sizeof option);
    char text[sizeof noticeText];
    std::snprintf(text, sizeof text, "[BODY %d/%d] %s: %s (%d/%d)", group + 1, opened.files->bodyGroupCount,
                  bodyGroup.name, option, opened.bodyOption[group] + 1, bodyGroup.optionCount);
    ShowNotice(text);
}

void App::ChangeSkin()
{
    const QcModel* files = opened.files;
    if (files == nullptr || files->skinCount < 2) {
        ShowNotice("This model has one skin");
        return;
    }
    ChooseSkin((opened.skin + 1) % files->skinCount);
}

// Looks up and loads each mesh's textures again, with the skin's names in place of the first
// family's. Through the model's opening: a file loaded before is shared, and a new one joins the
// model's memory budget.
bool App::ChooseSkin(int skin)
{
    const QcModel* files = opened.files;
    if (files == nullptr || skin < 0 || skin >= std::max(files->skinCount, 1)) {
        return false;
    }
    opened.skin = skin;
    const char* folders[QC_MAX_TEXTURE_FOLDERS];
    for (int f = 0; f < files->textureFolderCount; ++f) {
        folders[f] = files->textureFolders[f];
    }
    // A model of one skin family keeps the textures it has.
    const int meshes =
        files->skinCount > 1 ? std::min(static_cast<int>(opened.meshReports.size()), model->meshCount) : 0;
    for (int m = 0; m < meshes; ++m) {
        MeshMaterials* materials = new MeshMaterials;
        opened.MaterialsOfMesh(m, materials);
        for (int k = 0; k < materials->count; ++k) {
            for (int column = 0; column < files->skinWidth; ++column) {
                if (SameMaterial(materials->names[k], files->skins[0][column])) {
                    std::snprintf(materials->names[k], SMD_NAME_SIZE, "%s", files->skins[skin][column]);
                    materials->lines[k][0] = '\0';
                }
            }
        }
        model->meshes[m].LoadMaterials(graphics.device, materials->count, materials->directory, folders,
                                       files->textureFolderCount, opened.materialSources.get(), materials->names,
                                       materials->lines, &model->opening);
        delete materials;
    }
    char text[sizeof noticeText];
    std::snprintf(text, sizeof text, "[SKIN] %d/%d", skin + 1, files->skinCount);
    ShowNotice(text);
    return true;
}

// NAME=OPTION: the option by its name (its file's stem, or "blank") or its index from 1.
bool App::ChooseBodyGroup(const char* choice)
{
    const QcModel* files = opened.files;
    const char* equals = std::strchr(choice, '=');
    if (files == nullptr || equals == nullptr) {
        return false;
    }
    const size_t nameLength = static_cast<size_t>(equals - choice);
    for (int g = 0; g < files->bodyGroupCount; ++g) {
        const QcBodyGroup& group = files->bodyGroups[g];
        if (std::strlen(group.name) != nameLength || strncasecmp(group.name, choice, nameLength) != 0) {
            continue;
        }
        char* end = nullptr;
        const long index = std::strtol(equals + 1, &end, 10);
        for (int o = 0; o < group.optionCount; ++o) {
            char option[SMD_NAME_SIZE];
            opened.OptionName(g, o, option, sizeof option);
            if (strcasecmp(option, equals + 1) == 0 || (end != equals + 1 && *end == '\0' && index == o + 1)) {
                opened.selectedGroup = g;
                opened.bodyOption[g] = o;
                opened.ShowOptions(model->meshCount);
                return true;
            }
        }
    }
    return false;
}
