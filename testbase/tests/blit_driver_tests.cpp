// The managers' blit on real drivers: the calls a manager makes over the recording back end
// (viewport, shader code and the blit shader's OpenGL text) are replayed with OpenGL 4.5 on
// llvmpipe and the pixels read back; the Vulkan text builds a pipeline on lavapipe under the
// validation layer. Runs under an X server (Xvfb in the test scripts).
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testbase/offscreen_manager.h"
#include "testbase/time_component.h"
#include "testbase/virtual_resolution_manager.h"
#include "testbase/testing/fake_owner.h"
#include "recording_fixture.h"
#include "shader_judge.h"
#include "ngl/testing/host/GlTestContext.h"
#include "vulkan_blit_pipeline.h"

namespace {

using orq_testing::FakeOwner;
using orq_testing::RequiredOnlySettings;
using orq_tests::RecordingContext;
using Rgba = std::array<uint8_t, 4>;

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255}, kTeal{0, 128, 128, 255};

// What a manager's Present asked of the back end for one draw.
struct RecordedBlit {
    // Empty texts mean that no shader load matched the draw's code.
    std::string vertex, fragment;
    // Links the draw to its shader load, and also tells which orientation the manager chose.
    uint32_t shaderCode = 0;
    // Left, bottom, width and height, as glViewport takes them.
    int32_t viewport[4] = {0, 0, 0, 0};
};

// The viewport of the n-th ViewportScissor call and the shader code and texts of the n-th draw.
RecordedBlit Capture(const RecordingContext& context, size_t draw) {
    RecordedBlit blit;
    size_t viewports = 0, draws = 0;
    for (const ngl::testing::RecordedCall& call : context.recorder.Calls()) {
        // The counter moves only on viewport calls, because the slot is tested first. For draw 1
        // the first such call compares 0 with 1 and is passed over, the second compares 1 with 1
        // and is taken. This pairs viewports with draws only while each draw has one viewport call
        // of its own.
        if (call.slot == ngl::Slot::ViewportScissor && viewports++ == draw) {
            // The recorder keeps calls as text, so the numbers are parsed back out. The starred
            // field is read and dropped; if the text does not fit the pattern, the viewport keeps
            // its zeros.
            std::sscanf(call.text.c_str(), "ViewportScissor(%*u, [%d, %d, %d, %d]", &blit.viewport[0], &blit.viewport[1],
                        &blit.viewport[2], &blit.viewport[3]);
        }
        if (call.slot == ngl::Slot::Draw && draws++ == draw) {
            // The first two arguments are skipped and the third is the shader code.
            std::sscanf(call.text.c_str(), "Draw(%*u, %*d, %u", &blit.shaderCode);
        }
    }
    for (const ngl::testing::ShaderLoad& load : context.recorder.ShaderLoads()) {
        // If the same code was loaded more than once, the last load wins.
        if (load.shader_code == blit.shaderCode) {
            blit.vertex = load.sources[NGL_VERTEX_SHADER].m_source_data;
            blit.fragment = load.sources[NGL_FRAGMENT_SHADER].m_source_data;
        }
    }
    return blit;
}

GLuint CompileStage(GLenum type, const std::string& text) {
    const GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    char log[2048] = "";
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    // A failure is recorded with the driver's log and the source, but the shader is still
    // returned; the link check in Replay then stops the replay.
    EXPECT_TRUE(compiled) << log << text;
    return shader;
}

// A colour texture of the size with the given texels (rows from the bottom), or one colour.
GLuint MakeTexture(int width, int height, const std::vector<Rgba>& texels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete and not sample its texels. Nearest filtering also keeps the colours unmixed when
    // 2 × 2 texels are stretched over a window, so pixels can be compared exactly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With no texels the storage is allocated but its content is undefined; Target clears it
    // before use.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.empty() ? nullptr : texels.data());
    return texture;
}

