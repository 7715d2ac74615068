// Frames, draws, dispatches, barriers and statistics through the table's slots on lavapipe.
#include <array>
#include <cstring>

#include "vk_fixture.h"
#include "vk_readback.h"
#include "vk_renderers.h"
#include "vk_test_shaders.h"

namespace {

enum Program : uint32_t
{
    kUniformObjects = 1,  // set 0: transform, shift; set 1: tint, exposure
    kPush,  // full-screen triangle, push constants colour and scale
    kStorage,
    kSampled,  // full-screen triangle of colour_texture's centre
    kShiftNotListed,  // kUniformObjects with a uniform list that leaves out shift
    kSet0Tint,  // set 0 alone: transform and shift, tint
    kSet0TintScale,  // set 0 alone: transform and shift, tint times scale
};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kNoShift[4] = {0, 0, 0, 0};

class VulkanDrawTest : public VulkanBackendTest
{
protected:
    void SetUp() override
    {
        VulkanBackendTest::SetUp();
        if (HasFatalFailure())
            return;
        TestPrograms() = {
            {kUniformObjects,
             {{{NGL_VERTEX_SHADER, "uniform_objects.vert"}, {NGL_FRAGMENT_SHADER, "uniform_objects.frag"}},
              {UniformEntry("transform", NGL_FLOAT4X4), UniformEntry("shift", NGL_FLOAT4),
               UniformEntry("tint", NGL_FLOAT4, 2), UniformEntry("exposure", NGL_FLOAT, 2)}}},
            {kPush,
             {{{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "push_uniforms.frag"}},
              {UniformEntry("colour", NGL_FLOAT4), UniformEntry("scale", NGL_FLOAT)}}},
            {kStorage,
             {{{NGL_COMPUTE_SHADER, "storage.comp"}},
              {UniformEntry("target_image", NGL_TEXTURE), UniformEntry("input_values", NGL_BUFFER_SUBRESOURCE),
               UniformEntry("output_counts", NGL_BUFFER)}}},
            {kSampled,
             {{{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "sampled_texture.frag"}},
              {UniformEntry("colour_texture", NGL_TEXTURE)}}},
            {kShiftNotListed,
             {{{NGL_VERTEX_SHADER, "uniform_objects.vert"}, {NGL_FRAGMENT_SHADER, "uniform_objects.frag"}},
              {UniformEntry("transform", NGL_FLOAT4X4), UniformEntry("tint", NGL_FLOAT4, 2),
               UniformEntry("exposure", NGL_FLOAT, 2)}}},
            {kSet0Tint,
             {{{NGL_VERTEX_SHADER, "uniform_objects.vert"}, {NGL_FRAGMENT_SHADER, "set0_tint.frag"}},
              {UniformEntry("transform", NGL_FLOAT4X4), UniformEntry("shift", NGL_FLOAT4),
               UniformEntry("tint", NGL_FLOAT4)}}},
            {kSet0TintScale,
             {{{NGL_VERTEX_SHADER, "uniform_objects.vert"}, {NGL_FRAGMENT_SHADER, "set0_tint_scale.frag"}},
              {UniformEntry("transform", NGL_FLOAT4X4), UniformEntry("shift", NGL_FLOAT4),
               UniformEntry("tint", NGL_FLOAT4), UniformEntry("scale", NGL_FLOAT)}}},
        };
        const uint16_t indices[3] = {0, 1, 2};
        ASSERT_TRUE(::GenIndexBuffer(m_indices, NGL_R16_UINT, 3, indices));
        const NGL_vertex_descriptor layout = PositionLayout();
        const float corners[12] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
        ASSERT_TRUE(::GenVertexBuffer(m_triangle, layout, 3, corners));
    }

    uint32_t Target(uint32_t width = 16, uint32_t height = 8)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = "target";
        descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        descriptor.m_width = width;
        descriptor.m_height = height;
        descriptor.m_is_renderable = true;
        descriptor.m_readable = true;
        uint32_t id = 0;
        EXPECT_TRUE(::GenTexture(id, descriptor, nullptr));
        return id;
    }

    uint32_t Job(uint32_t texture, NGL_load_action load, const char* name)
    {
        NGL_job_descriptor job;
        NGL_attachment attachment;
        attachment.m_texture = int32_t(texture);
        attachment.m_load_action = load;
        job.m_attachments.push_back(attachment);
        job.m_subpasses.push_back({name, {NGL_COLOR_ATTACHMENT}});
        job.m_load_shader_callback = LoadTestShaders;
        const uint32_t id = ::GenJob(job);
        EXPECT_NE(id, NGL_REFUSED_ID);
        return id;
    }

    // A vertex layout of positions alone, four floats each.
    static NGL_vertex_descriptor PositionLayout()
    {
        NGL_vertex_descriptor layout;
        layout.m_attribs = {{"in_position", NGL_R32_G32_B32_A32_FLOAT, 0}};
        layout.m_stride = 16;
        return layout;
    }

    // Command buffer 0 begun, one uniform-objects draw of these buffers in the tint, ended; not
    // submitted.
    void RecordTintedFrame(uint32_t job, uint32_t vertices, uint32_t indices, const float* tint)
    {
        const float exposure = 1.0f;
        ::BeginCommandBuffer(0);
        ::Begin(job, 0);
        const void* values[] = {kIdentity, kNoShift, tint, &exposure};
        ::Draw(job, NGL_TRIANGLES, kUniformObjects, 1, &vertices, indices, NGL_CULL_NONE, values);
        ::End(job);
    }

    // A draw of the uniform-objects triangle: tint times exposure.
    void DrawTinted(uint32_t job, const float* tint, const float* exposure)
    {
        const void* values[] = {kIdentity, kNoShift, tint, exposure};
        ::Draw(job, NGL_TRIANGLES, kUniformObjects, 1, &m_triangle, m_indices, NGL_CULL_NONE, values);
    }

    void DrawPush(uint32_t job, const float* colour, float scale = 1.0f)
    {
        const void* values[] = {colour, &scale};
        ::Draw(job, NGL_TRIANGLES, kPush, 0, nullptr, m_indices, NGL_CULL_NONE, values);
    }

    void SubmitAndWait(uint32_t n)
    {
        ::EndCommandBuffer(n);
        ::SubmitCommandBuffer(n);
        ::Finish();
    }

    std::vector<uint8_t> Pixels(uint32_t texture, uint32_t& width, NGL_resource_state state = NGL_COLOR_ATTACHMENT)
    {
        uint32_t height = 0;
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(::GetTextureContent(texture, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, state, &width, &height, &pixels));
        return pixels;
    }

