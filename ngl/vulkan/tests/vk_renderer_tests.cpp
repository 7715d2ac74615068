// Renderers on lavapipe: pipelines built through the shader callback, binding sets and push-constant
// ranges from the reflection, descriptor blocks per command buffer, and uniform values drawn.
#include <array>
#include <cstring>
#include <map>

#include "vk_fixture.h"
#include "vk_frame.h"
#include "vk_test_shaders.h"

namespace {

// Draws with small known shader programs through the backend and checks both the pixels read back
// and the records the renderer keeps. SetUp files one entry per id in TestPrograms(), and a test
// puts an id into a job's m_shader_code, by Request or directly. A recorded draw then follows one
// path: OpenCommandBuffer, Begin, RecordDraw, End, SubmitCommandBufferAndWait, with the same
// command buffer number given to the first, second and last of them. Pixels are read back after
// the wait, and FindRenderer gives the renderer that the draw built, looked up by the job's
// requested state.
enum Program : uint32_t
{
    kUniformObjects = 1,
    kPushConstants,
    kSampled,
    kSubpassInput,
    kStorage,
    kPassThrough,
    kTessellated,
    kNamedPushBlock,
    kTwoTargets,
    kShadow,
    kLevel,
};

// Fixture with one triangle and its index buffer shared by the tests, plus helpers that make
// targets and jobs. Gtest builds a new fixture object per test, so the ids below start at 0 and
// are filled by SetUp.
class VulkanRendererTest : public VulkanBackendTest
{
protected:
    // The base SetUp goes first, because the buffers generated at the end need the backend it
    // brings up.
    void SetUp() override
    {
        VulkanBackendTest::SetUp();
        // The whole table is assigned anew, so entries do not carry over between tests. An entry
        // holds the stages with their shader files, then the uniforms. The order of the uniforms
        // is a contract with the tests: the values array given to RecordDraw is indexed by it, so
        // in kUniformObjects transform is value 0 and exposure value 3. The third argument 2 puts
        // tint and exposure in group two, which becomes m_uniforms[1].
        TestPrograms() = {
            {kUniformObjects,
             {{{NGL_VERTEX_SHADER, "uniform_objects.vert"}, {NGL_FRAGMENT_SHADER, "uniform_objects.frag"}},
              {UniformEntry("transform", NGL_FLOAT4X4), UniformEntry("shift", NGL_FLOAT4),
               UniformEntry("tint", NGL_FLOAT4, 2), UniformEntry("exposure", NGL_FLOAT, 2)}}},
            {kPushConstants,
             {{{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "push_uniforms.frag"}},
              {UniformEntry("colour", NGL_FLOAT4), UniformEntry("scale", NGL_FLOAT)}}},
            {kSampled,
             {{{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "sampled_texture.frag"}},
              {UniformEntry("colour_texture", NGL_TEXTURE)}}},
            {kSubpassInput,
             {{{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "subpass_input.frag"}},
              {UniformEntry("previous_colour", NGL_TEXTURE)}}},
            {kStorage,
             {{{NGL_COMPUTE_SHADER, "storage.comp"}},
              {UniformEntry("target_image", NGL_TEXTURE), UniformEntry("input_values", NGL_BUFFER_SUBRESOURCE),
               UniformEntry("output_counts", NGL_BUFFER)}}},
            {kPassThrough, {{{NGL_VERTEX_SHADER, "pass_through.vert"}, {NGL_FRAGMENT_SHADER, "pass_through.frag"}}, {}}},
            {kNamedPushBlock,
             {{{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "push_constants.frag"}},
              {UniformEntry("colour", NGL_FLOAT4), UniformEntry("scale", NGL_FLOAT), UniformEntry("mode", NGL_INT)}}},
            {kTwoTargets,
             {{{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "two_targets.frag"}},
              {UniformEntry("colour", NGL_FLOAT4), UniformEntry("scale", NGL_FLOAT)}}},
            {kShadow,
             {{{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "shadow_compare.frag"}},
              {UniformEntry("shadow_map", NGL_TEXTURE)}}},
            {kLevel,
             {{{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "sampled_texture.frag"}},
              {UniformEntry("colour_texture", NGL_TEXTURE_SUBRESOURCE)}}},
            {kTessellated,
             {{{NGL_VERTEX_SHADER, "pass_through.vert"},
               {NGL_TESS_CONTROL_SHADER, "pass_through.tesc"},
               {NGL_TESS_EVALUATION_SHADER, "pass_through.tese"},
               {NGL_FRAGMENT_SHADER, "pass_through.frag"}},
              {}}},
        };
        // Index values fit the 16-bit format named in the call; the graphics tests draw these
        // three indices even when the vertex shader takes no vertex buffer.
        const uint16_t indices[3] = {0, 1, 2};
        ASSERT_TRUE(::GenIndexBuffer(m_indices, NGL_R16_UINT, 3, indices));
        NGL_vertex_descriptor layout;
        layout.m_attribs = {{"in_position", NGL_R32_G32_B32_A32_FLOAT, 0}};
        layout.m_stride = 16;
        // Three corners of four floats, matching the 16-byte stride. The triangle (-1,-1), (3,-1),
        // (-1,3) reaches past the clip square: its long edge x + y = 2 just touches (1,1), so the
        // whole target is covered and its first pixel is always drawn.
        const float corners[12] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
        ASSERT_TRUE(::GenVertexBuffer(m_triangle, layout, 3, corners));
        // Part of the renderer key. Requests that draw m_triangle must carry this sum, and
        // requests without a vertex buffer carry 0.
        m_triangle_layout_sum = int32_t(NGL_layout_sum(layout));
    }

