// Test support: a scene pass on a real driver. Each test runs once on the OpenGL back end over
// llvmpipe and once on the Vulkan back end over lavapipe (with the validation layer), with the
// scene's shader environment over the shader library in data/shaders/scene5, the procedural
// shapes, and a read-back that copies any sampled texture into an RGBA8 target: red and green
// the texel's first two channels (or, for depth, the depth and (1 - depth) x 20), blue and alpha
// the texture coordinates the texel was sampled at. Needs an X server (xvfb-run).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scene5/testing/effect_driver.h"

namespace VTRL::Testing {

enum class DriverApi
{
    OpenGL,
    Vulkan,
};

std::string DriverApiName(const ::testing::TestParamInfo<DriverApi>& info);

// One read-back texel.
struct ReadTexel
{
    float r = 0.0f;
    float g = 0.0f;
    // Where it was sampled, in texture coordinates.
    float u = 0.0f;
    float v = 0.0f;
};

class DriverTest : public ::testing::TestWithParam<DriverApi>, protected EffectDriver
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Command buffer 0, begun.
    void BeginCommands();
    // Ends and submits command buffer 0 and waits for the GPU.
    void SubmitAndWait();
    // Every texel of the size x size texture, sampled at its centre, read back through a copy
    // pass; the texture is moved to the shader-read state first. Rows in read-back order.
    std::vector<ReadTexel> ReadBack(uint32_t texture, uint32_t size, bool depth);
    // The same for face 4 (+z) of a cube texture: texel (u, v) is sampled along the direction
    // (2u - 1, 2v - 1, 1), so the face's centre is at (0.5, 0.5) whatever the face's orientation.
    std::vector<ReadTexel> ReadBackCubeFace4(uint32_t texture, uint32_t size, bool depth);

private:
    std::vector<ReadTexel> ReadBack(uint32_t texture, uint32_t size, bool depth, bool cube_face4);

    std::string m_scratch;
};

}  // namespace VTRL::Testing