    static std::array<int, 4> PixelAt(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t x, uint32_t y)
    {
        const size_t at = (size_t(y) * width + x) * 4;
        if (at + 4 > pixels.size())
            return {-1, -1, -1, -1};
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    size_t LinesContaining(const std::string& part)
    {
        size_t count = 0;
        for (const std::string& line : LoggedLines())
            count += line.find(part) != std::string::npos;
        return count;
    }

    uint32_t m_indices = 0;
    uint32_t m_triangle = 0;
};

// Each frame: the screen cleared in command buffer 0, a triangle drawn into its left half in
// command buffer 1, and an off-screen target drawn and made readable by shaders in command
// buffer 2; then the frame is presented.
TEST_F(VulkanDrawTest, FramesOfThreeCommandBuffersArePresented)
{
    const uint32_t clear_job = Job(0, NGL_LOAD_CLEAR, "screen clear");
    const uint32_t draw_job = Job(0, NGL_LOAD_KEEP, "screen draw");
    const uint32_t target = Target();
    const uint32_t target_job = Job(target, NGL_LOAD_CLEAR, "off-screen");
    const int32_t left_half[4] = {0, 0, kWindowWidth / 2, kWindowHeight};
    ::ViewportScissor(draw_job, left_half, left_half);
    const float red[4] = {1, 0, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    const float exposure = 1.0f;

    const uint32_t frames = 5;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        ::CustomAction(0, 202);
        ::CustomAction(0, 201);  // the later one holds: green
        ::BeginCommandBuffer(0);
        ::Begin(clear_job, 0);
        ::End(clear_job);
        ::EndCommandBuffer(0);

        ::BeginCommandBuffer(1);
        ::Begin(draw_job, 1);
        DrawTinted(draw_job, red, &exposure);
        ::End(draw_job);
        ::EndCommandBuffer(1);

        ::BeginCommandBuffer(2);
        std::vector<NGL_texture_barrier> to_target = {{int32_t(target), 0, 0, 0, -1, NGL_COLOR_ATTACHMENT}};
        std::vector<NGL_buffer_barrier> no_buffers;
        ::Barrier(2, to_target, no_buffers);
        ::Begin(target_job, 2);
        DrawPush(target_job, blue);
        ::End(target_job);
        std::vector<NGL_texture_barrier> to_sampled = {{int32_t(target), 0, 0, 0, NGL_COLOR_ATTACHMENT, NGL_SHADER_RESOURCE}};
        ::Barrier(2, to_sampled, no_buffers);
        ::EndCommandBuffer(2);

        for (uint32_t n = 0; n < 3; ++n)
            ::SubmitCommandBuffer(n);
        if (frame + 1 == frames) {
            ::Finish();
            uint32_t width = 0;
            const std::vector<uint8_t> screen = Pixels(0, width);
            EXPECT_EQ(PixelAt(screen, width, 10, 10), (std::array<int, 4>{255, 0, 0, 255})) << "the drawn half";
            EXPECT_EQ(PixelAt(screen, width, width - 10, 10), (std::array<int, 4>{0, 255, 0, 255})) << "the cleared half";
            const std::vector<uint8_t> off_screen = Pixels(target, width, NGL_SHADER_RESOURCE);
            EXPECT_EQ(PixelAt(off_screen, width, 3, 3), (std::array<int, 4>{0, 0, 255, 255}));
        }
        const uint32_t backbuffer = Instance().m_current_backbuffer;
        ::CustomAction(0, -1);
        EXPECT_EQ(Instance().m_current_backbuffer, (backbuffer + 1) % Instance().m_swapchain_length);
    }
    EXPECT_EQ(Instance().m_textures.Find(target)->m_layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    ::Finish();
}

// A render target rebuilt at another size under two live jobs, one drawing into it and one
// sampling it, while the frame that used them may still run: both jobs go on with the new image.
TEST_F(VulkanDrawTest, JobsKeepWorkingWhenTheirTextureIsRebuiltInPlace)
{
    const uint32_t target = Target(16, 8);
    const uint32_t copy = Target(8, 8);
    const uint32_t draw_job = Job(target, NGL_LOAD_CLEAR, "draw into target");
    const uint32_t sample_job = Job(copy, NGL_LOAD_CLEAR, "sample target");
    std::vector<NGL_buffer_barrier> no_buffers;
    const auto frame = [&](const float* colour, NGL_resource_state target_state) {
        ::BeginCommandBuffer(0);
        std::vector<NGL_texture_barrier> to_colour = {{int32_t(target), 0, 0, 0, target_state, NGL_COLOR_ATTACHMENT},
                                                      {int32_t(copy), 0, 0, 0, NGL_COLOR_ATTACHMENT, NGL_COLOR_ATTACHMENT}};
        ::Barrier(0, to_colour, no_buffers);
        ::Begin(draw_job, 0);
        DrawPush(draw_job, colour);
        ::End(draw_job);
        std::vector<NGL_texture_barrier> to_sampled = {{int32_t(target), 0, 0, 0, NGL_COLOR_ATTACHMENT, NGL_SHADER_RESOURCE}};
        ::Barrier(0, to_sampled, no_buffers);
        ::Begin(sample_job, 0);
        const uint32_t sampled = target;
        const void* values[] = {&sampled};
        ::Draw(sample_job, NGL_TRIANGLES, kSampled, 0, nullptr, m_indices, NGL_CULL_NONE, values);
        ::End(sample_job);
        ::EndCommandBuffer(0);
        ::SubmitCommandBuffer(0);
    };
    const float blue[4] = {0, 0, 1, 1};
    const float red[4] = {1, 0, 0, 1};
    frame(blue, NGL_COLOR_ATTACHMENT);  // not waited for

    NGL_texture_descriptor larger = Instance().m_textures.Find(target)->m_descriptor;
    larger.m_width = 32;
    larger.m_height = 16;
    uint32_t rebuilt = target;
    ASSERT_TRUE(::GenTexture(rebuilt, larger, nullptr));
    ASSERT_EQ(rebuilt, target);
    EXPECT_EQ(Instance().m_jobs.Find(draw_job)->m_passes[0].m_render_area.extent.width, 32u);

    frame(red, NGL_COLOR_ATTACHMENT);  // the rebuilt image starts as a render target
    ::Finish();
    uint32_t width = 0;
    const std::vector<uint8_t> drawn = Pixels(target, width, NGL_SHADER_RESOURCE);
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(PixelAt(drawn, width, 30, 14), (std::array<int, 4>{255, 0, 0, 255})) << "the whole new size is drawn";
    const std::vector<uint8_t> sampled = Pixels(copy, width);
    EXPECT_EQ(PixelAt(sampled, width, 3, 3), (std::array<int, 4>{255, 0, 0, 255}));
}

// ResizeTexture, as on OpenGL: the targets take the new size, the jobs that draw into them the
// new render area, and each new image starts in the layout the old one was left in, so that the
// callers' next barriers (whose old state is the last one they set) hold: here the target was
// left sampled. The validation layer stays silent (the fixture fails on any message).
TEST_F(VulkanDrawTest, ResizeRebuildsTheTargetsAndTheJobsThatDrawIntoThem)
{
    const uint32_t target = Target(16, 8);
    const uint32_t other = Target(16, 8);
    const uint32_t draw_job = Job(target, NGL_LOAD_CLEAR, "draw into resized target");
    std::vector<NGL_buffer_barrier> no_buffers;
    const auto frame = [&](const float* colour, NGL_resource_state target_state) {
        ::BeginCommandBuffer(0);
        std::vector<NGL_texture_barrier> to_colour = {{int32_t(target), 0, 0, 0, target_state, NGL_COLOR_ATTACHMENT}};
        ::Barrier(0, to_colour, no_buffers);
        ::Begin(draw_job, 0);
        DrawPush(draw_job, colour);
        ::End(draw_job);
        std::vector<NGL_texture_barrier> to_sampled = {{int32_t(target), 0, 0, 0, NGL_COLOR_ATTACHMENT, NGL_SHADER_RESOURCE}};
        ::Barrier(0, to_sampled, no_buffers);
        SubmitAndWait(0);
    };
    const float blue[4] = {0, 0, 1, 1};
    const float red[4] = {1, 0, 0, 1};
    frame(blue, NGL_COLOR_ATTACHMENT);

    const uint32_t ids[] = {target, other};
    const int32_t size[3] = {32, 24, 1};
    EXPECT_TRUE(::ResizeTexture(2, ids, size));
    for (uint32_t id : ids) {
        EXPECT_EQ(Instance().m_textures.Find(id)->m_descriptor.m_width, 32u);
        EXPECT_EQ(Instance().m_textures.Find(id)->m_descriptor.m_height, 24u);
    }
    EXPECT_EQ(Instance().m_textures.Find(target)->m_layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    const VkExtent2D area = Instance().m_jobs.Find(draw_job)->m_passes[0].m_render_area.extent;
    EXPECT_EQ(area.width, 32u);
    EXPECT_EQ(area.height, 24u);

    frame(red, NGL_SHADER_RESOURCE);
    uint32_t width = 0;
    const std::vector<uint8_t> drawn = Pixels(target, width, NGL_SHADER_RESOURCE);
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(PixelAt(drawn, width, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(drawn, width, 31, 23), (std::array<int, 4>{255, 0, 0, 255})) << "the whole new size is drawn";
    const std::vector<uint8_t> untouched = Pixels(other, width);
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(PixelAt(untouched, width, 31, 23), (std::array<int, 4>{0, 0, 0, 0})) << "a new image holds zeros";
}

// Sizes outside 1 to the largest texture size are refused whole; unknown ids and textures that
// hold sampled data are logged and passed over, and the others of the list still resized.
TEST_F(VulkanDrawTest, ResizeRefusesBadSizesAndPassesOverWhatItCannotResize)
{
    const uint32_t target = Target(16, 8);
    const int32_t max = ::GetInteger(NGL_MAX_TEXTURE_SIZE);
    for (const auto& bad : {std::array<int32_t, 3>{0, 8, 1}, std::array<int32_t, 3>{8, -1, 1},
                            std::array<int32_t, 3>{max + 1, 8, 1}}) {
        EXPECT_FALSE(::ResizeTexture(1, &target, bad.data()));
        EXPECT_TRUE(LoggedContaining("VULKAN - ResizeTexture: Illegal size: "));
        EXPECT_EQ(Instance().m_textures.Find(target)->m_descriptor.m_width, 16u);
    }

    NGL_texture_descriptor sampled;
    sampled.m_name = "sampled";
    sampled.m_format = NGL_R8_G8_B8_A8_UNORM;
    sampled.m_width = 2;
    sampled.m_height = 2;
    std::vector<std::vector<uint8_t>> texels = {std::vector<uint8_t>(2 * 2 * 4, 7)};
    uint32_t sampled_id = 0;
    ASSERT_TRUE(::GenTexture(sampled_id, sampled, &texels));
    const uint32_t ids[] = {0, 4242, sampled_id, target};
    const int32_t size[3] = {8, 4, 1};
    EXPECT_TRUE(::ResizeTexture(4, ids, size));
    EXPECT_TRUE(Logged("VULKAN - ResizeTexture: Illegal texture id: 0!\n"));
    EXPECT_TRUE(Logged("VULKAN - ResizeTexture: Illegal texture id: 4242!\n"));
    EXPECT_TRUE(Logged("VULKAN - ResizeTexture: Can not resize texture: " + std::to_string(sampled_id) + "!\n"));
    EXPECT_EQ(Instance().m_textures.Find(sampled_id)->m_descriptor.m_width, 2u);
    EXPECT_EQ(Instance().m_textures.Find(target)->m_descriptor.m_width, 8u);
}

// Rebuilt in another format, the target gets pipelines for it; rebuilt into a texture that cannot
// be rendered to, the job is left out with a log line until the target is a render target again.
TEST_F(VulkanDrawTest, ARebuiltTargetOfAnotherFormatOrKindChangesWhatTheJobDoes)
{
    const uint32_t target = Target(8, 8);
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "rebuilt target");
    std::vector<NGL_buffer_barrier> no_buffers;
    const auto draw = [&](const float* colour) {
        ::BeginCommandBuffer(0);
        ::Begin(job, 0);
        DrawPush(job, colour);
        ::End(job);
        SubmitAndWait(0);
    };
    const float red[4] = {1, 0, 0, 1};
    draw(red);
    const auto rebuild = [&](NGL_format format, bool renderable) {
        NGL_texture_descriptor descriptor = Instance().m_textures.Find(target)->m_descriptor;
        descriptor.m_format = format;
        descriptor.m_is_renderable = renderable;
        std::vector<std::vector<uint8_t>> texels = {std::vector<uint8_t>(8 * 8 * 4, 0)};
        uint32_t id = target;
        EXPECT_TRUE(::GenTexture(id, descriptor, renderable ? nullptr : &texels));
        EXPECT_EQ(id, target);
    };

    rebuild(NGL_R32_FLOAT, true);
    EXPECT_TRUE(Instance().m_jobs.Find(job)->m_renderers.empty()) << "pipelines of the old format are dropped";
    draw(red);
    const std::vector<uint8_t> bytes = ReadSubresource(target, 0, 0);
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + (3 * 8 + 3) * 4, 4);
    EXPECT_EQ(value, 1.0f);

    rebuild(NGL_R8_G8_B8_A8_UNORM, false);
    EXPECT_TRUE(LoggedContaining("job rebuilt target cannot use rebuilt texture"));
    const uint32_t draws = Instance().m_counters.m_draws;
    draw(red);
    EXPECT_EQ(Instance().m_counters.m_draws, draws) << "the job is not begun";

    rebuild(NGL_R8_G8_B8_A8_UNORM, true);
    const float green[4] = {0, 1, 0, 1};
    draw(green);
    uint32_t width = 0;
    EXPECT_EQ(PixelAt(Pixels(target, width), width, 3, 3), (std::array<int, 4>{0, 255, 0, 255}));
}

// Vertex and index buffers rebuilt while the frame that drew with them may still run (buffer 0 of
// each list can only be made, never rebuilt: the fixture's).
TEST_F(VulkanDrawTest, BuffersRebuiltInPlaceUnderASubmittedDrawAreUsedNext)
{
    const uint32_t target = Target(8, 8);
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "rebuilt buffers");
    const NGL_vertex_descriptor layout = PositionLayout();
    const float outside[12] = {2, 2, 0, 1, 3, 2, 0, 1, 2, 3, 0, 1};  // off the target
    uint32_t vertices = 0;
    ASSERT_TRUE(::GenVertexBuffer(vertices, layout, 3, outside));
    const uint16_t first_indices[3] = {0, 1, 2};
    uint32_t indices = 0;
    ASSERT_TRUE(::GenIndexBuffer(indices, NGL_R16_UINT, 3, first_indices));
    ASSERT_NE(vertices, 0u);
    ASSERT_NE(indices, 0u);
    const auto frame = [&](const float* tint) {
        RecordTintedFrame(job, vertices, indices, tint);
        ::EndCommandBuffer(0);
        ::SubmitCommandBuffer(0);
    };
    const float red[4] = {1, 0, 0, 1};
    frame(red);  // not waited for

    const float covering[16] = {0, 0, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1, -1, -1, 0, 1};
    uint32_t rebuilt = vertices;
    ASSERT_TRUE(::GenVertexBuffer(rebuilt, layout, 4, covering));
    EXPECT_EQ(rebuilt, vertices);
    const uint32_t last_three[3] = {1, 2, 3};
    rebuilt = indices;
    ASSERT_TRUE(::GenIndexBuffer(rebuilt, NGL_R32_UINT, 3, last_three));
    EXPECT_EQ(rebuilt, indices);

    const float green[4] = {0, 1, 0, 1};
    frame(green);
    ::Finish();
    uint32_t width = 0;
    EXPECT_EQ(PixelAt(Pixels(target, width), width, 6, 6), (std::array<int, 4>{0, 255, 0, 255}));
}

// A draw with the ids of the draw before takes that draw's buffers without looking them up: an
// index buffer rebuilt in place between them with more indices is drawn whole.
TEST_F(VulkanDrawTest, ADrawAfterItsIndexBufferWasRebuiltWithMoreIndicesDrawsThemAll)
{
    const uint32_t target = Target(8, 8);
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "grown indices");
    const NGL_vertex_descriptor layout = PositionLayout();
    const float square[16] = {-1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, 1, 0, 1};
    uint32_t vertices = 0;
    ASSERT_TRUE(::GenVertexBuffer(vertices, layout, 4, square));
    const uint16_t half[3] = {0, 1, 2};
    uint32_t indices = 0;
    ASSERT_TRUE(::GenIndexBuffer(indices, NGL_R16_UINT, 3, half));
    const auto frame = [&](const float* tint) {
        RecordTintedFrame(job, vertices, indices, tint);
        SubmitAndWait(0);
    };
    const float red[4] = {1, 0, 0, 1};
    frame(red);
    uint32_t width = 0;
    std::vector<uint8_t> pixels = Pixels(target, width);
    // The first three indices cover the square's half below its diagonal from the top right.
    const std::array<int, 4> drawn_red = {255, 0, 0, 255};
    EXPECT_EQ(PixelAt(pixels, width, 6, 6), drawn_red);
    EXPECT_NE(PixelAt(pixels, width, 1, 1), drawn_red);

