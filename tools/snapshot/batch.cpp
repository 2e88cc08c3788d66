/*
 * Renders a thumbnail of each model found under a folder by running this same program once per
 * model in a child process, then writes an index.html gallery of the results. Each model gets a
 * PNG name that is unique in the output folder. Each run's stderr goes to one scratch file, which
 * is read back after the child exits, shown under that model's entry, and removed at the end.
 * Returns 0 only when every model rendered and 1 when any failed; a folder that cannot be read or
 * written returns what RefuseInput gives.
 */
#include "tools/snapshot/batch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "tools/snapshot/model_finder.h"
#include "tools/snapshot/output_paths.h"
#include "tools/snapshot/progress_bar.h"

extern char** environ;

namespace {

// One model's entry in the index, kept in the order that FindModels returns.
struct Thumbnail {
    std::string model;     // as found under the batch folder
    std::string fileName;  // in the output folder
    bool rendered = false;
    std::string said;  // what the run wrote to stderr: why it failed, or what it went without
};

// The model's file name with .png for its extension; "-2", "-3", ... before it when taken.
std::string FreeName(const std::string& model, std::set<std::string>* taken)
{
    const std::string base = WithExtension(FileNameOf(model), "");
    std::string name = base + ".png";
    // A name that is already taken fails to insert, so a/tree.obj and b/tree.fbx become tree.png
    // and tree-2.png.
    for (int n = 2; !taken->insert(name).second; ++n) {
        name = base + "-" + std::to_string(n) + ".png";
    }
    return name;
}

// Runs this tool on one model; its stderr goes to saidPath. True when it exited with 0.
bool RenderOne(const SnapshotOptions& options, const std::string& model, const std::string& out,
               const std::string& saidPath)
{
    std::vector<std::string> arguments = {"glimvar-snapshot", "--no-hud"};
    arguments.insert(arguments.end(), options.passOn.begin(), options.passOn.end());
    // The "--" keeps a model path that begins with '-' from being read as an option.
    arguments.insert(arguments.end(), {"--out", out, "--", model});
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        // posix_spawn needs char*; the strings must stay alive until the spawn is done.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Truncated on every run, so said holds only this model's messages.
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, saidPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    // Runs the same binary, whatever is on PATH.
    const int spawned = posix_spawn(&child, "/proc/self/exe", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    // A failed spawn, or a child killed by a signal, counts as failed.
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Empty when the file cannot be read.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Escapes the characters that would break element text or a double-quoted attribute.
std::string Html(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

bool WriteIndex(const std::string& path, const std::vector<Thumbnail>& thumbnails, int failed)
{
    std::ofstream html(path, std::ios::binary);
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Thumbnails</title>\n"
            "<style>body{font-family:sans-serif;background:#777}figure{display:inline-block;margin:8px;"
            "vertical-align:top;width:260px}img{max-width:256px;background:#999}figcaption{word-wrap:break-word}"
            ".failed{color:#600}pre{white-space:pre-wrap;font-size:small}</style></head><body>\n";
    html << "<h1>" << thumbnails.size() << " models, " << failed << " failed</h1>\n";
    for (const Thumbnail& thumbnail : thumbnails) {
        html << "<figure" << (thumbnail.rendered ? "" : " class=\"failed\"") << ">";
        if (thumbnail.rendered) {
            html << "<img src=\"" << Html(thumbnail.fileName) << "\" alt=\"\">";
        }
        html << "<figcaption>" << Html(thumbnail.model) << (thumbnail.rendered ? "" : " (failed)");
        if (!thumbnail.said.empty()) {
            html << "<pre>" << Html(thumbnail.said) << "</pre>";
        }
        html << "</figcaption></figure>\n";
    }
    html << "</body></html>\n";
    html.close();
    // The stream's state after close covers both opening and writing errors.
    return static_cast<bool>(html);
}

}  // namespace

int RunBatch(const SnapshotOptions& options)
{
    struct stat status {};
    if (stat(options.batchFolder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return RefuseInput("no folder " + options.batchFolder);
    }
    if (const std::string problem = CheckWritableFolder(options.outFolder); !problem.empty()) {
        return RefuseInput(problem);
    }
    const std::vector<std::string> models = FindModels(options.batchFolder);
    // The result is not checked; an existing folder is fine, and CheckWritableFolder has already
    // vetted the path.
    mkdir(options.outFolder.c_str(), 0777);
    const std::string out = options.outFolder + "/";
    // The process id keeps two batches writing into one folder from sharing a scratch file.
    const std::string saidPath = out + ".glimvar-snapshot-" + std::to_string(getpid()) + ".txt";
    std::set<std::string> taken = {"index.html"};
    std::vector<Thumbnail> thumbnails;
    ProgressBar progress(static_cast<int>(models.size()));
    int failed = 0;
    for (const std::string& model : models) {
        Thumbnail thumbnail;
        thumbnail.model = model;
        thumbnail.fileName = FreeName(model, &taken);
        thumbnail.rendered = RenderOne(options, model, out + thumbnail.fileName, saidPath);
        thumbnail.said = ReadText(saidPath);
        failed += thumbnail.rendered ? 0 : 1;
        thumbnails.push_back(thumbnail);
        progress.Show(static_cast<int>(thumbnails.size()));
    }
    std::remove(saidPath.c_str());
    if (!WriteIndex(out + "index.html", thumbnails, failed)) {
        return RefuseInput("could not write " + out + "index.html");
    }
    std::printf("%sindex.html: %zu models, %d failed\n", out.c_str(), models.size(), failed);
    return failed == 0 ? 0 : 1;
}