// A framebuffer over a new texture, cleared to the colour.
struct Target {
    Target(int width, int height, Rgba clear) : width(width), height(height) {
        texture = MakeTexture(width, height, {});
        glGenFramebuffers(1, &framebuffer);
        // Attaching and clearing act on the bound framebuffer, so it is bound first and stays
        // bound afterwards.
        Bind();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Byte values become fractions and are stored as the same bytes again: 128 / 255 comes
        // back as 128, so a cleared colour can be compared exactly.
        glClearColor(clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, clear[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ~Target() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    void Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); }
    Rgba Pixel(int x, int y) const {
        // glReadPixels reads the bound framebuffer, which may be another target's after a later
        // Replay or constructor.
        Bind();
        Rgba pixel{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    int width, height;
    GLuint texture = 0;
    GLuint framebuffer = 0;
};

// Replays a recorded blit of `source` into `target`: the manager's quad, viewport and scissor.
void Replay(const RecordedBlit& blit, GLuint source, const Target& target) {
    const GLuint program = glCreateProgram();
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, blit.vertex);
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, blit.fragment);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // Leaves only this function; the calling test goes on and its pixel checks then fail as well.
    ASSERT_TRUE(linked);

    // Four corners, each as x, y, u, v, going round from the bottom left. Positions span the clip
    // space from -1 to 1, so the quad fills exactly the viewport; texture coordinate (0, 0) lies
    // at the bottom left.
    const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    GLuint vao = 0, buffers[2] = {0, 0};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    // Locations are asked for by name because the linker picks them. A name that is missing or
    // unused gives -1, which the checks below refuse.
    const GLint position = glGetAttribLocation(program, "in_position");
    const GLint texcoord = glGetAttribLocation(program, "in_texcoord");
    ASSERT_GE(position, 0);
    ASSERT_GE(texcoord, 0);
    glEnableVertexAttribArray(static_cast<GLuint>(position));
    // One vertex is four floats, 16 bytes; the position starts at byte 0 and the texture
    // coordinate at byte 8, after two floats.
    glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(texcoord));
    glVertexAttribPointer(static_cast<GLuint>(texcoord), 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));

    target.Bind();
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glUniform1i(glGetUniformLocation(program, "tex"), 0);
    glViewport(blit.viewport[0], blit.viewport[1], blit.viewport[2], blit.viewport[3]);
    glScissor(blit.viewport[0], blit.viewport[1], blit.viewport[2], blit.viewport[3]);
    // On only for the draw: glClear obeys the scissor too, so leaving it on would limit the clear
    // of the next Target to this rectangle.
    glEnable(GL_SCISSOR_TEST);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    glDisable(GL_SCISSOR_TEST);
    // GL keeps an error until it is asked for, so this also catches one raised by the setup calls
    // above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glBindVertexArray(0);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

class BlitOnLlvmpipe : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no GL call is made without a
    // context.
    void SetUp() override { ASSERT_TRUE(host.isValid()) << "needs an X server"; }
    // The small size does not matter, since the tests draw into Target framebuffers and read back
    // from those.
    testfw::host::GlTestContext host{16, 16};
};

TEST_F(BlitOnLlvmpipe, VirtualResolutionPresentStretchesTheTargetInEachOrientation) {
    // Window quadrants (bottom left, bottom right, top left, top right) of a 2 × 2 texture whose
    // rows from the bottom are red green, blue white.
    struct Case {
        int32_t windowWidth, windowHeight;
        uint32_t expectedCode;
        std::array<Rgba, 4> quadrants;
    };
    const Case kCases[] = {
        {64, 48, 0, {kRed, kGreen, kBlue, kWhite}},
        {48, 64, 2, {kBlue, kRed, kWhite, kGreen}},  // portrait: rotated
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expectedCode);
        // A new recorder for each case, so draw 0 below is this case's draw.
        RecordingContext context(NGL_OPENGL, NGL_ORIGIN_LOWER_LEFT);
        FakeOwner owner(RequiredOnlySettings(30000));
        owner.settings.virtual_resolution = true;
        owner.settings.test_width = 2;
        owner.settings.test_height = 2;
        auto manager = ORQ::CreateScreenManager(owner, owner.settings, c.windowWidth, c.windowHeight);
        ASSERT_TRUE(manager->Init());
        manager->BeginFrame();
        manager->Present();
        const RecordedBlit blit = Capture(context, 0);
        ASSERT_EQ(blit.shaderCode, c.expectedCode);
        ASSERT_EQ(manager->GetError(), QXC::QXC_OK);

        // Stands for the 2 × 2 target the scene would have rendered; texel rows go from the bottom
        // up, as GL stores them.
        const GLuint scene = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
        Target window(c.windowWidth, c.windowHeight, kBlack);
        Replay(blit, scene, window);
        const int w = c.windowWidth, h = c.windowHeight;
        // Samples lie in the middle of each quadrant, away from the seams: for 64 × 48 these are x
        // 16 and 48, y 12 and 36.
        EXPECT_EQ(window.Pixel(w / 4, h / 4), c.quadrants[0]);
        EXPECT_EQ(window.Pixel(3 * w / 4, h / 4), c.quadrants[1]);
        EXPECT_EQ(window.Pixel(w / 4, 3 * h / 4), c.quadrants[2]);
        EXPECT_EQ(window.Pixel(3 * w / 4, 3 * h / 4), c.quadrants[3]);
        glDeleteTextures(1, &scene);
    }
}

