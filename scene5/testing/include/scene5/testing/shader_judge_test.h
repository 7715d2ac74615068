// Test support: shader variants through the shader factory for each API, every generated stage
// handed to an outside judge: the OpenGL driver compiles and links the GLSL, glslang with
// spirv-val takes the Vulkan text, glslang's HLSL front end the Direct3D text. The factory runs
// over the recording back end answering as the API does, with the scene's environment and the
// shader library in data/shaders.
//
//   class MyJudgeTest : public VTRL::Testing::ShaderJudgeTest {};
//   TEST_F(MyJudgeTest, VulkanTextGivesValidSpirv) { ExpectValidSpirv(Rows()); }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ngl/testing/recording_backend.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"

namespace VTRL::Testing {

// One judged variant and its label in failure messages.
struct ShaderRow
{
    const char* label;
    ShaderDescriptor descriptor;
};

class ShaderJudgeTest : public ::testing::Test
{
protected:
    using Stages = std::vector<std::pair<int32_t, std::string>>;

    void SetUp() override;
    void TearDown() override;

    // The recording back end answering as the API does, and the scene's environment for it.
    void UseApi(int32_t api, int32_t origin, int32_t depth_range);
    // The generated stages of the descriptor; expects no compile or generate report.
    Stages Load(const ShaderDescriptor& descriptor);
    std::string Report() const;

    // Each row's two stages compile and link on the OpenGL driver.
    void ExpectOpenGLDriverAccepts(const std::vector<ShaderRow>& rows);
    // Each row's Vulkan stages pass glslang and spirv-val, alone and linked.
    void ExpectValidSpirv(const std::vector<ShaderRow>& rows);
    // Each row's Direct3D stages pass the HLSL front end.
    void ExpectHlslAccepted(const std::vector<ShaderRow>& rows);

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    ShaderFactory* factory = nullptr;
};

}  // namespace VTRL::Testing
