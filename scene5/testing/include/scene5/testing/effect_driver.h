// Test support: the scene's effect passes on a software driver under an X server (xvfb-run). Mixed
// into a test fixture, it opens the graphics context (ngl::testing::DriverContext, 64 x 64: the
// OpenGL back end over llvmpipe with debug output, or the Vulkan back end over lavapipe with the
// validation layer) with the scene's shader environment, uploads known images, and at the end
// fails the test on any error report of the driver.
//
//   template <typename Driver>
//   class MyDriverTest : public ::testing::Test, protected VTRL::Testing::EffectDriver
//   {
//       void SetUp() override { InstallLog(); OpenDriver(Driver::kDriver); }
//       void TearDown() override { CloseDriver(); ExpectNotLogged({"compile fail"}); ReleaseLog(); }
//   };
//   TYPED_TEST_SUITE(MyDriverTest, VTRL::Testing::Drivers, VTRL::Testing::DriverNames);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl.h"
#include "ngl/testing/driver_context.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "scene5/shapes.h"

namespace VTRL::Testing {

// An RGBA image of floats, row by row from the top.
struct Image
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> rgba;

    const float* At(int32_t x, int32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Every pixel set by `colour` (x, y, its four floats, alpha preset to 1).
Image MakeImage(int32_t width, int32_t height, const std::function<void(int32_t, int32_t, float*)>& colour);
Image Uniform(int32_t width, int32_t height, float r, float g, float b);

// An RGBA8 read-back, row by row as the back end gives it.
struct Readback
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// The two software drivers as types of typed tests, named "llvmpipe" and "lavapipe" by DriverNames.
struct OpenGLDriver
{
    static constexpr ngl::testing::Driver kDriver = ngl::testing::Driver::Llvmpipe;
};
struct VulkanDriver
{
    static constexpr ngl::testing::Driver kDriver = ngl::testing::Driver::Lavapipe;
};
using Drivers = ::testing::Types<OpenGLDriver, VulkanDriver>;

class DriverNames
{
public:
    template <typename T>
    static std::string GetName(int)
    {
        return ngl::testing::DriverName(T::kDriver);
    }
};

class EffectDriver
{
protected:
    // The recording platform log as the process's platform.
    void InstallLog();
    void ReleaseLog();
    // Opens the driver's context and asserts that it was created with its checks on; then the
    // shader factory with the scene's environment, and an empty state tracker.
    void OpenDriver(ngl::testing::Driver driver);
    // Destroys the context and its window, the shader factory and the state tracker; expects no
    // OpenGL error report and no validation message.
    void CloseDriver();
    // Expects that no platform log line holds any of the parts.
    void ExpectNotLogged(std::initializer_list<const char*> parts) const;
    // The platform log, then the graphics layer's messages, for failure messages.
    std::string Log() const;

    // A point-sampled texture holding the image (RGBA floats, or RGBA8 rounded from them), in the
    // state "read in shaders".
    uint32_t Upload(const Image& image, NGL_format format, const char* name = "test input");
    // In the begun command buffer 0: the shader drawn over the full-screen quad, with the
    // uniforms, into the width x height corner of a new readable RGBA8 target of the target size;
    // then the command buffer ended and submitted, the GPU waited for and the whole target read
    // back. The texture the shader reads must already be in the state "read in shaders".
    Readback CopyPass(const ShaderDescriptor& shader, const UniformValues& uniforms, uint32_t width, uint32_t height,
                      uint32_t target_width, uint32_t target_height);
    // The buffer's content, read in its tracked state.
    std::vector<uint8_t> BufferContent(uint32_t buffer);

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::DriverContext> context;
    ShaderFactory* factory = nullptr;
    Shapes shapes;
};

}  // namespace VTRL::Testing