    const uint16_t whole[6] = {0, 1, 2, 0, 2, 3};
    uint32_t rebuilt = indices;
    ASSERT_TRUE(::GenIndexBuffer(rebuilt, NGL_R16_UINT, 6, whole));
    const float green[4] = {0, 1, 0, 1};
    frame(green);
    pixels = Pixels(target, width);
    EXPECT_EQ(PixelAt(pixels, width, 1, 1), (std::array<int, 4>{0, 255, 0, 255}));
}

// Draws find the job begun last without looking it up; a job that is not begun draws nothing,
// before its Begin, after its End, or while another job is begun.
TEST_F(VulkanDrawTest, OnlyABegunJobDraws)
{
    const uint32_t target = Target();
    const uint32_t first = Job(target, NGL_LOAD_CLEAR, "first job");
    const uint32_t second = Job(target, NGL_LOAD_KEEP, "second job");
    const float tint[4] = {0, 1, 0, 1};
    const float exposure = 1.0f;
    const uint32_t before = Instance().m_counters.m_draws;
    const auto drawn = [&](uint32_t job) {
        const uint32_t draws = Instance().m_counters.m_draws;
        DrawTinted(job, tint, &exposure);
        return Instance().m_counters.m_draws - draws;
    };
    ::BeginCommandBuffer(0);
    EXPECT_EQ(drawn(first), 0u) << "before its Begin";
    ::Begin(first, 0);
    EXPECT_EQ(drawn(first), 1u);
    EXPECT_EQ(drawn(second), 0u) << "another job";
    ::End(first);
    EXPECT_EQ(drawn(first), 0u) << "after its End";
    ::Begin(second, 0);
    EXPECT_EQ(drawn(first), 0u) << "the job begun before";
    EXPECT_EQ(drawn(second), 1u);
    ::End(second);
    EXPECT_EQ(drawn(second), 0u) << "after its End";
    SubmitAndWait(0);
    EXPECT_EQ(Instance().m_counters.m_draws - before, 2u);
}

