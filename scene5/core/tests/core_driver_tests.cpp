// The shapes and the workgroup-size search on real drivers (the OpenGL back end over llvmpipe, the
// Vulkan back end over lavapipe with the validation layer), with shaders authored in the scene
// shading language and built by the shader factory. Needs an X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/driver_context.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"
#include "scene5/warmup_helper.h"

namespace VTRL {
namespace {

// Drives real drawing and compute work through a software driver and checks what comes back from
// the driver's memory. The fixture installs a log with a running clock, opens the context, writes
// the shader sources to a folder and points the shader factory at it; jobs built later reach the
// factory through their load callback, so it has to exist first. One test draws a quad and
// inspects every pixel. The other hands the workgroup-size search callbacks that rebuild and
// dispatch a compute shader, then checks the chosen size, the log and the buffer contents.
constexpr const char* kQuadVertex =
    "in float2 in_position;\n"
    "in float2 in_texcoord0_;\n"
    "out float2 v_uv;\n"
    "void main()\n{\n    v_uv = in_texcoord0_;\n    gl_Position = float4(in_position, 0.0, 1.0);\n}\n";
// Red and alpha are constant to prove coverage, while green and blue carry u and v to prove that
// the texture coordinates arrive and are interpolated.
constexpr const char* kQuadFragment =
    "in float2 v_uv;\n"
    "out float4 result { color(0) };\n"
    "void main()\n{\n    result = float4(1.0, v_uv.x, v_uv.y, 1.0);\n}\n";
// Writes every element's own index, so a dispatch that misses elements shows.
constexpr const char* kIndexCompute =
    "buffer float4 particle_upload_pool[] { ssbo };\n"
    "numthreads(WORKGROUP_SIZE_X, WORKGROUP_SIZE_Y, WORKGROUP_SIZE_Z);\n"
    "void main()\n{\n    uint i = gl_GlobalInvocationID.x;\n"
    "    particle_upload_pool[i] = float4(float(i), 0.0, 0.0, 1.0);\n}\n";

constexpr uint32_t kTargetSize = 32;
// Divisible by every candidate size of the search test, so the integer division in its dispatch
// leaves no tail of elements unwritten.
constexpr uint32_t kElements = 4096;

// The recording platform log with the monotonic clock, so the search measures real work.
class RecordingClockOS : public QXC::Testing::RecordingOS
{
public:
    // A steady clock cannot jump backwards between two readings, and the double keeps fractions of
    // a millisecond, which short dispatches need.
    double GetTimeMs() override
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

class CoreDriverTest : public ::testing::TestWithParam<ngl::testing::Driver>
{
protected:
    void SetUp() override
    {
        // The global platform object is released before it is replaced; the fixture's os pointer
        // is an alias of the new one, which TearDown releases through the global.
        QXC::OS::Release(&QXC::g_os);
        os = new RecordingClockOS;
        QXC::g_os = os;
        context = std::make_unique<ngl::testing::DriverContext>(GetParam(), 64, 64);
        // A fatal failure here skips the test body, but TearDown still runs, so it has to cope
        // with a factory that was not fetched.
        ASSERT_TRUE(context->Created()) << "run under xvfb-run\n" << context->MessagesText();
        ASSERT_EQ(::GetInteger(NGL_API), context->Api());
        folder.Write("shaders/quad.vert", kQuadVertex);
        folder.Write("shaders/quad.frag", kQuadFragment);
        folder.Write("shaders/index.comp", kIndexCompute);
        factory = ShaderFactory::CreateInstance();
        // The same shader sources serve both drivers; just the header put before them differs,
        // with the ES form needing an extension for its input and output blocks.
        factory->AddShaderDirectory("shaders").SetVersionHeader(
            context->Api() == NGL_VULKAN ? "#version 310 es\n#extension GL_OES_shader_io_blocks : require\n"
                                         : "#version 450 core\n");
    }

    void TearDown() override
    {
        // The context goes first, while the factory and the log still exist. Complaints is static,
        // so it can be read after the context is gone.
        context.reset();
        ShaderFactory::DestroyInstance();
        if (!HasFatalFailure()) {
            EXPECT_EQ(ngl::testing::DriverContext::Complaints(), std::vector<std::string>{});
        }
        QXC::OS::Release(&QXC::g_os);
    }

