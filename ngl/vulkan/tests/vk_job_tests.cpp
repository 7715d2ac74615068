// Jobs on lavapipe: swap-chain and general render passes, Begin with image acquisition, NextSubpass,
// End, and the jobs GenJob refuses.
#include <array>
#include <cstring>

#include "state_request_edges.h"
#include "unknown_job_ids.h"
#include "vk_fixture.h"
#include "vk_frame.h"

namespace {

// Adds short builders for textures, attachments and jobs, so that a test spells out what matters
// to it, and lookups to check the outcome.
class VulkanJobTest : public VulkanBackendTest
{
protected:
    // Makes a 16 x 8 texture that a job can render into and returns its id. The clear colour
    // belongs to the texture's descriptor, not to the job or the attachment. A failed creation is
    // recorded as a test failure but does not stop the test.
    uint32_t Target(const char* name, std::array<float, 4> clear, NGL_texture_type type = NGL_TEXTURE_2D, uint32_t layers = 1,
                    NGL_format format = NGL_R8_G8_B8_A8_UNORM)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = name;
        descriptor.m_type = type;
        descriptor.m_format = format;
        descriptor.m_width = 16;
        // Cube faces have to be square, so a cube gets 16 x 16.
        descriptor.m_height = type == NGL_TEXTURE_CUBE ? 16 : 8;
        descriptor.m_num_array = layers;
        descriptor.m_is_renderable = true;
        // The depth format is left out, so depth targets cannot be read back and the tests check
        // them through their state instead.
        descriptor.m_readable = format != NGL_D24_UNORM;
        // Lets the subpass test read its depth target in a later subpass of the same pass.
        descriptor.m_subpass_input = true;
        std::copy(clear.begin(), clear.end(), descriptor.m_clear_value);
        uint32_t id = 0;
        EXPECT_TRUE(::GenTexture(id, descriptor, nullptr));
        return id;
    }

    // usages[i][j] says how subpass i uses attachment j, so each inner list runs parallel to the
    // attachments. An empty outer list means no subpass at all, which GenJob refuses; {{}} means
    // one subpass without attachments, as the compute job has.
    static NGL_job_descriptor Job(const std::vector<NGL_attachment>& attachments, const std::vector<std::vector<int32_t>>& usages)
    {
        NGL_job_descriptor job;
        job.m_attachments = attachments;
        for (size_t i = 0; i < usages.size(); ++i)
            job.m_subpasses.push_back({"pass " + std::to_string(i), usages[i]});
        // Supplies no shader source. The jobs here clear and load their attachments without
        // drawing, so no pipeline is needed.
        job.m_load_shader_callback = [](const NGL_job_descriptor&, uint32_t, uint32_t, NGL_shader_source*,
                                        std::vector<NGL_shader_uniform>&) {};
        return job;
    }

    // By default clears level 0, layer 0, face 0; the level is changed with Level.
    static NGL_attachment Attachment(int32_t texture, int32_t load = NGL_LOAD_CLEAR, int32_t layer = 0, int32_t face = 0)
    {
        NGL_attachment attachment;
        attachment.m_texture = texture;
        attachment.m_load_action = load;
        attachment.m_layer = layer;
        attachment.m_face = face;
        return attachment;
    }

    // Works on its own copy, so it can be wrapped around a call to Attachment inside an
    // initialiser.
    static NGL_attachment Level(NGL_attachment attachment, int32_t level)
    {
        attachment.m_level = level;
        return attachment;
    }

    // Dereferences the lookup unchecked, so it is for ids that GenJob has returned as accepted.
    VULKAN::VK_job& JobOf(uint32_t id) { return *Instance().m_jobs.Find(id); }