TEST_F(VulkanDrawTest, PresentWithoutAnAcquiredImageIsSkipped)
{
    const uint32_t backbuffer = Instance().m_current_backbuffer;
    ::CustomAction(0, -1);
    EXPECT_EQ(Instance().m_current_backbuffer, backbuffer);
    EXPECT_TRUE(LoggedContaining("no swap-chain image was acquired in this frame"));
}

TEST_F(VulkanDrawTest, IdenticalDrawsBindThePipelineOnceAndSetZeroAtANewRingOffsetWithoutARewrite)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "pass");
    const float tint[4] = {1, 1, 1, 1};
    const float exposure = 0.5f;
    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    const VULKAN::VK_command_counters before = Instance().m_counters;
    const VULKAN::VK_uniform_ring& ring0 = Instance().m_command_buffers[0].m_rings[0];
    DrawTinted(job, tint, &exposure);
    const VkDeviceSize after_first = ring0.m_draw_offset;
    DrawTinted(job, tint, &exposure);
    const VULKAN::VK_command_counters& after = Instance().m_counters;
    EXPECT_EQ(after.m_pipeline_binds - before.m_pipeline_binds, 1u);
    EXPECT_EQ(after.m_set_writes[0] - before.m_set_writes[0], 1u) << "only the ring offset changed";
    EXPECT_EQ(after.m_set_writes[1] - before.m_set_writes[1], 1u) << "set 1 only with the renderer change";
    EXPECT_EQ(after.m_viewports - before.m_viewports, 1u);
    EXPECT_EQ(after.m_scissors - before.m_scissors, 1u);
    EXPECT_GT(after_first, 0u);
    EXPECT_EQ(ring0.m_draw_offset, 2 * after_first) << "each draw at a new ring offset";

    // Depth function 5 sets the viewport on every draw, and once more on the draw after it.
    ::DepthState(job, NGL_DEPTH_TO_FAR, 0);
    DrawTinted(job, tint, &exposure);
    ::DepthState(job, NGL_DEPTH_DISABLED, 1);
    DrawTinted(job, tint, &exposure);
    DrawTinted(job, tint, &exposure);
    EXPECT_EQ(Instance().m_counters.m_viewports - before.m_viewports, 3u);
    ::End(job);
    SubmitAndWait(0);
    uint32_t width = 0;
    EXPECT_EQ(PixelAt(Pixels(target, width), width, 1, 1), (std::array<int, 4>{128, 128, 128, 128}));
}

