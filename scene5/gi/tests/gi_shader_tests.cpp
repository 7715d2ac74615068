// The five GI shaders as the factory builds them for OpenGL, Vulkan and Direct3D 11, in both SH
// storage modes: every stage of every shader code compiles.
#include <string>
#include <vector>

#include "gi_recording_fixture.h"

namespace VTRL::testing {
namespace {

// Builds the GI object once for each pairing of graphics API and SH storage mode, then loads every
// shader the factory holds and checks its sources. The test body writes the wanted API into a
// field and rebuilds the fixture, and Settings turns that field into the values the recording back
// end reports. Each round therefore ends with its own count of descriptors and stages.
class GiShaderTest : public GiRecordingTest
{
protected:
    ngl::testing::RecordingSettings Settings() override
    {
        ngl::testing::RecordingSettings settings;
        settings.api = api;
        if (api == NGL_VULKAN)
            settings.integers[NGL_ORIGIN] = NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP;
        if (api == NGL_OPENGL) {
            settings.integers[NGL_MAJOR_VERSION] = 4;
            settings.integers[NGL_MINOR_VERSION] = 5;
        }
        return settings;
    }

    // The default serves the SetUp that runs before the test body; the loop overwrites it for each
    // round.
    int32_t api = NGL_OPENGL;
};

TEST_F(GiShaderTest, EveryShaderCompilesForThreeApisInBothStorageModes)
{
    for (int32_t which : {NGL_OPENGL, NGL_VULKAN, NGL_DIRECT3D_11}) {
        for (bool atlas : {false, true}) {
            SCOPED_TRACE(std::to_string(which) + (atlas ? " atlas" : " buffer"));
            api = which;
            // The api field has no effect on a fixture that is already built, so it is set first
            // and the fixture is rebuilt around it.
            TearDown();
            SetUp();
            GlobalIllumination gi;
            gi.Setup(32, 0, 0, atlas);
            std::vector<uint32_t> codes(gi.GetDirectLightShaders(), gi.GetDirectLightShaders() + 4);
            codes.push_back(gi.GetShShader());
            size_t stages = 0;
            for (const auto& [code, descriptor] : factory->Descriptors()) {
                NGL_shader_source records[NGL_NUM_SHADER_TYPES];
                std::vector<NGL_shader_uniform> uniforms;
                // Cleared for each shader, so a logged "fail" belongs to the one loaded next.
                os->ClearLines();
                factory->LoadShader(NGL_job_descriptor{}, 0, code, records, uniforms);
                EXPECT_FALSE(os->Logged("fail")) << descriptor.StageFile(0) << descriptor.StageFile(5) << "\n"
                                                 << LogText();
                for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
                    if (descriptor.StageFile(stage).empty())
                        continue;
                    EXPECT_FALSE(records[stage].m_source_data.empty()) << descriptor.StageFile(stage) << stage;
                    ++stages;
                }
            }
            // Four graphics files of two stages (four light variants), one compute file.
            EXPECT_EQ(factory->Descriptors().size(), 8u);
            // Three single graphics shaders and four light variants make 7 with two stages; with
            // the compute stage that is 15.
            EXPECT_EQ(stages, 2u * 7u + 1u);
        }
    }
}

}  // namespace
}  // namespace VTRL::testing