    // The first pixel of the subresource, RGBA.
    std::vector<uint8_t> FirstPixel(uint32_t texture, uint32_t layer = 0, uint32_t face = 0)
    {
        // Reads the whole of level 0 of one layer and face and keeps the first four bytes. One
        // pixel is enough where a pass clears its entire render area.
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(::GetTextureContent(texture, 0, layer, face, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width,
                                        &height, &pixels));
        // After a failed or short read the bytes are returned as they are, so the caller's
        // comparison fails instead of reading past the end.
        return pixels.size() >= 4 ? std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4) : pixels;
    }
};

TEST_F(VulkanJobTest, ASwapChainJobHasAFramebufferPerImageAndClearsTheScreen)
{
    // The job is made while the screen's red is 1 and run after the colour has become blue. Had
    // GenJob stored the colour, the frames below would read back with red in them.
    Instance().m_textures.Find(0)->m_descriptor.m_clear_value[0] = 1.0f;
    const uint32_t id = ::GenJob(Job({Attachment(0)}, {{NGL_COLOR_ATTACHMENT}}));
    // The first job gets id 0, so 0 is a valid job id. A refusal is told by NGL_REFUSED_ID, not by
    // zero.
    ASSERT_EQ(id, 0u);
    VULKAN::VK_job& job = JobOf(id);
    EXPECT_TRUE(job.m_swapchain);
    // Which image a frame gets is known at Begin and not before, so a framebuffer is prepared for
    // each of them.
    ASSERT_EQ(job.m_framebuffers.size(), size_t(Instance().m_swapchain_length));
    for (VkFramebuffer framebuffer : job.m_framebuffers)
        EXPECT_NE(framebuffer, VK_NULL_HANDLE);
    // A reference into the job, so the framebuffer that Begin selects is visible through it in the
    // loop below.
    const VULKAN::VK_pass& pass = job.m_passes.at(0);
    EXPECT_EQ(pass.m_render_area.extent.width, uint32_t(kWindowWidth));
    EXPECT_EQ(pass.m_render_area.extent.height, uint32_t(kWindowHeight));
    ASSERT_EQ(pass.m_subpasses.size(), 1u);
    EXPECT_EQ(pass.m_subpasses[0].m_color_attachments, std::vector<uint32_t>{0});
    EXPECT_EQ(pass.m_clear_values.size(), 1u);

    // The clear colour is the one the screen has when the job begins.
    float* colour = Instance().m_textures.Find(0)->m_descriptor.m_clear_value;
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::copy(blue, blue + 4, colour);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        OpenCommandBuffer(0);
        ::Begin(id, 0);
        // Begin acquires the image, marks the command buffer so that its submission waits for it,
        // and records the move to attachment layout. All three have to happen before the render
        // pass writes to the image.
        EXPECT_TRUE(Instance().m_image_acquired);
        EXPECT_TRUE(Instance().m_command_buffers[0].m_wait_for_image);
        EXPECT_TRUE(Instance().m_command_buffers[0].m_swapchain_transitioned);
        // Two different indices: m_current_backbuffer counts the frames' own records, while
        // m_image_index is what the swap chain answered. They need not agree, and framebuffers go
        // by the image index.
        const uint32_t image = Instance().m_backbuffers[Instance().m_current_backbuffer].m_image_index;
        EXPECT_EQ(pass.m_framebuffer, job.m_framebuffers.at(image));
        ::End(id);
        SubmitCommandBufferAndWait(0);
        // The swap chain stores blue first, but the request is for RGBA, so the read has to swap
        // the channels. Without the swap this would be {255, 0, 0, 255}.
        EXPECT_EQ(FirstPixel(0), (std::vector<uint8_t>{0, 0, 255, 255}));
        // Comes after the read, because a presented image belongs to the presentation engine until
        // it is acquired again.
        PresentFrame();
    }
}