// A key change draws with the renderer of the requested key, also when the renderer it changes
// from last changed to another: blend off (A), additive (B), off again, then no colour written
// (C), and in the next recording A then B again.
TEST_F(VulkanDrawTest, AKeyChangeDrawsWithTheRequestedKeyWhateverTheBoundRendererChangedToBefore)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "pass");
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    const auto draw = [&](NGL_blend_func blend, uint32_t mask, const float* tint) {
        ::BlendState(job, 0, blend, mask);
        const void* values[] = {kIdentity, kNoShift, tint};
        ::Draw(job, NGL_TRIANGLES, kSet0Tint, 1, &m_triangle, m_indices, NGL_CULL_NONE, values);
    };
    struct Step
    {
        NGL_blend_func blend;
        uint32_t mask;
        const float* tint;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {"A, B, A, then C writes nothing over A's red",
         {{NGL_BLEND_DISABLED, 15, red}, {NGL_BLEND_ONE_ONE, 15, green}, {NGL_BLEND_DISABLED, 15, red},
          {NGL_BLEND_DISABLED, 0, blue}},
         {255, 0, 0, 255}},
        {"A, then B adds green to A's red", {{NGL_BLEND_DISABLED, 15, red}, {NGL_BLEND_ONE_ONE, 15, green}},
         {255, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        ::BeginCommandBuffer(0);
        ::Begin(job, 0);
        const uint32_t binds = Instance().m_counters.m_pipeline_binds;
        for (const Step& step : c.steps)
            draw(step.blend, step.mask, step.tint);
        EXPECT_EQ(Instance().m_counters.m_pipeline_binds - binds, c.steps.size()) << c.name;
        ::End(job);
        SubmitAndWait(0);
        uint32_t width = 0;
        EXPECT_EQ(PixelAt(Pixels(target, width), width, 1, 1), c.expected) << c.name;
    }
}

// Every draw sees the values it was given and the renderer of its key, whatever the draws before it
// copied and bound: values changed in place behind the same pointers, a renderer switch and back,
// a program switch and back, a request made again together with a program change, and draws on
// either side of a command-buffer or job boundary. Each draw paints one quarter of the target
// (columns 0-3, 4-7, 8-11, 12-15) over a black start; the uniform-objects program paints its tint
// at half strength.
TEST_F(VulkanDrawTest, EachDrawSeesItsOwnValuesAcrossRendererCommandBufferAndJobChanges)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_KEEP, "quarters");
    enum Kind
    {
        kOpen,  // BeginCommandBuffer(n), Begin(job, n)
        kClose,  // End(job), then EndCommandBuffer, SubmitCommandBuffer and Finish
        kRestart,  // End(job), Begin(job, n) in the same recording
        kBlend,  // BlendState(blend) on attachment 0
        kDraw,  // the program's draw of the colour into the quarter
    };
    struct Step
    {
        Kind kind;
        uint32_t number;  // the command buffer of kOpen and kRestart, the quarter of kDraw
        NGL_blend_func blend;
        Program program;
        std::array<float, 4> colour;
    };
    const std::array<float, 4> kR = {1, 0, 0, 1}, kG = {0, 1, 0, 1}, kB = {0, 0, 1, 1}, kW = {1, 1, 1, 1};
    const auto open = [](uint32_t n) { return Step{kOpen, n, NGL_BLEND_DISABLED, kSet0Tint, {}}; };
    const auto close = [] { return Step{kClose, 0, NGL_BLEND_DISABLED, kSet0Tint, {}}; };
    const auto restart = [](uint32_t n) { return Step{kRestart, n, NGL_BLEND_DISABLED, kSet0Tint, {}}; };
    const auto blend = [](NGL_blend_func func) { return Step{kBlend, 0, func, kSet0Tint, {}}; };
    const auto draw = [](uint32_t quarter, std::array<float, 4> colour, Program program = kSet0Tint) {
        return Step{kDraw, quarter, NGL_BLEND_DISABLED, program, colour};
    };
    using Pixel = std::array<int, 4>;
    const Pixel kRed = {255, 0, 0, 255}, kGreen = {0, 255, 0, 255}, kBlue = {0, 0, 255, 255},
                kBlack = {0, 0, 0, 255}, kYellow = {255, 255, 0, 255}, kHalfGreen = {0, 128, 0, 128},
                kHalfWhite = {128, 128, 128, 128}, kWhite = {255, 255, 255, 255};
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::array<Pixel, 4> quarters;
    };
    const Case cases[] = {
        {"one renderer, the values changed in place between its draws",
         {open(0), draw(0, kR), draw(1, kG), draw(2, kB), close()},
         {kRed, kGreen, kBlue, kBlack}},
        {"a renderer switch and back",
         {open(0), draw(0, kR), blend(NGL_BLEND_ONE_ONE), draw(1, kG), draw(0, kG), blend(NGL_BLEND_DISABLED),
          draw(2, kB), close()},
         {kYellow, kGreen, kBlue, kBlack}},
        {"a program switch and back",
         {open(0), draw(0, kR), draw(1, kG, kUniformObjects), draw(2, kB), draw(3, kW, kUniformObjects), close()},
         {kRed, kHalfGreen, kBlue, kHalfWhite}},
        {"a request made before, now with a program change",
         {open(0), draw(0, kR), blend(NGL_BLEND_ONE_ONE), draw(1, kG), blend(NGL_BLEND_DISABLED), draw(2, kB),
          blend(NGL_BLEND_ONE_ONE), draw(2, kR, kUniformObjects), close()},
         {kRed, kGreen, {128, 0, 255, 255}, kBlack}},
        {"command buffers 0, 1, then 0 again",
         {open(0), draw(0, kR), close(), open(1), draw(1, kG), close(), open(0), draw(2, kB), draw(3, kW), close()},
         {kRed, kGreen, kBlue, kWhite}},
        {"the job begun again in one recording",
         {open(2), draw(0, kR), restart(2), draw(1, kG), blend(NGL_BLEND_ONE_ONE), restart(2), draw(1, kR), close()},
         {kRed, kYellow, kBlack, kBlack}},
    };
    const int32_t whole[4] = {0, 0, 16, 8};
    const float exposure = 0.5f;
    // One colour array, rewritten for each draw: draws hand the same pointer with new contents.
    std::array<float, 4> colour = {0, 0, 0, 1};
    const void* values[] = {kIdentity, kNoShift, colour.data(), &exposure};
    const auto paint = [&](Program program) {
        ::Draw(job, NGL_TRIANGLES, program, 1, &m_triangle, m_indices, NGL_CULL_NONE, values);
    };
    for (const Case& c : cases) {
        // Black over the whole target first.
        ::BlendState(job, 0, NGL_BLEND_DISABLED, 15);
        ::ViewportScissor(job, whole, whole);
        ::BeginCommandBuffer(0);
        ::Begin(job, 0);
        colour = {0, 0, 0, 1};
        paint(kSet0Tint);
        ::End(job);
        SubmitAndWait(0);
        uint32_t open_buffer = 0;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case kOpen:
                open_buffer = step.number;
                ::BeginCommandBuffer(open_buffer);
                ::Begin(job, open_buffer);
                break;
            case kClose:
                ::End(job);
                SubmitAndWait(open_buffer);
                break;
            case kRestart:
                ::End(job);
                ::Begin(job, step.number);
                break;
            case kBlend: ::BlendState(job, 0, step.blend, 15); break;
            case kDraw: {
                const int32_t quarter[4] = {int32_t(step.number) * 4, 0, 4, 8};
                ::ViewportScissor(job, quarter, quarter);
                colour = step.colour;
                paint(step.program);
                break;
            }
            }
        }
        uint32_t width = 0;
        const std::vector<uint8_t> pixels = Pixels(target, width);
        for (uint32_t q = 0; q < 4; ++q)
            EXPECT_EQ(PixelAt(pixels, width, q * 4 + 1, 3), c.quarters[q]) << c.name << ", quarter " << q;
    }
    EXPECT_EQ(LinesContaining("!!!error"), 0u);
}

// A draw after no request, after requests of the applied state and after a request undone binds
// nothing more; a program change alone binds each program again, and a viewport change alone
// sets the viewport again. Pixels at the left and the right half of the target tell which
// draws reached them.
TEST_F(VulkanDrawTest, DrawsBindAgainOnlyWhatTheRequestsAndTheProgramChanged)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "pass");
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    const float exposure = 1.0f;
    const int32_t whole[4] = {0, 0, 16, 8}, left[4] = {0, 0, 8, 8};
    enum Kind
    {
        kBlend,  // BlendState(blend) on attachment 0, all colours written
        kRects,  // ViewportScissor(rect, rect)
        kDraw,  // Draw(program) of the tint
    };
    struct Step
    {
        Kind kind;
        NGL_blend_func blend;
        const int32_t* rect;
        Program program;
        const float* tint;
    };
    const auto blend = [](NGL_blend_func func) { return Step{kBlend, func, nullptr, kSet0Tint, nullptr}; };
    const auto rects = [](const int32_t* rect) { return Step{kRects, NGL_BLEND_DISABLED, rect, kSet0Tint, nullptr}; };
    const auto draw = [](Program program, const float* tint) {
        return Step{kDraw, NGL_BLEND_DISABLED, nullptr, program, tint};
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        uint32_t pipeline_binds, viewports;
        std::array<int, 4> left_pixel, right_pixel;
    };
    const std::array<int, 4> kRed = {255, 0, 0, 255}, kGreen = {0, 255, 0, 255}, kWhite = {255, 255, 255, 255},
                             kYellow = {255, 255, 0, 255};
    const Case cases[] = {
        {"the applied state requested again",
         {draw(kSet0Tint, red), blend(NGL_BLEND_DISABLED), rects(whole), draw(kSet0Tint, green)}, 1, 1, kGreen, kGreen},
        {"a request undone before the draw",
         {draw(kSet0Tint, red), blend(NGL_BLEND_ONE_ONE), blend(NGL_BLEND_DISABLED), draw(kSet0Tint, green)}, 1, 1,
         kGreen, kGreen},
        {"programs A, B, A each add their tint",
         {blend(NGL_BLEND_ONE_ONE), draw(kSet0Tint, red), draw(kUniformObjects, green), draw(kSet0Tint, blue)}, 3, 1,
         kWhite, kWhite},
        {"a viewport change alone", {draw(kSet0Tint, red), rects(left), draw(kSet0Tint, green)}, 1, 2, kGreen, kRed},
        {"a viewport and a blend change",
         {draw(kSet0Tint, red), rects(left), blend(NGL_BLEND_ONE_ONE), draw(kSet0Tint, green)}, 2, 2, kYellow, kRed},
    };
    for (const Case& c : cases) {
        ::ViewportScissor(job, whole, whole);
        ::BlendState(job, 0, NGL_BLEND_DISABLED, 15);
        ::BeginCommandBuffer(0);
        ::Begin(job, 0);
        const VULKAN::VK_command_counters before = Instance().m_counters;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case kBlend: ::BlendState(job, 0, step.blend, 15); break;
            case kRects: ::ViewportScissor(job, step.rect, step.rect); break;
            case kDraw: {
                const void* values[] = {kIdentity, kNoShift, step.tint, &exposure};
                ::Draw(job, NGL_TRIANGLES, step.program, 1, &m_triangle, m_indices, NGL_CULL_NONE, values);
                break;
            }
            }
        }
        const VULKAN::VK_command_counters& after = Instance().m_counters;
        EXPECT_EQ(after.m_pipeline_binds - before.m_pipeline_binds, c.pipeline_binds) << c.name;
        EXPECT_EQ(after.m_viewports - before.m_viewports, c.viewports) << c.name;
        ::End(job);
        SubmitAndWait(0);
        uint32_t width = 0;
        const std::vector<uint8_t> pixels = Pixels(target, width);
        EXPECT_EQ(PixelAt(pixels, width, 1, 1), c.left_pixel) << c.name;
        EXPECT_EQ(PixelAt(pixels, width, 12, 1), c.right_pixel) << c.name;
    }
}