    // Builds a descriptor with a single subpass. The quad test passes kind 0 and adds attachments
    // and usages to subpass 0 afterwards; the compute test passes kind 1 and uses the result as it
    // is.
    NGL_job_descriptor Job(int32_t kind, const char* name)
    {
        NGL_job_descriptor job;
        job.m_kind = kind;
        job.m_subpasses = {{name, {}}};
        job.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
        job.m_user_data = factory;
        return job;
    }

    // Joins the platform log and the driver's messages, so a failed check prints both.
    std::string Log() const
    {
        std::string text;
        for (const std::string& line : os->Lines())
            text += line + "\n";
        return text + ngl::testing::DriverContext::MessagesText();
    }

    QXC::Testing::RecordingOS* os = nullptr;
    QXC::Testing::DataFolder folder;
    std::unique_ptr<ngl::testing::DriverContext> context;
    ShaderFactory* factory = nullptr;
};

TEST_P(CoreDriverTest, QuadFillsTheWholeTarget)
{
    Shapes shapes;
    shapes.Init();

    NGL_texture_descriptor target;
    target.m_name = "quad target";
    target.m_format = NGL_R8_G8_B8_A8_UNORM;
    target.m_width = target.m_height = kTargetSize;
    target.m_is_renderable = true;
    target.m_readable = true;
    // The fragment shader writes alpha 1, so a pixel still holding this clear value would fail the
    // alpha check.
    target.m_clear_value[3] = 0.0f;
    uint32_t texture = 0;
    ASSERT_TRUE(::GenTexture(texture, target, nullptr));

    NGL_job_descriptor descriptor = Job(0, "quad");
    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(texture);
    // Old contents may be dropped because the quad has to cover every pixel; the result must be
    // stored, or there would be nothing to read back.
    attachment.m_load_action = NGL_LOAD_DISCARD;
    attachment.m_store_action = NGL_STORE_KEEP;
    descriptor.m_attachments = {attachment};
    descriptor.m_subpasses[0].m_usages = {NGL_COLOR_ATTACHMENT};
    const uint32_t job = ::GenJob(descriptor);
    const uint32_t shader = factory->AddDescriptor(ShaderDescriptor("quad.vert", "quad.frag"));

    // Left empty because neither quad shader declares a uniform.
    UniformValues values{};
    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    ::Draw(job, NGL_TRIANGLES, shader, 1, &shapes.quad.vertex_buffer, shapes.quad.index_buffer, NGL_CULL_NONE,
           values.data());
    ::End(job);
    ::EndCommandBuffer(0);
    ::SubmitCommandBuffer(0);
    ::Finish();

    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(::GetTextureContent(texture, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height,
                                    &pixels))
        << Log();
    ASSERT_EQ(width, kTargetSize);
    ASSERT_EQ(pixels.size(), size_t{kTargetSize} * kTargetSize * 4);
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t column = 0; column < width; ++column) {
            // Rows are packed without padding, four bytes a pixel: row 1, column 2 of a 32-wide
            // image starts at byte (32 + 2) * 4 = 136.
            const uint8_t* pixel = &pixels[(row * width + column) * 4];
            ASSERT_EQ(pixel[0], 255) << row << ", " << column << "\n" << Log();
            ASSERT_EQ(pixel[3], 255) << row << ", " << column;
            // Texture coordinate u runs with x across the target: 0 at the left edge, 1 at the right;
            // within two 8-bit levels, as the drivers interpolate and round it for the host processor.
            const double u = (column + 0.5) / width;
            // Sampling is at pixel centres: column 0 expects 0.5 / 32 * 255, about 4, and column
            // 31 expects 31.5 / 32 * 255, about 251.
            EXPECT_NEAR(pixel[1], u * 255.0, 2.0) << row << ", " << column;
        }
    }
    const uint8_t first_row_v = pixels[2], last_row_v = pixels[((height - 1) * width) * 4 + 2];
    // The absolute difference accepts either vertical orientation. First and last row centres lie
    // 31/32 apart, so about 247 levels are expected.
    EXPECT_NEAR(std::abs(int(last_row_v) - int(first_row_v)), 255.0 * (height - 1) / height, 2.0);
}

TEST_P(CoreDriverTest, SearchMeasuresAuthoredComputeShaderAndKeepsAValidSize)
{
    WarmupHelper helper;
    ASSERT_GT(helper.max_group_invocations, 0u);

    NGL_vertex_descriptor layout;
    // The name has to match the buffer in the shader and the uniform slot looked up below; one
    // float4 fills the 16-byte stride.
    layout.m_attribs = {{"particle_upload_pool", NGL_R32_G32_B32_A32_FLOAT, 0}};
    layout.m_stride = 16;
    layout.m_unordered_access = true;
    uint32_t pool = 0;
    ASSERT_TRUE(::GenVertexBuffer(pool, layout, kElements, nullptr));

    const uint32_t job = ::GenJob(Job(1, "index"));
    uint32_t shader = 0;
    // Zero until rebuild has run. The dispatch callback divides by it, so rebuild must come first
    // for each candidate.
    uint32_t size = 0;
    UniformValues values{};
    // The slot holds the address of pool, not its value, so pool has to stay alive through the
    // dispatches.
    values[static_cast<size_t>(FindUniformSlot("particle_upload_pool"))] = &pool;

    WorkgroupSearch search;
    search.key = "index_pass";
    search.candidates = {16, 64, 256, 2048};
    search.default_size = 64;
    search.manual_message = "index pass workgroup size manually set to ";
    search.start_message = "Warm up index shader...";
    search.job = job;
    // Drops what the job built for the previous size, then registers the shader again with s as
    // its x size. The captures are references, so the next dispatch sees the new size and shader.
    search.rebuild = [&](uint32_t s) {
        ::DeleteRenderers(job);
        size = s;
        shader = factory->AddDescriptor(ShaderDescriptor("index.comp").SetWorkgroupSize(s, 1, 1));
    };
    search.prepare = [](uint32_t) {};
    // The group count shrinks as the size grows, 256 groups of 16 or 16 groups of 256, so every
    // measured candidate does the same 4096 invocations and the times compare fairly.
    search.dispatch = [&] { return ::Dispatch(job, shader, kElements / size, 1, 1, values.data()); };

    const uint32_t chosen = helper.SearchWorkgroupSize(search);
    EXPECT_TRUE(helper.IsValidWorkgroupSize(chosen, 1, 1));
    EXPECT_NE(std::find(search.candidates.begin(), search.candidates.end(), chosen), search.candidates.end());
    // The search also stores its result under the key, where GetOverride finds it.
    EXPECT_EQ(helper.GetOverride("index_pass").x, chosen);
    EXPECT_TRUE(os->Logged("Best result: " + std::to_string(chosen) + " -> ")) << Log();
    EXPECT_FALSE(os->Logged("Invalid workgroup size")) << Log();
    // 2048 is beyond both drivers' invocation limits: skipped without a message.
    EXPECT_FALSE(os->Logged("Workgroup size: 2048")) << Log();
    EXPECT_EQ(os->CountOf("Workgroup size: 256"), 1) << Log();

    ::Finish();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(::GetVertexBufferContent(pool, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, &bytes));
    ASSERT_EQ(bytes.size(), size_t{kElements} * 16);
    std::vector<float> floats(bytes.size() / sizeof(float));
    std::memcpy(floats.data(), bytes.data(), bytes.size());
    // Element i has its x at float i * 4. Indices up to 4095 are exact in a float, so plain
    // equality is right.
    for (uint32_t i = 0; i < kElements; ++i)
        ASSERT_EQ(floats[i * 4], static_cast<float>(i)) << i;
}

// The generator makes the driver's name the test suffix; the test framework needs these to be
// unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(SoftwareDrivers, CoreDriverTest, ::testing::ValuesIn(ngl::testing::SoftwareDrivers()),
                         [](const auto& info) { return ngl::testing::DriverName(info.param); });

}  // namespace
}  // namespace VTRL
