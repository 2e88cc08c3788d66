// Helpers for the driver tests: headless devices and pixel reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3d9/d3d9_headless.h"

// A Direct3D object and one device on it, released in the right order.
class DeviceTest : public ::testing::Test {
protected:
    void CreateDevice(D3DDEVTYPE type, UINT width, UINT height)
    {
        ASSERT_EQ(CreateHeadlessDevice(type, width, height, &direct3d, &device), D3D_OK);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (direct3d != nullptr) {
            EXPECT_EQ(direct3d->Release(), 0u);
        }
    }

public:
    struct Pixel {
        int r, g, b, a;
        bool operator==(const Pixel&) const = default;
    };

protected:
    // Reads the back buffer; rows from the top.
    void ReadFrame() { ASSERT_TRUE(ReadPresentedFrame(device, &frame, &frameWidth, &frameHeight)); }
    Pixel At(int x, int y) const
    {
        const uint8_t* p = &frame[(static_cast<size_t>(y) * frameWidth + x) * 4];
        return Pixel{p[0], p[1], p[2], p[3]};
    }

    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<uint8_t> frame;
    int frameWidth = 0;
    int frameHeight = 0;
};

inline void PrintTo(const DeviceTest::Pixel& pixel, std::ostream* os)
{
    *os << "(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ", " << pixel.a << ")";
}