TEST_F(BlitOnLlvmpipe, MosaicShowingPutsTheFrameInItsTile) {
    RecordingContext context(NGL_OPENGL, NGL_ORIGIN_LOWER_LEFT);
    FakeOwner owner(RequiredOnlySettings(1000000));
    owner.settings.screenmode = 1;
    owner.settings.max_offscreen_tile = 24;  // show at tile 23
    owner.Add<ORQ::TimeComponent>();
    ASSERT_TRUE(owner.InitAll());
    auto manager = ORQ::CreateScreenManager(owner, owner.settings, 1920, 1080);
    ASSERT_TRUE(manager->Init());
    for (int frame = 0; frame < 24; ++frame) {
        // Cleared before each frame, so after the loop only the last frame's calls remain: draw 0
        // puts the frame into its tile, draw 1 puts the mosaic into the window.
        context.recorder.ClearCalls();
        manager->BeginFrame();
        manager->Present();
    }
    ASSERT_TRUE(manager->NeedsSwap());
    const RecordedBlit intoTile = Capture(context, 0);
    const RecordedBlit toWindow = Capture(context, 1);
    // Tiles are 48 × 27, ten to a row of the 480 wide mosaic. Tile 23 is column 3 of row 2, so x =
    // 3 * 48 = 144 and y = 2 * 27 = 54.
    ASSERT_EQ(intoTile.viewport[0], 144);
    ASSERT_EQ(intoTile.viewport[1], 54);

    // The scene's frame is a cleared test texture; the mosaic was cleared at Init.
    Target frame(640, 360, kTeal);
    Target mosaic(480, 270, kBlack);
    // The order matters: the second replay samples the mosaic texture that this one fills.
    Replay(intoTile, frame.texture, mosaic);
    Target window(1920, 1080, kBlack);
    Replay(toWindow, mosaic.texture, window);

    // The tile covers x 144 to 191 and y 54 to 80. Its first and last pixels must be teal, the one
    // to its left and the one diagonally past its far corner still black.
    EXPECT_EQ(mosaic.Pixel(144, 54), kTeal);
    EXPECT_EQ(mosaic.Pixel(144 + 47, 54 + 26), kTeal);
    EXPECT_EQ(mosaic.Pixel(143, 54), kBlack);
    EXPECT_EQ(mosaic.Pixel(144 + 48, 54 + 27), kBlack);
    // The mosaic is centred: (1920 - 480) / 2 = 720 and (1080 - 270) / 2 = 405.
    EXPECT_EQ(window.Pixel(720 + 144, 405 + 54), kTeal) << "the mosaic is drawn 1:1 at (720, 405)";
    EXPECT_EQ(window.Pixel(720 + 143, 405 + 54), kBlack);
    EXPECT_EQ(window.Pixel(719, 405), kBlack) << "cleared background around the mosaic";
}

} // namespace

namespace {

TEST(BlitOnLavapipe, VulkanBlitBuildsAPipelineInEveryOrientation) {
    for (uint32_t code = 0; code < 4; ++code) {
        SCOPED_TRACE(code);
        // LoadBlitShader is given no API, so the recording context has to exist before the call to
        // make it produce Vulkan text.
        RecordingContext context(NGL_VULKAN, NGL_ORIGIN_UPPER_LEFT);
        NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
        std::vector<NGL_shader_uniform> uniforms;
        ORQ::ScreenManagerComponent::LoadBlitShader(NGL_job_descriptor{}, 0, code, sources, uniforms);
        std::string log;
        const std::vector<std::vector<uint32_t>> spirv =
            VulkanSpirv({{0, sources[NGL_VERTEX_SHADER].m_source_data, ""},
                         {1, sources[NGL_FRAGMENT_SHADER].m_source_data, ""}},
                        log);
        // Both modules must be there before they are indexed below; the log tells why one is
        // missing.
        ASSERT_EQ(spirv.size(), 2u) << log;
        // An empty string means that the pipeline was built without complaint.
        EXPECT_EQ(CreateBlitPipeline(spirv[0], spirv[1]), "");
    }
}

} // namespace
