/*
 * Drives the viewer one frame at a time. RenderNumberedFrame posts that frame's key presses and
 * dispatches every pending message so the keys take effect before the frame is drawn. WritePng
 * writes a whole picture as a single band of rows.
 */
#include "tools/snapshot/render_steps.h"

#include "app/app.h"
#include "tools/snapshot/png_rows.h"

bool DispatchPending(App& app)
{
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // WM_QUIT is kept in app.msg.
            app.msg = message;
            return false;
        }
        DispatchMessageA(&message);
    }
    return true;
}

bool RenderNumberedFrame(App& app, const SnapshotOptions& options, int frame)
{
    for (const KeyPress& key : options.keys) {
        if (key.frame == frame) {
            PostMessageA(app.hwnd, WM_KEYDOWN, key.virtualKey, 1);
        }
    }
    if (!DispatchPending(app)) {
        return false;
    }
    app.RenderFrame();
    return true;
}

bool WritePng(const Picture& picture, const std::string& path)
{
    PngRows png;
    return png.Open(path, picture.width, picture.height) && png.Write(picture.rgba.data(), picture.height) &&
           png.Close();
}
