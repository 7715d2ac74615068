// A recording back end with its context created, a recording platform log, and a way to make the
// n-th call of a table slot fail.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/testing/recording_os.h"

namespace VTRL::testing {

class RecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        backend = std::make_unique<ngl::testing::RecordingBackend>(Settings());
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(::CreateContext(context));
        backend->ClearCalls();
    }

    void TearDown() override
    {
        backend.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    virtual ngl::testing::RecordingSettings Settings() { return {}; }

    // The recorded calls of one slot, in order.
    std::vector<ngl::testing::RecordedCall> CallsOf(ngl::Slot slot) const
    {
        std::vector<ngl::testing::RecordedCall> calls;
        for (const ngl::testing::RecordedCall& call : backend->Calls()) {
            if (call.slot == slot)
                calls.push_back(call);
        }
        return calls;
    }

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

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
};

}  // namespace VTRL::testing
