#pragma once
// A recording graphics context with an empty tracker for one test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "ngl/transitions/transitions.h"

namespace vtrl_tests {

class RecordingContext {
public:
    RecordingContext() {
        VTRL::Transitions::Release();
        NGL_context_descriptor descriptor;
        descriptor.m_api = NGL_OPENGL;
        descriptor.m_system_width = 1920;
        descriptor.m_system_height = 1080;
        EXPECT_TRUE(CreateContext(descriptor));
        recorder.ClearCalls();
    }
    ~RecordingContext() { VTRL::Transitions::Release(); }

    // The texts of the calls of one slot, in order.
    std::vector<std::string> Texts(ngl::Slot slot) const {
        std::vector<std::string> texts;
        for (const ngl::testing::RecordedCall& call : recorder.Calls()) {
            if (call.slot == slot) {
                texts.push_back(call.text);
            }
        }
        return texts;
    }

    ngl::testing::RecordingBackend recorder;
};

} // namespace vtrl_tests