TEST_F(VulkanDrawTest, ADrawWithOtherBuffersBindsThem)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "two meshes");
    const NGL_vertex_descriptor layout = PositionLayout();
    const float outside[12] = {2, 2, 0, 1, 3, 2, 0, 1, 2, 3, 0, 1};  // off the target
    uint32_t off_target = 0;
    ASSERT_TRUE(::GenVertexBuffer(off_target, layout, 3, outside));
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    const float exposure = 1.0f;
    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    DrawTinted(job, red, &exposure);
    const void* values[] = {kIdentity, kNoShift, green, &exposure};
    ::Draw(job, NGL_TRIANGLES, kUniformObjects, 1, &off_target, m_indices, NGL_CULL_NONE, values);
    ::End(job);
    SubmitAndWait(0);
    uint32_t width = 0;
    EXPECT_EQ(PixelAt(Pixels(target, width), width, 1, 1), (std::array<int, 4>{255, 0, 0, 255}));
}

// A uniform the draw gives no value (logged) reads 0, not what an earlier recording of the command
// buffer left at the same ring offset.
TEST_F(VulkanDrawTest, AUniformWithoutAValueReadsZero)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "tint not given");
    const float green[4] = {0, 1, 0, 1};
    const float exposure = 1.0f;
    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    DrawTinted(job, green, &exposure);
    ::End(job);
    SubmitAndWait(0);
    uint32_t width = 0;
    ASSERT_EQ(PixelAt(Pixels(target, width), width, 1, 1), (std::array<int, 4>{0, 255, 0, 255}));

    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    DrawTinted(job, nullptr, &exposure);
    ::End(job);
    SubmitAndWait(0);
    EXPECT_EQ(PixelAt(Pixels(target, width), width, 1, 1), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(LinesContaining("not set uniform: tint in tint not given"), 1u);
}

// A set-0 program's draw with values missing, after a draw with all of them in the same
// recording: the missing ones read 0 in the second draw's own blocks, the given ones as given.
TEST_F(VulkanDrawTest, ARingDrawWithoutSomeValuesReadsZeroForThem)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "ring values");
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    const std::array<int, 4> drawn_red = {255, 0, 0, 255};
    struct Case
    {
        const char* name;
        const void* values[3];
        bool all_missing;
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {"tint", {kIdentity, kNoShift, nullptr}, false, {0, 0, 0, 0}},
        {"shift", {kIdentity, nullptr, green}, false, {0, 255, 0, 255}},
        // A zero transform puts every corner at the origin: the triangle covers nothing.
        {"transform", {nullptr, kNoShift, green}, false, drawn_red},
        {"every value", {}, true, drawn_red},
    };
    for (const Case& c : cases) {
        ::BeginCommandBuffer(0);
        ::Begin(job, 0);
        const void* all[] = {kIdentity, kNoShift, red};
        ::Draw(job, NGL_TRIANGLES, kSet0Tint, 1, &m_triangle, m_indices, NGL_CULL_NONE, all);
        const void* values[3] = {c.values[0], c.values[1], c.values[2]};
        ::Draw(job, NGL_TRIANGLES, kSet0Tint, 1, &m_triangle, m_indices, NGL_CULL_NONE,
               c.all_missing ? nullptr : values);
        ::End(job);
        SubmitAndWait(0);
        uint32_t width = 0;
        const std::vector<uint8_t> pixels = Pixels(target, width);
        EXPECT_EQ(PixelAt(pixels, width, 1, 1), c.expected) << c.name;
    }
}

// A ring draw copies its values by its plan's runs of 64-byte, 16-byte and other copies; with a
// 4-byte value besides, it draws what the values give, and a missing value reads 0.
TEST_F(VulkanDrawTest, RingDrawsCopyTheirValuesOfEverySize)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "copy runs");
    const float green[4] = {0, 1, 0, 1};
    const float half = 0.5f;
    struct Case
    {
        const char* name;
        Program program;
        const void* values[4];
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {"copies of 64 and 16 bytes", kSet0Tint, {kIdentity, kNoShift, green}, {0, 255, 0, 255}},
        {"a copy of 4 bytes besides", kSet0TintScale, {kIdentity, kNoShift, green, &half}, {0, 128, 0, 128}},
        {"the copy of 4 bytes missing", kSet0TintScale, {kIdentity, kNoShift, green, nullptr}, {0, 0, 0, 0}},
        {"a copy of 16 bytes missing", kSet0TintScale, {kIdentity, kNoShift, nullptr, &half}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ::BeginCommandBuffer(0);
        ::Begin(job, 0);
        const void* values[4] = {c.values[0], c.values[1], c.values[2], c.values[3]};
        ::Draw(job, NGL_TRIANGLES, c.program, 1, &m_triangle, m_indices, NGL_CULL_NONE, values);
        const auto* renderer = static_cast<const VULKAN::VK_renderer*>(Instance().m_jobs.Find(job)->m_current_renderer);
        ASSERT_NE(renderer, nullptr) << c.name;
        EXPECT_TRUE(renderer->m_ring_draws) << c.name;
        ::End(job);
        SubmitAndWait(0);
        uint32_t width = 0;
        EXPECT_EQ(PixelAt(Pixels(target, width), width, 1, 1), c.expected) << c.name;
    }
}

// A block member that the uniform list does not name reads 0, also where the ring still holds
// what an earlier recording's draw wrote there: the shift that moved the first triangle off the
// target is not seen by the second.
TEST_F(VulkanDrawTest, AMemberTheUniformListLeavesOutReadsZero)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "shift not listed");
    const float green[4] = {0, 1, 0, 1};
    const float exposure = 1.0f;
    const float away[4] = {4, 4, 0, 0};
    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    const void* shifted[] = {kIdentity, away, green, &exposure};
    ::Draw(job, NGL_TRIANGLES, kUniformObjects, 1, &m_triangle, m_indices, NGL_CULL_NONE, shifted);
    ::End(job);
    SubmitAndWait(0);
    uint32_t width = 0;
    ASSERT_EQ(PixelAt(Pixels(target, width), width, 1, 1), (std::array<int, 4>{0, 0, 0, 255})) << "the clear colour";

    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    const void* unshifted[] = {kIdentity, green, &exposure};
    ::Draw(job, NGL_TRIANGLES, kShiftNotListed, 1, &m_triangle, m_indices, NGL_CULL_NONE, unshifted);
    ::End(job);
    SubmitAndWait(0);
    EXPECT_EQ(PixelAt(Pixels(target, width), width, 1, 1), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(LinesContaining("not set uniform"), 0u);
}

// A job begun twice in one recording draws each time with descriptor sets of its own: the second
// Begin must not hand out again the sets the first draws use, or the left half would take the
// right half's tint.
TEST_F(VulkanDrawTest, AJobBegunTwiceInOneRecordingKeepsTheUniformsOfItsFirstDraws)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_KEEP, "two halves");
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    const float exposure = 1.0f;
    const int32_t left[4] = {0, 0, 8, 8}, right[4] = {8, 0, 8, 8};
    ::BeginCommandBuffer(0);
    ::ViewportScissor(job, left, left);
    ::Begin(job, 0);
    DrawTinted(job, red, &exposure);
    ::End(job);
    ::ViewportScissor(job, right, right);
    ::Begin(job, 0);
    DrawTinted(job, green, &exposure);
    ::End(job);
    SubmitAndWait(0);
    uint32_t width = 0;
    const std::vector<uint8_t> pixels = Pixels(target, width);
    EXPECT_EQ(PixelAt(pixels, width, 2, 2), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, width, 12, 2), (std::array<int, 4>{0, 255, 0, 255}));
}

