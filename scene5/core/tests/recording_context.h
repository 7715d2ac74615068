// A recording back end with its context created, a recording platform log, and a way to make the
// n-th call of a table slot fail.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/testing/recording_os.h"
#include "scene5/testing/recording_test.h"

namespace VTRL::testing {

class RecordingTest : public VTRL::Testing::RecordingBackendTest
{
protected:
    size_t CountOf(ngl::Slot slot) const { return CallsOf(slot).size(); }

    // The bytes the recording back end keeps for a vertex buffer, as floats.
    std::vector<float> Floats(uint32_t buffer) const
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(::GetVertexBufferContent(buffer, NGL_SHADER_RESOURCE, &bytes));
        std::vector<float> floats(bytes.size() / sizeof(float));
        if (!floats.empty())
            std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
        return floats;
    }
};

}  // namespace VTRL::testing
