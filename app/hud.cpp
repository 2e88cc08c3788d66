// The on-screen text (seven lines: frame rate, camera, light, key help; an eighth with the
// animation played; below them the files start-up went without and a passing notice) and
// the frame-rate counter. The Korean texts are stored in code page 949, the form DrawTextA
// receives; the lines that hold names of files (the animation played, the files not loaded,
// the notice, the status line) are UTF-8 as the system gives the names.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/app.h"

// Frame-rate counter state, kept for the whole process.
static bool started = false;
static DWORD lastTime = 0;
static int framesCounted = 0;
static float elapsedSeconds = 0.0f;

static const char kFpsFormat[] = "FPS: %f";
static const char kCameraFormat[] = "[CAMERA]X:%f, Y:%f, Z:%f";
// "[광원]X:%f, Y:%f, Z:%f"
static const char kLightFormat[] = "[\xB1\xA4\xBF\xF8]X:%f, Y:%f, Z:%f";
// "[Camera이동] W/A/S/D [Roll] Q/E [↑↓] R/F"
static const char kCameraMoveHelp[] = "[Camera\xC0\xCC\xB5\xBF] W/A/S/D [Roll] Q/E [\xA1\xE8\xA1\xE9] R/F";
// "[Camera회전] 마우스 R 버튼"
static const char kCameraTurnHelp[] = "[Camera\xC8\xB8\xC0\xFC] \xB8\xB6\xBF\xEC\xBD\xBA R \xB9\xF6\xC6\xB0";
// "[Light이동] [X이동]NUM8/NUM5 [Y이동]NUM4/NUM6 [Z이동]NUM7/NUM9"
static const char kLightMoveHelp[] =
    "[Light\xC0\xCC\xB5\xBF] [X\xC0\xCC\xB5\xBF]NUM8/NUM5 [Y\xC0\xCC\xB5\xBF]NUM4/NUM6 "
    "[Z\xC0\xCC\xB5\xBF]NUM7/NUM9";
static const char kFillModeHelp[] = "[WIRE/SOLID] SPACE BAR";
// How long a notice (where a screenshot went) stays on screen.
static const DWORD kNoticeMilliseconds = 5000;

// Each line is formatted into the 128-byte buffer with snprintf: a value too large to fit is
// cut off rather than written past the buffer.
void App::DrawHud()
{
    const D3DXVECTOR3& camera = graphics.camera.position;
    const D3DVECTOR& light = graphics.light.Position;

    std::snprintf(textBuffer, sizeof(textBuffer), kFpsFormat, static_cast<double>(fps));
    graphics.DrawTextLine(textBuffer, 1, 10);
    std::snprintf(textBuffer, sizeof(textBuffer), kCameraFormat, static_cast<double>(camera.x),
                  static_cast<double>(camera.y), static_cast<double>(camera.z));
    graphics.DrawTextLine(textBuffer, 1, 30);
    std::snprintf(textBuffer, sizeof(textBuffer), kLightFormat, static_cast<double>(light.x),
                  static_cast<double>(light.y), static_cast<double>(light.z));
    graphics.DrawTextLine(textBuffer, 1, 50);
    std::snprintf(textBuffer, sizeof(textBuffer), "%s", kCameraMoveHelp);
    graphics.DrawTextLine(textBuffer, 1, 70);
    std::snprintf(textBuffer, sizeof(textBuffer), "%s", kCameraTurnHelp);
    graphics.DrawTextLine(textBuffer, 1, 90);
    std::snprintf(textBuffer, sizeof(textBuffer), "%s", kLightMoveHelp);
    graphics.DrawTextLine(textBuffer, 1, 110);
    std::snprintf(textBuffer, sizeof(textBuffer), "%s", kFillModeHelp);
    graphics.DrawTextLine(textBuffer, 1, 130);

    animationControls.Describe(model, PlayedFps(), textBuffer, sizeof(textBuffer));
    graphics.DrawNamesLine(textBuffer, 1, 150);
    // Below it, one line each: the files start-up went on without, the animations still
    // loading, then a passing notice; or else the list of what is loaded.
    int y = 170;
    for (int i = 0; i < startUpNoteCount; ++i, y += 20) {
        graphics.DrawNamesLine(startUpNotes[i], 1, y);
    }
    if (opened.Loading()) {
        std::snprintf(textBuffer, sizeof(textBuffer), "loading %d/%d animations", opened.nextFile,
                      opened.files->animationCount);
        graphics.DrawTextLine(textBuffer, 1, y);
        y += 20;
    }
    DrawStatusLine();
    if (noticeText[0] != '\0' && timeGetTime() - noticeTime < kNoticeMilliseconds) {
        graphics.DrawNamesLine(noticeText, 1, y);
    }
    if (listShown) {
        DrawAnimationList();
    }
}