    // Makes a 16 by 8 RGBA8 target without initial data. Its first content is the clear colour,
    // applied when a job with a clearing load action begins on it.
    uint32_t Target(const char* name, std::array<float, 4> clear)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = name;
        descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        descriptor.m_width = 16;
        descriptor.m_height = 8;
        descriptor.m_is_renderable = true;
        // FirstPixel reads the target back, and the subpass test reads one as an input attachment,
        // so both uses are declared at creation for all targets.
        descriptor.m_readable = true;
        descriptor.m_subpass_input = true;
        std::copy(clear.begin(), clear.end(), descriptor.m_clear_value);
        uint32_t id = 0;
        // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(::GenTexture(id, descriptor, nullptr));
        return id;
    }

    // Builds a job that clears its targets on load. The outer list of usages has one entry per
    // subpass, and the inner list one usage per attachment in the order of targets. Two targets
    // and two subpasses therefore need two lists of two.
    uint32_t GraphicsJob(std::vector<uint32_t> targets, std::vector<std::vector<int32_t>> usages)
    {
        NGL_job_descriptor job;
        for (uint32_t target : targets) {
            NGL_attachment attachment;
            attachment.m_texture = int32_t(target);
            attachment.m_load_action = NGL_LOAD_CLEAR;
            job.m_attachments.push_back(attachment);
        }
        // The generated names show up in log messages, where the first subpass reads as "pass pass
        // 0".
        for (size_t i = 0; i < usages.size(); ++i)
            job.m_subpasses.push_back({"pass " + std::to_string(i), usages[i]});
        // The callback is what turns the requested shader code into stages, so it has to be set
        // before the job is generated.
        job.m_load_shader_callback = LoadTestShaders;
        const uint32_t id = ::GenJob(job);
        EXPECT_NE(id, NGL_REFUSED_ID);
        return id;
    }

    // The id must be that of a live job, because the result of Find is dereferenced at once.
    VULKAN::VK_job& JobOf(uint32_t id) { return *Instance().m_jobs.Find(id); }

    // Requests the program for a triangle draw with the buffers' layout.
    static void Request(VULKAN::VK_job& job, uint32_t program, int32_t layout_sum)
    {
        // Sets three fields and leaves the rest of the requested state as it was. The primitive
        // goes back to triangles on each call, so a test that wants another one sets it after
        // Request.
        job.m_requested_state.m_shader_code = int32_t(program);
        job.m_requested_state.m_layout_sum = layout_sum;
        job.m_requested_state.m_primitive = NGL_TRIANGLES;
    }

    // Reads the top level as RGBA8 and keeps the first four bytes. The state tells the backend
    // what use the texture was left in: a colour attachment after a graphics job, unordered access
    // after the compute job. A short read is returned as it is, for ExpectNear to reject by its
    // size.
    std::vector<uint8_t> FirstPixel(uint32_t texture, NGL_resource_state state = NGL_COLOR_ATTACHMENT)
    {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(::GetTextureContent(texture, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, state, &width, &height, &pixels));
        return pixels.size() >= 4 ? std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4) : pixels;
    }

    // Keeps the order of the records, so comparing the result also checks the order in which the
    // reflection listed them.
    static std::vector<std::string> Names(const std::vector<VULKAN::VK_uniform_record>& records)
    {
        std::vector<std::string> names;
        for (const auto& record : records)
            names.push_back(record.m_name);
        return names;
    }

    uint32_t m_indices = 0;
    uint32_t m_triangle = 0;
    int32_t m_triangle_layout_sum = 0;
};

// Within one 8-bit level per channel: products of uniforms are rounded by code the driver
// generates for the host processor, so the last level may differ between processors.
void ExpectNear(const std::vector<uint8_t>& pixel, std::array<int, 4> expected)
{
    // Stops before the loop could index a short pixel. The ASSERT leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(pixel.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(int(pixel[i]), expected[i], 1) << "channel " << i;
}

