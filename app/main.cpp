// The viewer's process entry: Linux's main reads the command line, makes sure a display
// exists and finds the viewer's data, then hands over to WinMain, as the Windows loader would.
#include <cstdio>

#include "app/app.h"
#include "app/data_directory.h"
#include "platform/win32/win32_platform.h"

int main(int argc, char** argv)
{
    App& app = App::Instance();
    char error[PATH_MAX + 64];
    const int read = ReadCommandLine(argc, argv, &app.commandLine, error, sizeof error);
    if (read == COMMAND_LINE_HELP) {
        std::fputs(kViewerUsage, stdout);
        return 0;
    }
    if (read == COMMAND_LINE_VERSION) {
        std::fputs(kViewerVersion, stdout);
        return 0;
    }
    if (read == COMMAND_LINE_ERROR) {
        std::fprintf(stderr, "glimvar-toon: %s (--help shows the usage)\n", error);
        return 2;
    }
    if (app.commandLine.list) {
        return app.PrintModelList(stdout);
    }
    if (!Win32HasDisplay()) {
        std::fprintf(stderr,
                     "glimvar-toon: needs a display (DISPLAY or WAYLAND_DISPLAY) and found none that opens; "
                     "glimvar-snapshot renders without one\n");
        return 1;
    }
    // The default character lies in the data directory: the viewer starts there. The user's
    // files stay relative to the working directory, and the data files are found by prefix.
    // F12 writes where the user started the viewer, not into the data directory.
    GetCurrentDirectoryA(sizeof app.startDirectory, app.startDirectory);
    if (app.commandLine.dataDirectory != nullptr) {
        std::snprintf(app.dataDirectory, sizeof app.dataDirectory, "%s/", app.commandLine.dataDirectory);
        if (GetFileAttributesA(app.dataDirectory) != FILE_ATTRIBUTE_DIRECTORY) {
            std::fprintf(stderr, "glimvar-toon: no data folder %s\n", app.commandLine.dataDirectory);
            return 2;
        }
    } else {
        FindDataDirectory(app.dataDirectory, sizeof app.dataDirectory, app.commandLine.modelPathCount == 0);
    }
    if (app.commandLine.modelPathCount == 0) {
        EnterDataDirectory(app.dataDirectory);
    }
    if (app.commandLine.width > 0) {
        app.width = app.commandLine.width;
        app.height = app.commandLine.height;
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT);
}