// Two jobs draw to the screen in one frame, first from two command buffers and then from one. The
// second job must continue on the image the first one acquired.
TEST_F(VulkanJobTest, SwapChainJobsAcquireOneImageAFrame)
{
    const uint32_t clear = ::GenJob(Job({Attachment(0)}, {{NGL_COLOR_ATTACHMENT}}));
    const uint32_t load = ::GenJob(Job({Attachment(0, NGL_LOAD_KEEP)}, {{NGL_COLOR_ATTACHMENT}}));
    // A pass that loads its attachment has nothing to clear, so it hands no clear value to the
    // render pass.
    EXPECT_TRUE(JobOf(load).m_passes[0].m_clear_values.empty());

    // Two command buffers: only the first waits for the image; each moves it to attachment layout.
    OpenCommandBuffer(0);
    OpenCommandBuffer(1);
    ::Begin(clear, 0);
    const uint32_t image = Instance().m_backbuffers[Instance().m_current_backbuffer].m_image_index;
    ::End(clear);
    ::Begin(load, 1);
    ::End(load);
    // Unchanged after the second Begin: acquiring again would take another image and lose what the
    // first job drew.
    EXPECT_EQ(Instance().m_backbuffers[Instance().m_current_backbuffer].m_image_index, image);
    EXPECT_TRUE(Instance().m_command_buffers[0].m_wait_for_image);
    // The acquire semaphore is consumed by a single wait. A second submission waiting on it would
    // have nothing to signal it.
    EXPECT_FALSE(Instance().m_command_buffers[1].m_wait_for_image);
    EXPECT_TRUE(Instance().m_command_buffers[1].m_swapchain_transitioned);
    // The order matters: buffer 0 waits for the image and clears it, and buffer 1 loads what it
    // left.
    SubmitCommandBufferAndWait(0);
    SubmitCommandBufferAndWait(1);
    PresentFrame();

    // One command buffer keeps its flag over both jobs.
    OpenCommandBuffer(2);
    ::Begin(clear, 2);
    ::End(clear);
    ::Begin(load, 2);
    ::End(load);
    // The second Begin finds the image already acquired and must not reset the flag, or the
    // submission would start without waiting.
    EXPECT_TRUE(Instance().m_command_buffers[2].m_wait_for_image);
    SubmitCommandBufferAndWait(2);
    PresentFrame();
}