// A ring-draws renderer writes its set at its first draw in a command buffer and binds that set
// again in every later recording of it, also after drawing in another command buffer (whose ring
// its other set names) and after a texture was made; each recording draws with its own values.
TEST_F(VulkanDrawTest, ARingDrawSetIsWrittenOncePerCommandBufferAndKeptOverItsRecordings)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "ring set");
    struct Case
    {
        const char* name;
        uint32_t command_buffer;
        bool texture_made_before;
        std::array<float, 4> tint;
        uint32_t set_writes;
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {"the first recording of command buffer 0", 0, false, {1, 0, 0, 1}, 1, {255, 0, 0, 255}},
        {"its second recording", 0, false, {0, 1, 0, 1}, 0, {0, 255, 0, 255}},
        {"the first recording of command buffer 1", 1, false, {0, 0, 1, 1}, 1, {0, 0, 255, 255}},
        {"command buffer 0 after 1", 0, false, {1, 1, 0, 1}, 0, {255, 255, 0, 255}},
        {"command buffer 0 after a texture was made", 0, true, {0, 1, 1, 1}, 0, {0, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        if (c.texture_made_before)
            Target(2, 2);
        ::BeginCommandBuffer(c.command_buffer);
        ::Begin(job, c.command_buffer);
        const uint32_t writes = Instance().m_counters.m_set_writes[0];
        const void* values[] = {kIdentity, kNoShift, c.tint.data()};
        ::Draw(job, NGL_TRIANGLES, kSet0Tint, 1, &m_triangle, m_indices, NGL_CULL_NONE, values);
        EXPECT_EQ(Instance().m_counters.m_set_writes[0] - writes, c.set_writes) << c.name;
        ::End(job);
        SubmitAndWait(c.command_buffer);
        uint32_t width = 0;
        EXPECT_EQ(PixelAt(Pixels(target, width), width, 1, 1), c.expected) << c.name;
    }
}

// Descriptor sets are written again only when what they name changes: each texture change
// within one recording gets a new set, also back to a texture an earlier set named, and draws of
// an unchanged texture keep the set.
TEST_F(VulkanDrawTest, ATextureChangeWithinARecordingWritesANewSetAndAnUnchangedOneReusesIt)
{
    const auto texture = [](uint8_t red, uint8_t green) {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = "one colour";
        descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        descriptor.m_width = descriptor.m_height = 2;
        std::vector<std::vector<uint8_t>> texels = {std::vector<uint8_t>(2 * 2 * 4, 255)};
        for (size_t i = 0; i < 4; ++i) {
            texels[0][i * 4] = red;
            texels[0][i * 4 + 1] = green;
            texels[0][i * 4 + 2] = 0;
        }
        uint32_t id = 0;
        EXPECT_TRUE(::GenTexture(id, descriptor, &texels));
        return id;
    };
    const uint32_t red = texture(255, 0), green = texture(0, 255);
    const uint32_t target = Target(16, 4);
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "textures");
    // Quarters of the target in order: red, green, red, red.
    const uint32_t order[4] = {red, green, red, red};
    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    const VULKAN::VK_command_counters before = Instance().m_counters;
    for (int32_t quarter = 0; quarter < 4; ++quarter) {
        const int32_t area[4] = {quarter * 4, 0, 4, 4};
        ::ViewportScissor(job, area, area);
        const uint32_t sampled = order[quarter];
        const void* values[] = {&sampled};
        ::Draw(job, NGL_TRIANGLES, kSampled, 0, nullptr, m_indices, NGL_CULL_NONE, values);
    }
    EXPECT_EQ(Instance().m_counters.m_draws - before.m_draws, 4u);
    EXPECT_EQ(Instance().m_counters.m_set_writes[0] - before.m_set_writes[0], 3u);
    ::End(job);
    SubmitAndWait(0);
    uint32_t width = 0;
    const std::vector<uint8_t> pixels = Pixels(target, width);
    const std::array<int, 4> expected[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    for (int quarter = 0; quarter < 4; ++quarter)
        EXPECT_EQ(PixelAt(pixels, width, quarter * 4 + 2, 2), expected[quarter]) << "quarter " << quarter;
}

TEST_F(VulkanDrawTest, AFullUniformRingRefusesTheDrawWithOneLogLine)
{
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "tiny ring");
    const float tint[4] = {0, 1, 0, 1};
    const float exposure = 1.0f;
    ::BeginCommandBuffer(0);
    VULKAN::VK_uniform_ring& ring0 = Instance().m_command_buffers[0].m_rings[0];
    const VkDeviceSize real_size = ring0.m_size;
    ::Begin(job, 0);
    DrawTinted(job, tint, &exposure);
    const VkDeviceSize per_draw = ring0.m_draw_offset;
    ring0.m_size = 2 * per_draw + per_draw / 2;  // room for two draws
    const uint32_t draws_before = Instance().m_counters.m_draws;
    for (int i = 0; i < 4; ++i)
        DrawTinted(job, tint, &exposure);
    EXPECT_EQ(Instance().m_counters.m_draws - draws_before, 1u);
    EXPECT_EQ(ring0.m_draw_offset, 2 * per_draw);
    EXPECT_EQ(LinesContaining("uniform ring 0 of command buffer 0 is full"), 1u);
    ::End(job);
    SubmitAndWait(0);
    ring0.m_size = real_size;
    uint32_t width = 0;
    EXPECT_EQ(PixelAt(Pixels(target, width), width, 1, 1), (std::array<int, 4>{0, 255, 0, 255}));

    // The next recording starts with empty rings.
    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    DrawTinted(job, tint, &exposure);
    ::End(job);
    SubmitAndWait(0);
    EXPECT_EQ(Instance().m_counters.m_draws - draws_before, 2u);
}

// A key that gives no renderer (here a shader code with no stage) is tried at its first draw and
// reported once; its later draws record nothing and build nothing, while the job's other keys
// draw. Deleting the job's renderers (a shader reload) lets the key try again.
TEST_F(VulkanDrawTest, AKeyWithoutARendererIsTriedOnceUntilTheRenderersAreDeleted)
{
    constexpr uint32_t kNoStage = 99;
    const uint32_t target = Target();
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "half built");
    const float red[4] = {1, 0, 0, 1};
    const void* values[] = {red, nullptr};
    const uint32_t draws_before = Instance().m_counters.m_draws;
    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    for (int frame = 0; frame < 3; ++frame) {
        ::Draw(job, NGL_TRIANGLES, kNoStage, 0, nullptr, m_indices, NGL_CULL_NONE, values);
        DrawPush(job, red);
    }
    ::End(job);
    SubmitAndWait(0);
    EXPECT_EQ(Instance().m_counters.m_draws - draws_before, 3u);
    EXPECT_EQ(LinesContaining("shader code 99 of half built gave no shader stage"), 1u);
    EXPECT_EQ(LinesContaining("Error: no renderer for shader code 99 in half built"), 1u);
    uint32_t width = 0;
    EXPECT_EQ(PixelAt(Pixels(target, width), width, 1, 1), (std::array<int, 4>{255, 0, 0, 255}));

    ::DeleteRenderers(job);
    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    ::Draw(job, NGL_TRIANGLES, kNoStage, 0, nullptr, m_indices, NGL_CULL_NONE, values);
    ::Draw(job, NGL_TRIANGLES, kNoStage, 0, nullptr, m_indices, NGL_CULL_NONE, values);
    ::End(job);
    SubmitAndWait(0);
    EXPECT_EQ(LinesContaining("shader code 99 of half built gave no shader stage"), 2u);
    EXPECT_EQ(LinesContaining("Error: no renderer for shader code 99 in half built"), 2u);
    LoggedLines().clear();
}

