// The steps every kind of snapshot takes: frames with the keys given for them, and pictures
// written as PNG.
#pragma once

#include <string>

#include "tools/snapshot/frame_picture.h"
#include "tools/snapshot/snapshot_options.h"

class App;

// Sprite sheets and turntable rows stay within what image tools and engines load.
constexpr int kMaxSheetEdge = 16384;

// Hands the posted messages to the window procedure; false once WM_QUIT arrives.
bool DispatchPending(App& app);

// Frame number frame (from 1): its keys, then the frame. False once the viewer has quit.
bool RenderNumberedFrame(App& app, const SnapshotOptions& options, int frame);

bool WritePng(const Picture& picture, const std::string& path);