void App::SetStatus(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(statusLine, sizeof statusLine, format, arguments);
    va_end(arguments);
    statusWidth = -1;
}

void App::ClearStatus()
{
    statusLine[0] = '\0';
    statusWidth = -1;
}

// Breaks the status line into lines that fit the window (at most kStatusLines): at blanks,
// or inside a word longer than the window (between UTF-8 characters: the line holds names of
// files as the system gives them). Done when
// the line or the window's width changes, not every frame.
void App::LayOutStatusLine()
{
    const int room = width - 2;
    statusLineCount = 0;
    statusWidth = width;
    int start = 0;
    while (statusLine[start] != '\0' && statusLineCount < kStatusLines) {
        const char* rest = statusLine + start;
        int length = static_cast<int>(std::strlen(rest));
        if (room > 0 && graphics.NamesTextWidth(rest, length) > room) {
            // The last blank before which the line fits; else the most characters that fit.
            int cut = 0;
            for (int at = length - 1; at > 0 && cut == 0; --at) {
                if (rest[at] == ' ' && graphics.NamesTextWidth(rest, at) <= room) {
                    cut = at;
                }
            }
            for (int at = 0; cut == 0 && at < length;) {
                int next = at + 1;
                while (next < length && (static_cast<unsigned char>(rest[next]) & 0xC0) == 0x80) {
                    ++next;
                }
                if (at > 0 && graphics.NamesTextWidth(rest, next) > room) {
                    cut = at;
                }
                at = next;
            }
            length = cut > 0 ? cut : length;
        }
        statusLineStart[statusLineCount] = start;
        statusLineLength[statusLineCount] = length;
        ++statusLineCount;
        start += length;
        while (statusLine[start] == ' ') {
            ++start;
        }
    }
}

// Why the last file was refused, or what an opened model left out, at the bottom, its last
// line where a one-line status stands.
void App::DrawStatusLine()
{
    if (statusWidth != width) {
        LayOutStatusLine();
    }
    const int bottom = height - 30;
    for (int i = 0; i < statusLineCount; ++i) {
        char line[sizeof statusLine];
        std::snprintf(line, sizeof line, "%.*s", statusLineLength[i], statusLine + statusLineStart[i]);
        graphics.DrawNamesLine(line, 1, bottom - 20 * (statusLineCount - 1 - i));
    }
}

void App::ShowNotice(const char* text)
{
    std::snprintf(noticeText, sizeof(noticeText), "%s", text);
    noticeTime = timeGetTime();
}

// fps is the mean rate over the last completed window of at least one second.
void App::UpdateFrameRate()
{
    if (!started) {
        started = true;
        lastTime = timeGetTime();
    }
    const DWORD now = timeGetTime();
    ++framesCounted;
    elapsedSeconds += static_cast<float>(now - lastTime) * 0.001f;
    if (elapsedSeconds >= 1.0f) {
        fps = static_cast<float>(framesCounted) / elapsedSeconds;
        elapsedSeconds = 0.0f;
        framesCounted = 0;
    }
    lastTime = now;
}
