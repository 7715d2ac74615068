#pragma once
// A reference-device host made the library's context through the device globals, with the
// compiled shaders as the read root and the 3.0 shader directory; the device state, the state
// stack, the data paths and the shader directory are reset after each test.

#include <gtest/gtest.h>

#include <d3dref/reference_device.h>

#include <vector>

#include "dx11tests/testing/reference_host.h"

namespace dx11testing {

class ShaderLibraryFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The objects the device holds: all, or those of one kind ("Texture2D", "Buffer", ...).
    UINT live();
    UINT live(const char* kind);
    // The draws recorded since SetUp.
    const std::vector<d3dref::DrawRecord>& draws();

    ReferenceHost host_;
};

} // namespace dx11testing
