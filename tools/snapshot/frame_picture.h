// The presented frame as a picture: read back from the device and, for a supersampled render,
// filtered down by a box of factor x factor pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, width * 4 bytes a row
};

// The last presented frame, factor times smaller in each direction (1: as it is). False when
// the device cannot be read.
bool ReadFramePicture(IDirect3DDevice9* device, int factor, Picture* picture);

// Averages each factor x factor block of source into one pixel of target. Colours are weighted
// by their alpha, so that a transparent background lends its colour to no edge pixel.
void BoxFilterDown(const Picture& source, int factor, Picture* target);
