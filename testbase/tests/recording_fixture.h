#pragma once
// A recording graphics context, a hand-stepped platform and an empty tracker for one test, plus
// spies on the table slots whose arguments the call texts do not show in full.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "testbase/testing/test_platform.h"
#include "ngl/transitions/transitions.h"

namespace orq_tests {

// Every GenTexture and GenJob descriptor, and the texture id each Draw's first uniform value points at.
struct TableSpy {
    static std::vector<NGL_texture_descriptor>& Textures() {
        static std::vector<NGL_texture_descriptor> textures;
        return textures;
    }
    static std::vector<uint32_t>& DrawnTextures() {
        static std::vector<uint32_t> drawn;
        return drawn;
    }
    static NGL_GenTexture_fn& RealGenTexture() {
        static NGL_GenTexture_fn real = nullptr;
        return real;
    }
    static std::vector<NGL_job_descriptor>& Jobs() {
        static std::vector<NGL_job_descriptor> jobs;
        return jobs;
    }
    static NGL_GenJob_fn& RealGenJob() {
        static NGL_GenJob_fn real = nullptr;
        return real;
    }
    static NGL_Draw_fn& RealDraw() {
        static NGL_Draw_fn real = nullptr;
        return real;
    }

    static bool SpyGenTexture(uint32_t& texture, NGL_texture_descriptor& descriptor,
                              std::vector<std::vector<uint8_t>>* subresources) {
        Textures().push_back(descriptor);
        return RealGenTexture()(texture, descriptor, subresources);
    }
    static uint32_t SpyGenJob(const NGL_job_descriptor& descriptor) {
        Jobs().push_back(descriptor);
        return RealGenJob()(descriptor);
    }
    static void SpyDraw(uint32_t job, NGL_primitive primitive, uint32_t shaderCode, uint32_t count,
                        const uint32_t* buffers, uint32_t indexBuffer, NGL_cull_mode cull, const void** uniforms) {
        DrawnTextures().push_back(uniforms && uniforms[0] ? *static_cast<const uint32_t*>(uniforms[0]) : ~0u);
        RealDraw()(job, primitive, shaderCode, count, buffers, indexBuffer, cull, uniforms);
    }

    // Wraps the current back end's slots.
    static void Install() {
        Textures().clear();
        DrawnTextures().clear();
        Jobs().clear();
        RealGenTexture() = GenTexture;
        RealGenJob() = GenJob;
        RealDraw() = Draw;
        GenTexture = &SpyGenTexture;
        GenJob = &SpyGenJob;
        Draw = &SpyDraw;
    }
};

inline ngl::testing::RecordingSettings Settings(int32_t api, int32_t origin) {
    ngl::testing::RecordingSettings settings;
    settings.api = api;
    settings.integers[NGL_ORIGIN] = origin;
    return settings;
}

// A recording context whose NGL_API and NGL_ORIGIN answer the given values.
class RecordingContext {
public:
    explicit RecordingContext(int32_t api = NGL_OPENGL, int32_t origin = NGL_ORIGIN_LOWER_LEFT)
        : recorder(Settings(api, origin)) {
        VTRL::Transitions::Release();
        NGL_context_descriptor descriptor;
        descriptor.m_api = NGL_OPENGL;
        descriptor.m_system_width = 1920;
        descriptor.m_system_height = 1080;
        EXPECT_TRUE(CreateContext(descriptor));
        TableSpy::Install();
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
    // The texts of the calls since the last ClearCalls, leaving out GetInteger.
    std::vector<std::string> Sequence() const {
        std::vector<std::string> texts;
        for (const ngl::testing::RecordedCall& call : recorder.Calls()) {
            if (call.slot != ngl::Slot::GetInteger) {
                texts.push_back(call.text);
            }
        }
        return texts;
    }

    orq_testing::TestPlatform platform;
    ngl::testing::RecordingBackend recorder;
};

} // namespace orq_tests