TEST_F(VulkanDrawTest, StatisticsCountAKnownTriangle)
{
    const uint32_t target = Target(16, 8);
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "counted");
    NGL_statistics record;
    std::fill(std::begin(record.m_query_flags), std::end(record.m_query_flags), 1);
    record.m_sampled_textures[3] = "stale";
    const float white[4] = {1, 1, 1, 1};

    ::GetStatistic();  // no record attached: nothing to fill
    ::BeginStatistic(record);
    EXPECT_TRUE(record.m_sampled_textures.empty());
    ASSERT_EQ(record.m_jobs.size(), Instance().m_jobs.Size());
    ASSERT_EQ(record.m_jobs[job].m_subpasses.size(), 1u);
    EXPECT_EQ(record.m_jobs[job].m_subpasses[0].m_name, "counted");
    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    DrawPush(job, white);
    ::EndStatistic();
    DrawPush(job, white);  // not counted
    ::End(job);
    SubmitAndWait(0);
    ::GetStatistic();

    const NGL_job_statistics& entry = record.m_jobs[job];
    EXPECT_EQ(entry.m_used, 1);
    ASSERT_EQ(entry.m_subpasses[0].m_draws.size(), 1u);
    const uint64_t* results = entry.m_subpasses[0].m_draws[0].m_results;
    EXPECT_EQ(results[NGL_STATISTICS_VERTICES_SUBMITTED], 3u);
    EXPECT_EQ(results[NGL_STATISTICS_PRIMITIVES_SUBMITTED], 1u);
    EXPECT_EQ(results[NGL_STATISTICS_VERTEX_SHADER_INVOCATIONS], 3u);
    // Invocations may include helpers outside the triangle's quads; samples are exact.
    EXPECT_GE(results[NGL_STATISTICS_FRAGMENT_SHADER_INVOCATIONS], 16u * 8u);
    EXPECT_EQ(results[NGL_STATISTICS_CLIPPING_INPUT_PRIMITIVES], 1u);
    EXPECT_EQ(results[NGL_STATISTICS_SAMPLES_PASSED], 16u * 8u);
    EXPECT_EQ(results[NGL_STATISTICS_TIME_ELAPSED], 0u);
    ::GetStatistic();  // the record was detached: nothing happens
}

TEST_F(VulkanDrawTest, DrawsPastThePoolSizeAreNotCounted)
{
    const uint32_t target = Target(4, 4);
    const uint32_t job = Job(target, NGL_LOAD_CLEAR, "many draws");
    NGL_statistics record;
    record.m_query_flags[NGL_STATISTICS_SAMPLES_PASSED] = 1;
    const float white[4] = {1, 1, 1, 1};
    ::BeginStatistic(record);
    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    for (uint32_t i = 0; i < VULKAN::kQueryCount + 5; ++i)
        DrawPush(job, white);
    ::End(job);
    SubmitAndWait(0);
    ::EndStatistic();
    ::GetStatistic();
    EXPECT_EQ(LinesContaining("counted 2000 draws"), 1u);
    const auto& draws = record.m_jobs[job].m_subpasses[0].m_draws;
    ASSERT_EQ(draws.size(), VULKAN::kQueryCount);
    EXPECT_EQ(draws.back().m_results[NGL_STATISTICS_SAMPLES_PASSED], 16u);
    EXPECT_EQ(draws.back().m_results[NGL_STATISTICS_VERTICES_SUBMITTED], 0u) << "flag off";
}

TEST_F(VulkanDrawTest, DispatchWritesThroughItsComputePipeline)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = "image";
    descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
    descriptor.m_width = 4;
    descriptor.m_height = 4;
    descriptor.m_unordered_access = true;
    descriptor.m_readable = true;
    uint32_t image = 0;
    ASSERT_TRUE(::GenTexture(image, descriptor, nullptr));
    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"value", NGL_R32_G32_B32_A32_FLOAT, 0}};
    layout.m_stride = 16;
    layout.m_unordered_access = true;
    const std::vector<float> inputs(32, 0.5f);  // a value for each of the group's 8 columns
    uint32_t input_buffer = 0, output_buffer = 0;
    ASSERT_TRUE(::GenVertexBuffer(input_buffer, layout, 8, inputs.data()));
    const uint32_t zeros[4] = {};
    ASSERT_TRUE(::GenVertexBuffer(output_buffer, layout, 1, zeros));
    NGL_job_descriptor compute;
    compute.m_kind = 1;
    compute.m_subpasses.push_back({"compute", {}});
    compute.m_load_shader_callback = LoadTestShaders;
    const uint32_t job = ::GenJob(compute);
    const uint32_t image_value = image;
    const uint32_t input_range[3] = {input_buffer, 0, 0xFFFFFFFFu};
    const void* values[] = {&image_value, input_range, &output_buffer};

    ::BeginCommandBuffer(0);
    std::vector<NGL_texture_barrier> textures = {{int32_t(image), 0, 0, 0, -1, NGL_COMPUTE_SHADER_UNORDERED_ACCESS}};
    std::vector<NGL_buffer_barrier> buffers = {{int32_t(output_buffer), -1, NGL_COMPUTE_SHADER_UNORDERED_ACCESS}};
    ::Barrier(0, textures, buffers);
    EXPECT_EQ(LinesContaining("Unhandled buffer resource state: -1"), 1u);
    NGL_statistics record;
    record.m_query_flags[NGL_STATISTICS_PRIMITIVES_SUBMITTED] = 1;
    ::BeginStatistic(record);
    ::Begin(job, 0);
    EXPECT_TRUE(::Dispatch(job, kStorage, 1, 1, 1, values));
    EXPECT_FALSE(::Dispatch(job, 99, 1, 1, 1, values)) << "no program for the code";
    ::End(job);
    ::EndStatistic();
    SubmitAndWait(0);
    ::GetStatistic();
    EXPECT_EQ(record.m_jobs.at(job).m_dispatch_count, 1u) << "the dispatch that ran";
    EXPECT_EQ(record.m_jobs.at(job).m_compute_invocations, 64u);
    // The image and the two buffers at least, whenever they were created.
    EXPECT_GE(record.m_held.m_textures, 4u * 4u * 4u);
    EXPECT_GE(record.m_held.m_buffers, 8u * 16u + 16u);
    EXPECT_GE(record.m_held.m_texture_count, 1u);
    EXPECT_GE(record.m_held.m_buffer_count, 2u);
    std::vector<uint8_t> counts;
    ASSERT_TRUE(::GetVertexBufferContent(output_buffer, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, &counts));
    ASSERT_GE(counts.size(), 4u);
    uint32_t count = 0;
    std::memcpy(&count, counts.data(), 4);
    EXPECT_EQ(count, 64u) << "one 8 x 8 group";
}

TEST_F(VulkanDrawTest, ADispatchWhoseImageWasNeverGivenIsLeftOut)
{
    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"value", NGL_R32_G32_B32_A32_FLOAT, 0}};
    layout.m_stride = 16;
    layout.m_unordered_access = true;
    const std::vector<float> inputs(32, 0.5f);
    uint32_t input_buffer = 0, output_buffer = 0;
    ASSERT_TRUE(::GenVertexBuffer(input_buffer, layout, 8, inputs.data()));
    const uint32_t zeros[4] = {};
    ASSERT_TRUE(::GenVertexBuffer(output_buffer, layout, 1, zeros));
    NGL_job_descriptor compute;
    compute.m_kind = 1;
    compute.m_subpasses.push_back({"compute", {}});
    compute.m_load_shader_callback = LoadTestShaders;
    const uint32_t job = ::GenJob(compute);
    const uint32_t input_range[3] = {input_buffer, 0, 0xFFFFFFFFu};
    const void* values[] = {nullptr, input_range, &output_buffer};

    ::BeginCommandBuffer(0);
    ::Begin(job, 0);
    EXPECT_FALSE(::Dispatch(job, kStorage, 1, 1, 1, values));
    ::End(job);
    SubmitAndWait(0);
    EXPECT_EQ(LinesContaining("left out: binding"), 1u);
    std::vector<uint8_t> counts;
    ASSERT_TRUE(::GetVertexBufferContent(output_buffer, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, &counts));
    ASSERT_GE(counts.size(), 4u);
    uint32_t count = 1;
    std::memcpy(&count, counts.data(), 4);
    EXPECT_EQ(count, 0u) << "nothing ran";
}

}  // namespace