// Uniforms of group one and group two must end up in separate binding sets, each with its own
// uniform block, offsets and shader stage.
TEST_F(VulkanRendererTest, GroupTwoUniformsLandInTheSecondBindingSet)
{
    const uint32_t target = Target("target", {0, 0, 0, 1});
    const uint32_t id = GraphicsJob({target}, {{NGL_COLOR_ATTACHMENT}});
    VULKAN::VK_job& job = JobOf(id);
    Request(job, kUniformObjects, m_triangle_layout_sum);
    const float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float shift[4] = {0, 0, 0, 0};
    const float tint[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    const float exposure = 0.8f;
    // Pointers in the order of the program's uniform list, which m_value_index refers to; swapping
    // two would feed a value to the wrong uniform.
    const void* values[] = {transform, shift, tint, &exposure};

    OpenCommandBuffer(0);
    ::Begin(id, 0);
    ASSERT_TRUE(RecordDraw(job, {{m_triangle}, m_indices, values}));
    ::End(id);
    SubmitCommandBufferAndWait(0);
    // Tint times exposure in all four channels: 0.5 * 0.8 = 0.4 gives 102, 1.0 * 0.8 gives 204,
    // 0.25 * 0.8 = 0.2 gives 51, and alpha is scaled as well, to 204.
    ExpectNear(FirstPixel(target), {102, 204, 51, 204});

    ASSERT_EQ(job.m_renderers.size(), 1u);
    VULKAN::VK_renderer& renderer = *job.FindRenderer();
    EXPECT_EQ(renderer.m_shader_code, int32_t(kUniformObjects));
    EXPECT_EQ(Names(renderer.m_uniforms[0]), (std::vector<std::string>{"transform", "shift"}));
    EXPECT_EQ(Names(renderer.m_uniforms[1]), (std::vector<std::string>{"tint", "exposure"}));
    EXPECT_TRUE(renderer.m_uniforms[2].empty());
    const VULKAN::VK_uniform_record& shift_record = renderer.m_uniforms[0][1];
    EXPECT_EQ(shift_record.m_type, NGL_FLOAT4);
    EXPECT_EQ(shift_record.m_value_index, 1);
    // For a uniform in a block the place is its byte offset: transform takes 16 floats, 64 bytes,
    // so shift starts at 64. A stage that does not use the uniform has -1.
    EXPECT_EQ(shift_record.m_places[NGL_VERTEX_SHADER], 64);
    EXPECT_EQ(shift_record.m_places[NGL_FRAGMENT_SHADER], -1);
    const VULKAN::VK_uniform_record& exposure_record = renderer.m_uniforms[1][1];
    EXPECT_EQ(exposure_record.m_type, NGL_FLOAT);
    EXPECT_EQ(exposure_record.m_value_index, 3);
    // Follows the 16 bytes of tint, which makes the fragment block 16 + 4 = 20 bytes long.
    EXPECT_EQ(exposure_record.m_places[NGL_FRAGMENT_SHADER], 16);

    const VkDeviceSize alignment = Instance().m_properties.limits.minUniformBufferOffsetAlignment;
    // Rounds up to the device's offset alignment. With an alignment of 64, 80 becomes (80 + 63) /
    // 64 * 64 = 128 and 20 becomes 64. Dynamic offsets must be multiples of this limit, so the
    // expected sizes are computed from the device and not written as constants.
    const auto aligned = [alignment](uint32_t size) { return uint32_t((size + alignment - 1) / alignment * alignment); };
    // Groups one and two each need a set; the third group is empty and adds neither a set per draw
    // nor a layout.
    EXPECT_EQ(renderer.m_sets_per_draw, 2u);
    EXPECT_EQ(renderer.m_set_layouts.size(), 2u);
    EXPECT_TRUE(renderer.m_push_ranges.empty());
    const VULKAN::VK_binding_set& draw_set = renderer.m_binding_sets[0];
    EXPECT_EQ(draw_set.m_stages[NGL_VERTEX_SHADER].m_size, 80u);
    EXPECT_EQ(draw_set.m_stages[NGL_VERTEX_SHADER].m_block_write, 0);
    EXPECT_EQ(draw_set.m_total_size, aligned(80));
    ASSERT_EQ(draw_set.m_descriptor_set.m_bindings.size(), 1u);
    // A dynamic uniform buffer takes its offset when the set is bound, so the offset can change
    // from draw to draw without a new buffer in the descriptor.
    EXPECT_EQ(draw_set.m_descriptor_set.m_bindings[0].descriptorType, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC);
    EXPECT_EQ(draw_set.m_descriptor_set.m_bindings[0].stageFlags, VkShaderStageFlags(VK_SHADER_STAGE_VERTEX_BIT));
    const VULKAN::VK_binding_set& frame_set = renderer.m_binding_sets[1];
    EXPECT_EQ(frame_set.m_stages[NGL_FRAGMENT_SHADER].m_size, 20u);
    EXPECT_EQ(frame_set.m_total_size, aligned(20));
    ASSERT_EQ(frame_set.m_descriptor_set.m_bindings.size(), 1u);
    EXPECT_EQ(frame_set.m_descriptor_set.m_bindings[0].stageFlags, VkShaderStageFlags(VK_SHADER_STAGE_FRAGMENT_BIT));
    EXPECT_TRUE(renderer.m_binding_sets[2].m_descriptor_set.m_bindings.empty());
    EXPECT_FALSE(LoggedContaining("Warning: no uniforms"));

    // The key finds the renderer again; another shader code or primitive does not.
    EXPECT_EQ(job.FindRenderer(), &renderer);
    // The primitive belongs to the key, so a changed one finds nothing until a draw builds a
    // renderer for it.
    job.m_requested_state.m_primitive = NGL_LINES;
    EXPECT_EQ(job.FindRenderer(), nullptr);
    job.m_requested_state.m_primitive = NGL_TRIANGLES;
    job.m_requested_state.m_viewport[0] = 3;  // viewport and scissor are no part of the key
    EXPECT_EQ(job.FindRenderer(), &renderer);

    ::DeleteRenderers(id);
    // The reference renderer points at a deleted object from here on, so the checks ask only the
    // job.
    EXPECT_TRUE(job.m_renderers.empty());
    EXPECT_EQ(job.m_current_renderer, nullptr);
    EXPECT_EQ(job.FindRenderer(), nullptr);
}

// A program whose uniforms all sit in a push-constant block needs no descriptor sets, and its
// values must still reach the shader.
TEST_F(VulkanRendererTest, APushConstantOnlyFragmentStageGetsOneRangeAndNoUniformBuffer)
{
    const uint32_t target = Target("target", {0, 0, 0, 1});
    const uint32_t id = GraphicsJob({target}, {{NGL_COLOR_ATTACHMENT}});
    VULKAN::VK_job& job = JobOf(id);
    // Layout sum 0 goes with the empty vertex buffer list in the draw: the fullscreen vertex
    // shader takes no vertex input.
    Request(job, kPushConstants, 0);
    const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    const float scale = 0.5f;
    const void* values[] = {colour, &scale};
    OpenCommandBuffer(1);
    ::Begin(id, 1);
    ASSERT_TRUE(RecordDraw(job, {{}, m_indices, values}));
    ::End(id);
    SubmitCommandBufferAndWait(1);
    // Colour times scale, alpha included: 1.0 * 0.5 is 127.5 of 255 and 0.5 * 0.5 is 63.75.
    ExpectNear(FirstPixel(target), {128, 64, 0, 128});

    const VULKAN::VK_renderer& renderer = *job.FindRenderer();
    ASSERT_EQ(renderer.m_push_ranges.size(), 1u);
    EXPECT_EQ(renderer.m_push_ranges[0].stageFlags, VkShaderStageFlags(VK_SHADER_STAGE_FRAGMENT_BIT));
    EXPECT_EQ(renderer.m_push_ranges[0].offset, 0u);
    // Four floats of colour and one of scale, 16 + 4 bytes.
    EXPECT_EQ(renderer.m_push_ranges[0].size, 20u);
    EXPECT_EQ(renderer.m_sets_per_draw, 0u);
    for (const VULKAN::VK_binding_set& set : renderer.m_binding_sets) {
        EXPECT_TRUE(set.m_descriptor_set.m_bindings.empty());
        EXPECT_EQ(set.m_stages[NGL_FRAGMENT_SHADER].m_size, 0u);
    }
    // The push size is kept apart from m_size, which counts uniform-buffer bytes and stays 0 here.
    EXPECT_EQ(renderer.m_binding_sets[0].m_stages[NGL_FRAGMENT_SHADER].m_push_size, 20u);
    ASSERT_EQ(renderer.m_uniforms[0].size(), 2u);
    // A bit mask indexed by stage, so a uniform pushed to two stages could carry both bits. The
    // place is again a byte offset, now within the push-constant block.
    EXPECT_EQ(renderer.m_uniforms[0][1].m_push_stages, 1u << NGL_FRAGMENT_SHADER);
    EXPECT_EQ(renderer.m_uniforms[0][1].m_places[NGL_FRAGMENT_SHADER], 16);
}

// The members of a push-constant block are matched by their own names, whatever the block itself
// is called.
TEST_F(VulkanRendererTest, APushConstantBlockOfAnyNameGivesItsMembers)
{
    const uint32_t target = Target("target", {0, 0, 0, 1});
    const uint32_t id = GraphicsJob({target}, {{NGL_COLOR_ATTACHMENT}});
    VULKAN::VK_job& job = JobOf(id);
    Request(job, kNamedPushBlock, 0);
    const float colour[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    const float scale = 0.5f;
    const int32_t mode = 2;
    const void* values[] = {colour, &scale, &mode};
    OpenCommandBuffer(1);
    ::Begin(id, 1);
    ASSERT_TRUE(RecordDraw(job, {{}, m_indices, values}));
    ::End(id);
    SubmitCommandBufferAndWait(1);
    // The expected pixel is the colour at full strength. Colour times scale alone would give 64,
    // 32, 128, so the check tells the two results apart.
    ExpectNear(FirstPixel(target), {128, 64, 255, 255});
    const VULKAN::VK_renderer& renderer = *job.FindRenderer();
    EXPECT_EQ(Names(renderer.m_uniforms[0]), (std::vector<std::string>{"colour", "scale", "mode"}));
    ASSERT_EQ(renderer.m_push_ranges.size(), 1u);
    // Colour 16, scale 4 and the integer mode 4 bytes.
    EXPECT_EQ(renderer.m_push_ranges[0].size, 24u);
    EXPECT_EQ(renderer.m_sets_per_draw, 0u);
}

TEST_F(VulkanRendererTest, BlendingOnTheSecondAttachmentOnlyBlendsThatOne)
{
    const uint32_t first = Target("first", {0, 0, 1, 1});
    const uint32_t second = Target("second", {0, 0, 1, 1});
    const uint32_t id = GraphicsJob({first, second}, {{NGL_COLOR_ATTACHMENT, NGL_COLOR_ATTACHMENT}});
    VULKAN::VK_job& job = JobOf(id);
    Request(job, kTwoTargets, 0);
    // Indexed by attachment: index 1 is the second target, while the first keeps its default of no
    // blending. It is set after Request and before the draw, since the renderer is built from the
    // requested state.
    job.m_requested_state.m_blend[1] = NGL_BLEND_SRC_ALPHA;
    const float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float scale = 0.5f;
    const void* values[] = {colour, &scale};
    OpenCommandBuffer(1);
    ::Begin(id, 1);
    ASSERT_TRUE(RecordDraw(job, {{}, m_indices, values}));
    ::End(id);
    SubmitCommandBufferAndWait(1);
    // Without blending the source (0.5, 0, 0, 0.5) replaces the blue clear colour completely.
    ExpectNear(FirstPixel(first), {128, 0, 0, 128});
    // Source (0.5, 0, 0, 0.5) over (0, 0, 1, 1) by its alpha.
    ExpectNear(FirstPixel(second), {64, 0, 128, 191});
}

// Descriptor sets come in blocks of 128 draws, kept separately for each command buffer. A full
// block leads to another one, and recording the same command buffer again starts over at the
// first.
TEST_F(VulkanRendererTest, The129thDrawOpensASecondDescriptorPoolAndTheNextRecordingReusesTheFirst)
{
    const uint32_t target = Target("target", {0, 0, 0, 1});
    const uint32_t id = GraphicsJob({target}, {{NGL_COLOR_ATTACHMENT}});
    VULKAN::VK_job& job = JobOf(id);
    Request(job, kUniformObjects, m_triangle_layout_sum);
    const float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float shift[4] = {}, tint[4] = {1, 1, 1, 1};
    const float exposure = 1.0f;
    const void* values[] = {transform, shift, tint, &exposure};

    OpenCommandBuffer(2);
    ::Begin(id, 2);
    for (int draw = 0; draw < 128; ++draw)
        ASSERT_TRUE(RecordDraw(job, {{m_triangle}, m_indices, values}));
    // The renderer exists only once the first draw has built it, so it is looked up after the
    // loop.
    VULKAN::VK_renderer& renderer = *job.FindRenderer();
    EXPECT_EQ(renderer.m_descriptor_blocks[2].size(), 1u);
    ASSERT_TRUE(RecordDraw(job, {{m_triangle}, m_indices, values}));
    EXPECT_EQ(renderer.m_descriptor_blocks[2].size(), 2u);
    // The counter counts draws, not sets: 129 draws use 258 sets, two per draw.
    EXPECT_EQ(renderer.m_descriptor_counters[2], 129u);
    EXPECT_EQ(renderer.m_descriptor_blocks[2][0].m_sets.size(), 128u * 2);
    for (uint32_t other = 0; other < VULKAN::kCommandBufferCount; ++other)
        EXPECT_EQ(renderer.m_descriptor_blocks[other].empty(), other != 2) << other;
    ::End(id);
    // The wait matters before the same command buffer is opened again, because descriptor sets
    // still in use by the device must not be rewritten.
    SubmitCommandBufferAndWait(2);

    OpenCommandBuffer(2);
    ::Begin(id, 2);
    EXPECT_EQ(renderer.m_descriptor_counters[2], 0u);
    // Returns a pointer to the first of a draw's consecutive sets. With two sets per draw, the
    // first call gives index 0 and the second index 2.
    EXPECT_EQ(renderer.NextDescriptorSets(2), &renderer.m_descriptor_blocks[2][0].m_sets[0]);
    EXPECT_EQ(renderer.NextDescriptorSets(2), &renderer.m_descriptor_blocks[2][0].m_sets[2]);
    // Starting over resets the counter but keeps both blocks, so a later long recording does not
    // need to allocate the second again.
    EXPECT_EQ(renderer.m_descriptor_blocks[2].size(), 2u);
    ::End(id);
    SubmitCommandBufferAndWait(2);
}

TEST_F(VulkanRendererTest, SampledTexturesAndSubpassInputsReachTheFragmentStage)
{
    // A subpass input: subpass 1 draws half of what subpass 0 cleared its first attachment to.
    const uint32_t first = Target("first", {0.8f, 0.4f, 0.2f, 1.0f});
    const uint32_t second = Target("second", {0, 0, 0, 0});
    // The same attachment changes its use between subpasses: first is a colour attachment in
    // subpass 0 and a read-only input in subpass 1, where second is drawn.
    const uint32_t id = GraphicsJob({first, second}, {{NGL_COLOR_ATTACHMENT, NGL_COLOR_ATTACHMENT_WRITE_ONLY},
                                                           {NGL_READ_ONLY_INPUT_ATTACHMENT, NGL_COLOR_ATTACHMENT}});
    VULKAN::VK_job& job = JobOf(id);

    // A sampled texture of one colour, drawn into a third target.
    NGL_texture_descriptor sampled;
    sampled.m_name = "sampled";
    sampled.m_format = NGL_R8_G8_B8_A8_UNORM;
    sampled.m_width = sampled.m_height = 2;
    // Four equal texels of four bytes, so the sampled colour depends on neither the coordinates
    // nor the filter.
    std::vector<std::vector<uint8_t>> texels = {std::vector<uint8_t>{10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255}};
    uint32_t texture = 0;
    ASSERT_TRUE(::GenTexture(texture, sampled, &texels));
    const uint32_t third = Target("third", {0, 0, 0, 1});
    const uint32_t sampling = GraphicsJob({third}, {{NGL_COLOR_ATTACHMENT}});

    OpenCommandBuffer(3);
    ::Begin(id, 3);
    ::NextSubpass(id);
    Request(job, kSubpassInput, 0);
    // A texture uniform is passed as a pointer to its id, so the variable must live until
    // RecordDraw has read it.
    const void* input_values[] = {&first};
    ASSERT_TRUE(RecordDraw(job, {{}, m_indices, input_values}));
    ::End(id);
    ::Begin(sampling, 3);
    Request(JobOf(sampling), kSampled, 0);
    const void* sampled_values[] = {&texture};
    ASSERT_TRUE(RecordDraw(JobOf(sampling), {{}, m_indices, sampled_values}));
    ::End(sampling);
    SubmitCommandBufferAndWait(3);
    // Half of the clear colour (0.8, 0.4, 0.2, 1.0) is (0.4, 0.2, 0.1, 0.5): 102, 51, 25.5 and
    // 127.5 before rounding.
    ExpectNear(FirstPixel(second), {102, 51, 26, 128});
    ExpectNear(FirstPixel(third), {10, 20, 30, 255});

    const VULKAN::VK_renderer& input_renderer = *job.FindRenderer();
    // The subpass is part of the key, as a Vulkan pipeline is built for a particular subpass of a
    // render pass.
    EXPECT_EQ(input_renderer.m_key.m_subpass, 1);
    ASSERT_EQ(input_renderer.m_uniforms[0].size(), 1u);
    EXPECT_EQ(input_renderer.m_uniforms[0][0].m_texture_binding, VULKAN::VK_BIND_INPUT_ATTACHMENT);
    const VULKAN::VK_descriptor_set& input_set = input_renderer.m_binding_sets[0].m_descriptor_set;
    ASSERT_EQ(input_set.m_bindings.size(), 1u);
    // The binding number is not the position in the list: the only binding, at index 0, has number
    // 2.
    EXPECT_EQ(input_set.m_bindings[0].binding, 2u);
    EXPECT_EQ(input_set.m_bindings[0].descriptorType, VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT);
    EXPECT_EQ(input_set.m_infos[0].m_image.imageLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

    const VULKAN::VK_descriptor_set& sampled_set = JobOf(sampling).FindRenderer()->m_binding_sets[0].m_descriptor_set;
    EXPECT_EQ(sampled_set.m_bindings.at(0).descriptorType, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
    // The descriptor carries the sampler that belongs to the texture itself.
    EXPECT_EQ(sampled_set.m_infos.at(0).m_image.sampler, Instance().m_textures.Find(texture)->m_sampler);
}

TEST_F(VulkanRendererTest, ComparisonSamplersAndSingleLevelsAreSampled)
{
    // A depth target cleared to the far plane, and a colour target whose two levels are cleared
    // to red and green.
    NGL_texture_descriptor depth;
    depth.m_name = "shadow map";
    depth.m_format = NGL_D24_UNORM;
    depth.m_width = depth.m_height = 8;
    depth.m_is_renderable = true;
    // For a depth format the first component is the clear depth, and 1.0 is the far plane.
    depth.m_clear_value[0] = 1.0f;
    uint32_t shadow_map = 0;
    ASSERT_TRUE(::GenTexture(shadow_map, depth, nullptr));
    NGL_texture_descriptor levels;
    levels.m_name = "levels";
    levels.m_format = NGL_R8_G8_B8_A8_UNORM;
    levels.m_width = levels.m_height = 8;
    levels.m_num_levels = 2;
    levels.m_is_renderable = true;
    levels.m_clear_value[0] = 1.0f;
    uint32_t texture = 0;
    ASSERT_TRUE(::GenTexture(texture, levels, nullptr));
    const uint32_t clear_depth = GraphicsJob({shadow_map}, {{NGL_DEPTH_ATTACHMENT}});
    const uint32_t clear_level0 = GraphicsJob({texture}, {{NGL_COLOR_ATTACHMENT}});
    VULKAN::VK_texture& level_texture = *Instance().m_textures.Find(texture);
    // Turns the stored clear colour from red to green between the creation of the level 0 job and
    // the level 1 job.
    std::swap(level_texture.m_descriptor.m_clear_value[0], level_texture.m_descriptor.m_clear_value[1]);
    // Written out because GraphicsJob has no way to choose a level of the attachment.
    NGL_job_descriptor level1;
    level1.m_attachments.resize(1);
    level1.m_attachments[0].m_texture = int32_t(texture);
    level1.m_attachments[0].m_level = 1;
    level1.m_attachments[0].m_load_action = NGL_LOAD_CLEAR;
    level1.m_subpasses = {{"level 1", {NGL_COLOR_ATTACHMENT}}};
    level1.m_load_shader_callback = LoadTestShaders;
    const uint32_t clear_level1 = ::GenJob(level1);
    ASSERT_NE(clear_level1, NGL_REFUSED_ID);

    const uint32_t compared = Target("compared", {0, 0, 0, 1});
    const uint32_t leveled = Target("leveled", {0, 0, 0, 1});
    const uint32_t compare_job = GraphicsJob({compared}, {{NGL_COLOR_ATTACHMENT}});
    const uint32_t level_job = GraphicsJob({leveled}, {{NGL_COLOR_ATTACHMENT}});

    OpenCommandBuffer(6);
    // Begin and End without a draw are enough here: the clear is the load action of the render
    // pass.
    for (uint32_t id : {clear_depth, clear_level0, clear_level1}) {
        ::Begin(id, 6);
        ::End(id);
    }
    const VkCommandBuffer command_buffer = Instance().m_command_buffers[6].m_command_buffer;
    VULKAN::VK_texture& depth_texture = *Instance().m_textures.Find(shadow_map);
    // The clearing jobs leave the images in attachment layouts, and sampling needs the shader-read
    // layout. Barriers like these go between render passes, hence after the last End and before
    // the next Begin. The colour image is moved with both of its levels.
    Instance().TransitionImageLayout(command_buffer, depth_texture.m_image, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, depth_texture.m_aspect, 0, 1, 0, 1);
    Instance().TransitionImageLayout(command_buffer, level_texture.m_image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, level_texture.m_aspect, 0, 2, 0, 1);
    // The transitions were handed only the image handles, so the layouts tracked in the texture
    // objects are brought into line by hand before the draws bind them.
    depth_texture.m_layout = level_texture.m_layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    ::Begin(compare_job, 6);
    Request(JobOf(compare_job), kShadow, 0);
    const void* compare_values[] = {&shadow_map};
    ASSERT_TRUE(RecordDraw(JobOf(compare_job), {{}, m_indices, compare_values}));
    ::End(compare_job);
    ::Begin(level_job, 6);
    Request(JobOf(level_job), kLevel, 0);
    // The texture id comes first and the level second, so this selects level 1. The descriptor is
    // checked below to hold that level's own view.
    const uint32_t subresource[4] = {texture, 1, 0, 0};
    const void* level_values[] = {subresource};
    ASSERT_TRUE(RecordDraw(JobOf(level_job), {{}, m_indices, level_values}));
    ::End(level_job);
    SubmitCommandBufferAndWait(6);
    ExpectNear(FirstPixel(compared), {255, 255, 255, 255});  // 0.5 is less than the far plane
    ExpectNear(FirstPixel(leveled), {0, 255, 0, 255});

    const VULKAN::VK_renderer& compare_renderer = *JobOf(compare_job).FindRenderer();
    // The reflection must tell a comparison sampler from a plain one, since the descriptor then
    // takes the texture's m_compare_sampler.
    EXPECT_EQ(compare_renderer.m_uniforms[0].at(0).m_texture_binding, VULKAN::VK_BIND_COMPARISON);
    const VkDescriptorImageInfo& compare_image = compare_renderer.m_binding_sets[0].m_descriptor_set.m_infos.at(0).m_image;
    EXPECT_EQ(compare_image.sampler, depth_texture.m_compare_sampler);
    EXPECT_EQ(compare_image.imageLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    const VULKAN::VK_renderer& level_renderer = *JobOf(level_job).FindRenderer();
    EXPECT_EQ(level_renderer.m_uniforms[0].at(0).m_type, NGL_TEXTURE_SUBRESOURCE);
    EXPECT_EQ(level_renderer.m_binding_sets[0].m_descriptor_set.m_infos.at(0).m_image.imageView,
              level_texture.m_level_views.at(1));
}

// A compute job writes a storage image and a counter from a buffer bound at an offset, and the
// bound ranges are then checked directly.
TEST_F(VulkanRendererTest, AComputeRendererBindsAStorageImageAndBufferRanges)
{
    NGL_texture_descriptor image;
    image.m_name = "storage image";
    image.m_format = NGL_R8_G8_B8_A8_UNORM;
    image.m_width = image.m_height = 8;
    image.m_unordered_access = true;
    image.m_readable = true;
    uint32_t texture = 0;
    ASSERT_TRUE(::GenTexture(texture, image, nullptr));

    // The values start one storage-buffer alignment into their buffer.
    const auto skip = uint32_t(std::max<VkDeviceSize>(16, Instance().m_properties.limits.minStorageBufferOffsetAlignment));
    NGL_vertex_descriptor storage;
    storage.m_attribs = {{"value", NGL_R32_G32_B32_A32_FLOAT, 0}};
    storage.m_stride = 16;
    storage.m_unordered_access = true;
    std::vector<float> values((skip + 8 * 16) / 4, 0.0f);
    // The floats before skip stay zero, so a binding that ignored the offset would read zeros
    // first and not the expected colour.
    for (size_t i = skip / 4; i < values.size(); i += 4) {
        values[i] = 0.25f;
        values[i + 1] = 0.5f;
        values[i + 2] = 0.75f;
        values[i + 3] = 1.0f;
    }
    uint32_t input = 0;
    ASSERT_TRUE(::GenVertexBuffer(input, storage, uint32_t(values.size() / 4), values.data()));
    const uint32_t zeros[4] = {};
    uint32_t counts = 0;
    ASSERT_TRUE(::GenVertexBuffer(counts, storage, 1, zeros));

    NGL_job_descriptor descriptor;
    descriptor.m_kind = 1;
    descriptor.m_subpasses = {{"compute", {}}};
    descriptor.m_load_shader_callback = LoadTestShaders;
    const uint32_t id = ::GenJob(descriptor);
    VULKAN::VK_job& job = JobOf(id);
    job.m_requested_state.m_shader_code = kStorage;

    // Buffer id, byte offset and byte size. A size of 0xFFFFFFFF stands for the rest of the
    // buffer, in the example 192 - 64 = 128 bytes.
    const uint32_t range[3] = {input, skip, 0xFFFFFFFFu};
    const void* uniform_values[] = {&texture, range, &counts};
    OpenCommandBuffer(4);
    ::Begin(id, 4);
    ASSERT_TRUE(RecordDraw(job, {{}, 0, uniform_values}));
    ::End(id);
    SubmitCommandBufferAndWait(4);

    std::vector<uint8_t> count_bytes;
    ASSERT_TRUE(::GetVertexBufferContent(counts, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, &count_bytes));
    uint32_t count = 0;
    // Copied out because a byte vector should not be read through a uint32_t pointer.
    std::memcpy(&count, count_bytes.data(), sizeof count);
    // Equal to the number of texels in the 8 by 8 image.
    EXPECT_EQ(count, 64u);
    // 0.25, 0.5 and 0.75 of 255 are 63.75, 127.5 and 191.25.
    ExpectNear(FirstPixel(texture, NGL_COMPUTE_SHADER_UNORDERED_ACCESS), {64, 128, 191, 255});

    VULKAN::VK_renderer& renderer = *job.FindRenderer();
    // Looked up by name so that the checks do not depend on the order in which the reflection
    // lists the resources.
    std::map<std::string, const VULKAN::VK_uniform_record*> records;
    for (const auto& record : renderer.m_uniforms[0])
        records[record.m_name] = &record;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records["target_image"]->m_texture_binding, VULKAN::VK_BIND_STORAGE_IMAGE);
    EXPECT_EQ(records["input_values"]->m_type, NGL_BUFFER_SUBRESOURCE);
    EXPECT_EQ(records["output_counts"]->m_type, NGL_BUFFER);
    VULKAN::VK_binding_set& set = renderer.m_binding_sets[0];
    const auto& infos = set.m_descriptor_set.m_infos;
    // For images and buffers the place is an index into m_infos and not a byte offset. The
    // reference stays bound to that entry, so the last check sees whatever BindUniform did to it.
    const VkDescriptorBufferInfo& bound = infos.at(size_t(records["input_values"]->m_places[NGL_COMPUTE_SHADER])).m_buffer;
    // The rest of the buffer from the offset, not its whole size.
    EXPECT_EQ(bound.offset, VkDeviceSize(skip));
    EXPECT_EQ(bound.range, VkDeviceSize(values.size() * 4 - skip));
    EXPECT_EQ(infos.at(size_t(records["target_image"]->m_places[NGL_COMPUTE_SHADER])).m_image.imageLayout,
              VK_IMAGE_LAYOUT_GENERAL);
    EXPECT_EQ(infos.at(size_t(records["output_counts"]->m_places[NGL_COMPUTE_SHADER])).m_buffer.range, VkDeviceSize(16));

    // A range past the buffer's end is refused and leaves what was bound.
    const uint32_t too_long[3] = {input, skip, uint32_t(values.size() * 4)};
    VULKAN::BindUniform(set, job, *records["input_values"], too_long);
    EXPECT_TRUE(LoggedContaining("!!!error: uniform input_values of compute: range"));
    EXPECT_EQ(bound.range, VkDeviceSize(values.size() * 4 - skip));
}

// Renderer creation is called directly, without a command buffer, to see that a failed build
// returns null, logs its reason and leaves the job's renderer list unchanged.
TEST_F(VulkanRendererTest, AnInputWithoutAVertexBufferBuildsNoRenderer)
{
    const uint32_t target = Target("target", {0, 0, 0, 1});
    const uint32_t id = GraphicsJob({target}, {{NGL_COLOR_ATTACHMENT}});
    VULKAN::VK_job& job = JobOf(id);
    Request(job, kPassThrough, 0);
    EXPECT_EQ(job.CreateRenderer(0, nullptr), nullptr);
    EXPECT_TRUE(Logged("!!!error: vertex input in_position of pass 0 is in none of the draw's vertex buffers; the draw is skipped."));
    EXPECT_TRUE(job.m_renderers.empty());

    // With the buffer the same key builds, once; a shader code the callback does not know builds nothing.
    Request(job, kPassThrough, m_triangle_layout_sum);
    EXPECT_NE(job.CreateRenderer(1, &m_triangle), nullptr);
    // A program without uniforms is valid: the message is a warning and the renderer is built all
    // the same.
    EXPECT_TRUE(Logged("Warning: no uniforms in renderer of pass pass 0\n"));
    EXPECT_EQ(job.m_renderers.size(), 1u);
    // 99 is not a key of the table filled in SetUp, so the callback has no stages to give.
    Request(job, 99, 0);
    EXPECT_EQ(job.CreateRenderer(), nullptr);
    EXPECT_TRUE(Logged("!!!error: shader code 99 of pass 0 gave no shader stage."));
    EXPECT_EQ(job.m_renderers.size(), 1u);
}

TEST_F(VulkanRendererTest, APatchListDrawsThroughTheTessellationStages)
{
    // Tessellation is an optional Vulkan device feature, so the test stops here if the device was
    // opened without it.
    ASSERT_TRUE(Instance().m_features.tessellationShader);
    const uint32_t target = Target("target", {0, 0, 0, 1});
    const uint32_t id = GraphicsJob({target}, {{NGL_COLOR_ATTACHMENT}});
    VULKAN::VK_job& job = JobOf(id);
    Request(job, kTessellated, m_triangle_layout_sum);
    // Has to follow Request, which sets triangles. Vulkan requires a patch-list topology when a
    // pipeline has tessellation stages, and here a patch has three control points, one per index.
    job.m_requested_state.m_primitive = NGL_PATCH3;
    OpenCommandBuffer(5);
    ::Begin(id, 5);
    // No uniform values are passed, as the program declares none.
    ASSERT_TRUE(RecordDraw(job, {{m_triangle}, m_indices, nullptr}));
    ::End(id);
    SubmitCommandBufferAndWait(5);
    // White on a target cleared to black, so the patch must have come through all four stages.
    ExpectNear(FirstPixel(target), {255, 255, 255, 255});
}

}  // namespace
