// The sky box's buffers: a cube of four vertices and two triangles per face, in the
// 32-byte vertices of the vertex declaration (position, normal, texture coordinates).
#pragma once

#include "platform/d3d9/d3d9.h"

static const UINT kSkyVertexCount = 24;
static const UINT kSkyIndexCount = 36;
static const UINT kSkyTriangleCount = kSkyIndexCount / 3;
static const UINT kSkyVertexStride = 32;