// The window resized between frames: the swap chain is made again at its size, noticed from the
// swap chain's answer by the next frame but one or, reported by the host, by the next frame; the
// screen's jobs render into all of it. A rectangle of the screen's whole size (the harness's blit
// gives that every frame) covers the whole new swap chain, any other is kept.
TEST_F(VulkanJobTest, TheSwapChainFollowsTheWindowBetweenFrames)
{
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::copy(green, green + 4, Instance().m_textures.Find(0)->m_descriptor.m_clear_value);
    const uint32_t clear = ::GenJob(Job({Attachment(0)}, {{NGL_COLOR_ATTACHMENT}}));
    const uint32_t blit = ::GenJob(Job({Attachment(0, NGL_LOAD_KEEP)}, {{NGL_COLOR_ATTACHMENT}}));
    // Keeps the size at creation throughout the test. After a resize the caller still passes 160 x
    // 96, which has to be taken as the whole screen and not as a part of the new one.
    const int32_t screen[4] = {0, 0, kWindowWidth, kWindowHeight};
    const int32_t inset[4] = {8, 8, 32, 16};
    uint32_t width = 0, height = 0;
    // Records and reads one frame. The rectangles are set anew each time, width and height are
    // written for the checks outside, and the pixels are fetched before the image is presented.
    const auto frame = [&] {
        ::ViewportScissor(blit, screen, inset);
        OpenCommandBuffer(0);
        for (uint32_t job : {clear, blit}) {
            ::Begin(job, 0);
            ::End(job);
        }
        SubmitCommandBufferAndWait(0);
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(::GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
        PresentFrame();
        return pixels;
    };
    frame();
    ASSERT_EQ(width, uint32_t(kWindowWidth));

    // Grows and shrinks the window, then returns it to the size at creation. The unreported cases
    // rely on the swap chain's own answer, the reported one on the notice from the host.
    const struct {
        const char* name;
        int width, height;
        bool reported;  // by the host, as the harness forwards a resize event
    } cases[] = {{"larger", 240, 136, false}, {"smaller", 96, 64, true}, {"as at creation", kWindowWidth, kWindowHeight, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_window->resize(c.width, c.height);
        if (c.reported)
            ::CustomAction(0, 235173);
        std::vector<uint8_t> pixels = frame();
        // Without a report the first frame may still have the old size, because the change shows
        // in the swap chain's answer to that frame. The second must be right. The reported case
        // gets no second try.
        if (!c.reported && width != uint32_t(c.width))
            pixels = frame();
        ASSERT_EQ(width, uint32_t(c.width));
        ASSERT_EQ(height, uint32_t(c.height));
        EXPECT_EQ(Instance().m_swapchain_extent.width, uint32_t(c.width));
        // Four bytes per pixel: 240 x 136 gives 130560 bytes.
        ASSERT_EQ(pixels.size(), size_t(c.width) * size_t(c.height) * 4);
        // Counts every pixel, unlike FirstPixel: a render area left at the old size would leave a
        // border uncleared, which the first pixel cannot show. For 240 x 136 all 32640 have to be
        // green.
        size_t green_pixels = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            green_pixels += pixels[i] == 0 && pixels[i + 1] == 255 && pixels[i + 2] == 0 ? 1 : 0;
        EXPECT_EQ(green_pixels, pixels.size() / 4) << "cleared all over";
        // Both jobs were made before the resize, so their passes have to be brought to the new
        // size along with the swap chain.
        for (uint32_t job : {clear, blit})
            EXPECT_EQ(JobOf(job).m_passes[0].m_render_area.extent.width, uint32_t(c.width));
        // In the larger case the viewport asked for as 160 x 96 has become 240 x 136, while the
        // scissor 8, 8, 32, 16, which was not the whole screen, is unchanged.
        const NGL_pipeline_state& requested = JobOf(blit).m_requested_state;
        EXPECT_EQ(std::vector<int32_t>(requested.m_viewport, requested.m_viewport + 4),
                  (std::vector<int32_t>{0, 0, c.width, c.height}));
        EXPECT_EQ(std::vector<int32_t>(requested.m_scissor, requested.m_scissor + 4),
                  std::vector<int32_t>(inset, inset + 4));
    }

    // A report without a change keeps the swap chain.
    const VkSwapchainKHR kept = Instance().m_swapchain;
    ::CustomAction(0, 235173);
    frame();
    // The same handle means that no new swap chain was made: the report is a prompt to compare
    // sizes, not an order to rebuild.
    EXPECT_EQ(Instance().m_swapchain, kept);
    EXPECT_TRUE(Logged("The window is 240 x 136: the swap chain follows it\n"));
}

// A job on a texture has one fixed framebuffer in its pass and touches neither the swap chain nor
// its semaphores.
TEST_F(VulkanJobTest, AGeneralJobRendersIntoItsAttachment)
{
    const uint32_t target = Target("target", {0.0f, 1.0f, 0.0f, 1.0f});
    const uint32_t id = ::GenJob(Job({Attachment(int32_t(target))}, {{NGL_COLOR_ATTACHMENT}}));
    ASSERT_NE(id, NGL_REFUSED_ID);
    VULKAN::VK_job& job = JobOf(id);
    EXPECT_FALSE(job.m_swapchain);
    // The per-image entries stay null, because the target does not change from frame to frame.
    for (VkFramebuffer framebuffer : job.m_framebuffers)
        EXPECT_EQ(framebuffer, VK_NULL_HANDLE);
    EXPECT_NE(job.m_passes[0].m_framebuffer, VK_NULL_HANDLE);
    EXPECT_EQ(job.m_passes[0].m_render_area.extent.width, 16u);
    // Draws cover the render area until the caller sets a viewport.
    EXPECT_EQ(job.m_requested_state.m_viewport[2], 16);
    EXPECT_EQ(job.m_requested_state.m_scissor[3], 8);

    OpenCommandBuffer(3);
    ::Begin(id, 3);
    // An acquired image would have to be presented, and this test presents no frame.
    EXPECT_FALSE(Instance().m_image_acquired);
    EXPECT_EQ(job.m_command_buffer, Instance().m_command_buffers[3].m_command_buffer);
    // No shader counts as applied after Begin, since a newly begun command buffer has no pipeline
    // bound. What an earlier recording applied must not carry over.
    EXPECT_EQ(job.m_applied_state.m_shader_code, -1);
    ::End(id);
    SubmitCommandBufferAndWait(3);
    EXPECT_EQ(FirstPixel(target), (std::vector<uint8_t>{0, 255, 0, 255}));
}

// Float targets read back whole as four 32-bit floats per texel, asked for in their own format or
// as 32-bit floats; halves and the packed 11/10-bit values are widened exactly.
TEST_F(VulkanJobTest, FloatTargetsReadBackAsFloats)
{
    // The clear values are exact in their formats, so the results can be compared without a
    // tolerance. 0x1p-20 lies below the smallest normal half, 2^-14, and tests the widening of
    // subnormals; 0.1 is kept for the 32-bit format because a half cannot hold it exactly. The
    // packed format has no sign and no alpha, so its alpha is cleared to 0 but reads back as 1.
    const struct
    {
        NGL_format format;
        NGL_format request;
        std::array<float, 4> clear;
        std::array<float, 4> read;
    } kCases[] = {
        {NGL_R16_G16_B16_A16_FLOAT, NGL_R16_G16_B16_A16_FLOAT, {0x1p-20f, -2.5f, 1000.0f, 1.0f}, {0x1p-20f, -2.5f, 1000.0f, 1.0f}},
        {NGL_R16_G16_B16_A16_FLOAT, NGL_R32_G32_B32_A32_FLOAT, {0.25f, 0.5f, 0.75f, 0.0f}, {0.25f, 0.5f, 0.75f, 0.0f}},
        {NGL_R32_G32_B32_A32_FLOAT, NGL_R32_G32_B32_A32_FLOAT, {0.1f, -3.0f, 1e6f, 0.5f}, {0.1f, -3.0f, 1e6f, 0.5f}},
        {NGL_R11_G11_B10_FLOAT, NGL_R32_G32_B32_A32_FLOAT, {0.125f, 2.5f, 96.0f, 0.0f}, {0.125f, 2.5f, 96.0f, 1.0f}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.format << " as " << c.request);
        const uint32_t target = Target("float target", c.clear, NGL_TEXTURE_2D, 1, c.format);
        const uint32_t id = ::GenJob(Job({Attachment(int32_t(target))}, {{NGL_COLOR_ATTACHMENT}}));
        ASSERT_NE(id, NGL_REFUSED_ID);
        OpenCommandBuffer(3);
        ::Begin(id, 3);
        ::End(id);
        SubmitCommandBufferAndWait(3);
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(::GetTextureContent(target, 0, 0, 0, c.request, NGL_COLOR_ATTACHMENT, &width, &height, &bytes));
        EXPECT_EQ(width, 16u);
        EXPECT_EQ(height, 8u);
        // 16 x 8 texels of four 4-byte floats make 2048 bytes, whatever the size of a texel in the
        // target.
        ASSERT_EQ(bytes.size(), size_t{16} * 8 * 16);
        std::vector<float> texels(bytes.size() / sizeof(float));
        // Copied into real floats instead of casting the byte pointer, which would break the
        // aliasing rules. The 2048 bytes give 512 values.
        std::memcpy(texels.data(), bytes.data(), bytes.size());
        // i % 4 picks the channel. An ASSERT stops at the first wrong value instead of reporting
        // up to 512 of them.
        for (size_t i = 0; i < texels.size(); ++i)
            ASSERT_EQ(texels[i], c.read[i % 4]) << i;
        // A float target is not converted to 8 bits: the request is refused, and no validation
        // message may come of it.
        EXPECT_FALSE(::GetTextureContent(target, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width,
                                         &height, &bytes));
    }
}

// Clears the first subresource of a texture in blue and a chosen layer or face in red, then reads
// both to see that neither pass touched the other.
TEST_F(VulkanJobTest, AttachmentsRenderIntoTheirLayerOrFace)
{
    struct Case
    {
        const char* label;
        NGL_texture_type type;
        uint32_t layers;
        int32_t layer, face;
    };
    // The array has three layers, so layer 1 is neither the first nor the last. The cube has a
    // single layer and is addressed by its face.
    const Case cases[] = {{"array layer 1", NGL_TEXTURE_2D_ARRAY, 3, 1, 0}, {"cube face 4", NGL_TEXTURE_CUBE, 1, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const uint32_t target = Target(c.label, {0.0f, 0.0f, 1.0f, 1.0f}, c.type, c.layers);
        const uint32_t first = ::GenJob(Job({Attachment(int32_t(target))}, {{NGL_COLOR_ATTACHMENT}}));
        // Changes the texture's colour from blue to red between the two GenJob calls, before
        // either job begins. The first job still clears to blue, so a job on a texture keeps the
        // colour it was made with, unlike a job on the screen, which takes it at Begin.
        float* clear = Instance().m_textures.Find(target)->m_descriptor.m_clear_value;
        clear[0] = 1.0f;
        clear[2] = 0.0f;
        const uint32_t chosen = ::GenJob(Job({Attachment(int32_t(target), NGL_LOAD_CLEAR, c.layer, c.face)}, {{NGL_COLOR_ATTACHMENT}}));
        ASSERT_NE(chosen, NGL_REFUSED_ID);
        OpenCommandBuffer(4);
        for (uint32_t id : {first, chosen}) {
            ::Begin(id, 4);
            ::End(id);
        }
        SubmitCommandBufferAndWait(4);
        // The red job runs second. If it ignored its layer or face, it would overwrite the first
        // subresource and this would read red.
        EXPECT_EQ(FirstPixel(target), (std::vector<uint8_t>{0, 0, 255, 255}));
        EXPECT_EQ(FirstPixel(target, uint32_t(c.layer), uint32_t(c.face)), (std::vector<uint8_t>{255, 0, 0, 255}));
    }
}

// Walks a job with three subpasses from first to last, twice. The last subpass reads the depth
// target that the earlier ones write.
TEST_F(VulkanJobTest, SubpassesAdvanceAndEndMarksADepthReadAsInput)
{
    const uint32_t colour = Target("colour", {0.0f, 0.0f, 0.0f, 1.0f});
    const uint32_t depth = Target("depth", {1.0f, 0.0f, 0.0f, 0.0f}, NGL_TEXTURE_2D, 1, NGL_D24_UNORM);
    const uint32_t id = ::GenJob(Job({Attachment(int32_t(colour)), Attachment(int32_t(depth))},
                                     {{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT},
                                      {NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT},
                                      {NGL_COLOR_ATTACHMENT, NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE}}));
    ASSERT_NE(id, NGL_REFUSED_ID);
    VULKAN::VK_job& job = JobOf(id);
    // The pass remembers the depth texture because its last subpass reads it. End uses this to
    // mark the texture.
    EXPECT_EQ(job.m_passes[0].m_marked_texture, int32_t(depth));
    EXPECT_EQ(job.m_passes[0].m_subpasses.size(), 3u);

    OpenCommandBuffer(5);
    ::Begin(id, 5);
    for (int call = 0; call < 3; ++call)  // the third would pass the last subpass and is ignored
        ::NextSubpass(id);
    // The calls go from 0 to 1 to 2, and the third leaves both the job's counter and the requested
    // state at 2. Advancing past the last subpass would be invalid in Vulkan.
    EXPECT_EQ(job.m_current_subpass, 2u);
    EXPECT_EQ(job.m_requested_state.m_subpass, 2);
    EXPECT_EQ(job.CurrentSubpass().m_name, "pass 2");
    // Still unset while the pass is running: the image has its final layout when the render pass
    // ends, and the mark follows at End.
    EXPECT_FALSE(Instance().m_textures.Find(depth)->m_input_attachment_mark);
    ::End(id);
    EXPECT_TRUE(Instance().m_textures.Find(depth)->m_input_attachment_mark);
    SubmitCommandBufferAndWait(5);

    // A new Begin starts from the first subpass.
    OpenCommandBuffer(5);
    VULKAN::VK_texture& depth_texture = *Instance().m_textures.Find(depth);
    // The first run left the depth image in the read-only layout, whereas the pass starts from the
    // attachment layout. The test undoes the mark and the layout by hand, before Begin, because
    // the barrier has to be recorded outside the render pass.
    depth_texture.m_input_attachment_mark = false;
    Instance().TransitionImageLayout(Instance().m_command_buffers[5].m_command_buffer, depth_texture.m_image,
                                     VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
                                     VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, depth_texture.m_aspect, 0, 1, 0, 1);
    ::Begin(id, 5);
    // Begin takes the job back to subpass 0. Both advances are then needed before End, as Vulkan
    // allows a render pass to end in its last subpass and nowhere else.
    EXPECT_EQ(job.m_requested_state.m_subpass, 0);
    ::NextSubpass(id);
    ::NextSubpass(id);
    ::End(id);
    SubmitCommandBufferAndWait(5);
}

// Compute work runs outside a render pass, so Begin and End must cope with a job that has neither
// pass nor framebuffer.
TEST_F(VulkanJobTest, AComputeJobHasNoPassObjects)
{
    NGL_job_descriptor descriptor = Job({}, {{}});
    // Makes it a compute job, which is why it may come without attachments.
    descriptor.m_kind = 1;
    const uint32_t id = ::GenJob(descriptor);
    ASSERT_NE(id, NGL_REFUSED_ID);
    VULKAN::VK_job& job = JobOf(id);
    EXPECT_EQ(job.m_passes[0].m_render_pass, VK_NULL_HANDLE);
    EXPECT_EQ(job.m_passes[0].m_framebuffer, VK_NULL_HANDLE);
    // The subpass record exists all the same, so code that asks for the current subpass needs no
    // special case.
    EXPECT_EQ(job.CurrentSubpass().m_name, "pass 0");
    OpenCommandBuffer(6);
    ::Begin(id, 6);
    EXPECT_TRUE(job.m_is_started);
    ::End(id);
    SubmitCommandBufferAndWait(6);
}

// Each descriptor breaks a single rule. GenJob has to name the reason in the log, return the
// refused id and keep nothing of the job.
TEST_F(VulkanJobTest, GenJobRefusesJobsItCannotBuild)
{
    const uint32_t target = Target("target", {0.0f, 0.0f, 0.0f, 1.0f});
    NGL_texture_descriptor plain;
    plain.m_name = "plain";
    plain.m_format = NGL_R8_G8_B8_A8_UNORM;
    // Gives the texture a use other than rendering, so it exists and is valid but cannot be an
    // attachment.
    plain.m_unordered_access = true;
    uint32_t not_renderable = 0;
    ASSERT_TRUE(::GenTexture(not_renderable, plain, nullptr));

    struct Case
    {
        const char* label;
        NGL_job_descriptor job;
        const char* logged;
    };
    // The limits are met closely: nine subpasses are one more than allowed, and level 1 is the
    // first one the target lacks. The screen may not be mixed with a texture, since its job needs
    // a framebuffer for each swap-chain image.
    const Case cases[] = {
        {"nine subpasses", Job({Attachment(int32_t(target))}, std::vector<std::vector<int32_t>>(9, {NGL_COLOR_ATTACHMENT})),
         "!!!error: a job needs 1 to 8 subpasses, pass 0 has 9."},
        {"no subpass", Job({Attachment(int32_t(target))}, {}), "!!!error: a job needs 1 to 8 subpasses"},
        {"not renderable", Job({Attachment(int32_t(not_renderable))}, {{NGL_COLOR_ATTACHMENT}}), "not renderable\n"},
        {"no such level", Job({Level(Attachment(int32_t(target)), 1)}, {{NGL_COLOR_ATTACHMENT}}),
         "!!!error: target has no level 1, layer 0, face 0 to render to."},
        {"no such texture", Job({Attachment(99)}, {{NGL_COLOR_ATTACHMENT}}), "!!!error: attachment texture 99 of pass 0 names no texture."},
        {"screen and a target", Job({Attachment(0), Attachment(int32_t(target))}, {{NGL_COLOR_ATTACHMENT, NGL_COLOR_ATTACHMENT}}),
         "!!!error: pass 0 uses the screen with other attachments or subpasses."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Keeps a message from an earlier case from passing for this one's.
        LoggedLines().clear();
        EXPECT_EQ(::GenJob(c.job), NGL_REFUSED_ID);
        EXPECT_TRUE(LoggedContaining(c.logged));
        // Stays 0 through all the cases: a refused job must not take up an entry, or later ids
        // would shift.
        EXPECT_EQ(Instance().m_jobs.Size(), 0u);
    }
    // The refused id names no job; the job slots ignore it.
    OpenCommandBuffer(7);
    ::Begin(NGL_REFUSED_ID, 7);
    ::NextSubpass(NGL_REFUSED_ID);
    ::End(NGL_REFUSED_ID);
    // The command buffer was begun and has to be submitted even though the ignored calls recorded
    // nothing in it. The wait shows that it is still usable.
    SubmitCommandBufferAndWait(7);
}

// The same check every back end runs: each job slot ignores an id that names no job, and a job
// that exists still clears its target afterwards.
TEST_F(VulkanJobTest, JobSlotsIgnoreIdsThatNameNoJob)
{
    const uint32_t target = Target("target", {0.0f, 0.0f, 1.0f, 1.0f});
    const uint32_t job = ::GenJob(Job({Attachment(int32_t(target))}, {{NGL_COLOR_ATTACHMENT}}));
    ASSERT_NE(job, NGL_REFUSED_ID);
    OpenCommandBuffer(3);
    // Covers the refused id, the id directly after the one existing job, and one far past the end
    // of the table.
    CallJobSlotsWithUnknownIds({NGL_REFUSED_ID, job + 1, Instance().m_jobs.Size() + 100}, 3);
    // None of the calls may fall back on the job that does exist. The real Begin and End then run
    // in the same command buffer.
    EXPECT_FALSE(JobOf(job).m_is_started);
    ::Begin(job, 3);
    ::End(job);
    SubmitCommandBufferAndWait(3);
    // Blue shows that the ignored calls left the job's pass and the command buffer intact.
    EXPECT_EQ(FirstPixel(target), (std::vector<uint8_t>{0, 0, 255, 255}));
}

// Runs the shared edge checks on a job with a single attachment, so attachment index 1 is already
// past the last.
TEST_F(VulkanJobTest, StateRequestsIgnoreUnknownJobsAndAttachmentsPastTheLast)
{
    const uint32_t target = Target("target", {0.0f, 0.0f, 1.0f, 1.0f});
    const uint32_t job = ::GenJob(Job({Attachment(int32_t(target))}, {{NGL_COLOR_ATTACHMENT}}));
    ASSERT_NE(job, NGL_REFUSED_ID);
    // The instance type is a template argument, so the check can look into the back end's own job
    // records.
    CheckStateRequestEdges<VULKAN::VK_instance>(job, {NGL_REFUSED_ID, job + 1});
}

}  // namespace
