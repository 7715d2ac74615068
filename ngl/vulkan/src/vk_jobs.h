// Jobs of the Vulkan back end: one render pass per graphics job (a framebuffer per swap-chain image
// for a job that only draws into the swap chain), started, advanced and ended in an NGL command
// buffer; compute jobs have no pass objects.
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

#include "ngl/ngl_objects.h"
#include "vk_render_pass.h"

namespace VULKAN {

inline constexpr uint32_t kQueryCount = 2000;  // per query pool of a job

struct VK_index_buffer;
struct VK_renderer;
struct VK_uniform_ring;
struct VK_vertex_buffer;

// The buffers a graphics job's last draw named, when it named at most one vertex buffer and
// every id named a buffer: objects stay where they are until the instance ends, so a draw with
// the same ids takes them without looking them up.
struct VK_draw_buffers
{
    static constexpr uint32_t kNone = UINT32_MAX;  // no draw yet, or no vertex buffer
    uint32_t m_index_buffer_id = kNone;
    uint32_t m_vertex_buffer_id = kNone;
    const VK_index_buffer* m_index_buffer = nullptr;
    const VK_vertex_buffer* m_vertex_buffer = nullptr;  // null for a draw without one
};

struct VK_pass
{
    VkRenderPass m_render_pass = VK_NULL_HANDLE;
    VkFramebuffer m_framebuffer = VK_NULL_HANDLE;  // a swap-chain job's: the current image's
    VkRect2D m_render_area = {};
    std::vector<VkClearValue> m_clear_values;  // empty when no attachment is cleared
    std::vector<VK_subpass> m_subpasses;
    int32_t m_marked_texture = -1;  // a depth texture read as input attachment, or -1
    std::vector<VkFormat> m_attachment_formats;  // in attachment order; pipelines depend on them
};

// One state request that changes the renderer key (BlendState or DepthState), as exact words.
struct VK_key_request
{
    uint64_t m_part = 0;  // 1 + the colour attachment of a blend request; kDepth for a depth request
    uint64_t m_values = 0;  // the function in the high word, the colour mask or depth-write flag in the low
    static constexpr uint64_t kDepth = 16;
    bool operator==(const VK_key_request&) const = default;
};

struct VK_job : NGL_job
{
    explicit VK_job(const NGL_job_descriptor& descriptor);
    // Destroys the renderers, the per-image framebuffers, the render pass and its framebuffer.
    ~VK_job() override;

    // The renderer for the requested state without vertex buffers (compute).
    NGL_renderer* CreateRenderer() override;
    // Builds the renderer for the requested key and the draw's vertex buffers through the shader
    // callback and appends it; null, after a log line, when it cannot be built.
    VK_renderer* CreateRenderer(uint32_t vertex_buffer_count, const uint32_t* vertex_buffers);
    // The first renderer whose key equals the requested key, or null.
    VK_renderer* FindRenderer() const;

    bool IsCompute() const { return m_descriptor.m_kind != 0; }
    // Counts a request that changed the requested key, keeping the first since the count was
    // cleared.
    void NoteKeyRequest(const VK_key_request& request)
    {
        if (m_key_request_count == 0)
            m_key_request = request;
        m_key_request_count += m_key_request_count < kManyKeyRequests;
    }
    // For a change of the requested key other than by a counted request.
    void ForgetKeyRequests() { m_key_request_count = kManyKeyRequests; }
    // The record of the current subpass.
    const VK_subpass& CurrentSubpass() const;

    uint32_t m_command_buffer_number = 0;  // of the last Begin
    bool m_swapchain = false;  // draws into the swap chain
    VK_uniform_ring* m_rings = nullptr;  // the command buffer's two, set by Begin
    VkCommandBuffer m_command_buffer = VK_NULL_HANDLE;
    std::vector<VkFramebuffer> m_framebuffers;  // one per swap-chain image; null for other jobs
    std::vector<VK_pass> m_passes;  // exactly one
    // The key is applied by the bound renderer (m_current_renderer, whose m_key it is), bound in
    // the command buffer since Begin when m_renderer_bound; m_applied_state holds the applied
    // viewport and scissor, and its key stays as Begin left it.
    bool m_renderer_bound = false;
    bool m_far_viewport = false;  // the viewport set last maps depth to the far plane
    VK_draw_buffers m_draw_buffers;
    // The requests that changed the requested key since it was last the bound renderer's key, up
    // to kManyKeyRequests (also: changed otherwise, or not known), and the first of them: after a
    // single one, the requested key is the bound renderer's with that request's change.
    static constexpr uint32_t kManyKeyRequests = 2;
    uint32_t m_key_request_count = kManyKeyRequests;
    VK_key_request m_key_request;
    // Bound in the command buffer since Begin; a draw rebinds only when they change.
    VkBuffer m_bound_vertex_buffer = VK_NULL_HANDLE;
    VkBuffer m_bound_index_buffer = VK_NULL_HANDLE;
    // Statistics: created at the job's first BeginStatistic; query k belongs to the k-th counted
    // draw (or, in a compute job, dispatch) since then. A compute job's pool counts compute
    // invocations and it has no occlusion pool.
    VkQueryPool m_statistics_pool = VK_NULL_HANDLE;
    VkQueryPool m_occlusion_pool = VK_NULL_HANDLE;
    uint32_t m_query_counter = 0;
    bool m_queries_reset = false;  // by a Begin since the last BeginStatistic
};

// Builds the render pass and framebuffer of a general graphics job into the pass; false, after
// its log lines, when an attachment cannot be used or a creation fails.
bool CreateSubpasses(std::vector<VK_pass>& passes, const NGL_job_descriptor& descriptor);

// After GenTexture replaced the image of the texture (with the device idle), every graphics job
// that renders into it gets a new render pass and framebuffer on the new views; a viewport or
// scissor still covering the whole old render area follows the new one, and renderers are dropped
// when an attachment format changed. A job whose pass cannot be rebuilt is logged and not begun
// until a later rebuild succeeds.
void RebuildJobsUsing(uint32_t texture);
// After the swap chain was made again (with the device idle), every swap-chain job gets a
// framebuffer per new image and the swap chain's size as its render area; a viewport or scissor
// still covering the whole old area follows the new one. A job whose framebuffers cannot be made
// is logged and not begun until a later swap chain takes them.
void RebuildSwapchainJobs();

// Table slots 3 to 6 and 20. GenJob returns NGL_REFUSED_ID, with a log line and no job made, for
// a graphics job with no subpass or more than eight, or whose pass cannot be built; the others
// ignore an id that names no job.
uint32_t GenJob(const NGL_job_descriptor& descriptor);
void Begin(uint32_t job, uint32_t command_buffer);
void NextSubpass(uint32_t job);
void End(uint32_t job);
void DeleteRenderers(uint32_t job);

}  // namespace VULKAN
