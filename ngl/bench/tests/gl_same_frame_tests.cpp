// The overhead benchmark compares like with like only when both versions draw the same frame:
// the NGL workload and the raw OpenGL workload, one frame each on windows made as the benchmark
// makes them, read back and compared.
#include <epoxy/gl.h>
// epoxy first: it stands in for the GL header GLFW would include.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gl_raw_workload.h"
#include "ngl/gl/gl_backend.h"
#include "ngl/ngl_table.h"
#include "ngl_workload.h"

namespace {

void Quiet(const char*, ...) {}

GLFWwindow* HiddenWindow()
{
    GLFWwindow* window = glfwCreateWindow(bench::kWidth, bench::kHeight, "ngl overhead test", nullptr, nullptr);
    if (window)
        glfwMakeContextCurrent(window);
    return window;
}

// The colour buffer of the current context after its last frame, RGBA rows from the bottom.
std::vector<uint8_t> Frame()
{
    std::vector<uint8_t> pixels(size_t(bench::kWidth) * bench::kHeight * 4);
    glFinish();
    glReadPixels(0, 0, bench::kWidth, bench::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

class GlSameFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(glfwInit()) << "no X11 display; run under xvfb-run";
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_DEPTH_BITS, 0);
        glfwWindowHint(GLFW_STENCIL_BITS, 0);
        m_raw_window = HiddenWindow();
        ASSERT_NE(m_raw_window, nullptr) << "no OpenGL 4.5 context";
        ASSERT_TRUE(bench::SetupRawGlWorkload());
        m_ngl_window = HiddenWindow();
        ASSERT_NE(m_ngl_window, nullptr);
        OGL4::RegisterOpenGLBackend();
        NGL_context_descriptor descriptor;
        descriptor.m_api = NGL_OPENGL;
        descriptor.m_major_version = 4;
        descriptor.m_minor_version = 5;
        descriptor.m_system_width = bench::kWidth;
        descriptor.m_system_height = bench::kHeight;
        descriptor.m_log_function = Quiet;
        ASSERT_TRUE(::CreateContext(descriptor));
        m_context = true;
        ASSERT_TRUE(bench::SetupNglWorkload(
            {bench::kGlVertexShader, bench::kGlQuadFragmentShader, bench::kGlMeshFragmentShader}));
    }

    void TearDown() override
    {
        if (m_context) {
            glfwMakeContextCurrent(m_ngl_window);
            ::DestroyContext();
        }
        if (m_raw_window) {
            glfwMakeContextCurrent(m_raw_window);
            bench::ReleaseRawGlWorkload();
        }
        glfwMakeContextCurrent(nullptr);
        if (m_ngl_window)
            glfwDestroyWindow(m_ngl_window);
        if (m_raw_window)
            glfwDestroyWindow(m_raw_window);
        glfwTerminate();
    }

    GLFWwindow* m_raw_window = nullptr;
    GLFWwindow* m_ngl_window = nullptr;
    bool m_context = false;
};

TEST_F(GlSameFrameTest, NglAndRawWorkloadsDrawTheSameFrame)
{
    glfwMakeContextCurrent(m_ngl_window);
    bench::RunNglWorkload(1, nullptr);
    const std::vector<uint8_t> ngl = Frame();
    glfwMakeContextCurrent(m_raw_window);
    bench::RunRawGlWorkload(1, nullptr);
    const std::vector<uint8_t> raw = Frame();
    ASSERT_EQ(ngl.size(), raw.size());

    // Both shade the same fragments with the same shaders and blending: at most 2 of 255 apart
    // per channel (rounding), and the meshes must be there, over the checkerboard quad.
    size_t differing = 0, tinted = 0;
    for (size_t i = 0; i < raw.size(); i += 4) {
        for (size_t c = 0; c < 4; ++c)
            differing += std::abs(int(ngl[i + c]) - int(raw[i + c])) > 2 ? 1 : 0;
        const bool grey = raw[i] == raw[i + 1] && raw[i + 1] == raw[i + 2];
        tinted += grey ? 0 : 1;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(tinted, size_t(bench::kWidth));  // more than one row's worth of mesh pixels
}

}  // namespace
