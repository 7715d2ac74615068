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
// the same ids takes them without looking them up. A buffer rebuilt in place forgets them in
// every job (ForgetDrawBuffers).
struct VK_draw_buffers
{
    static constexpr uint32_t kNoDraw = UINT32_MAX;  // in m_vertex_buffer_count: nothing kept
    uint32_t m_vertex_buffer_count = kNoDraw;  // 0 or 1
    uint32_t m_vertex_buffer_id = 0;  // with a count of 1
    uint32_t m_index_buffer_id = 0;
    int32_t m_layout_sum = 0;  // of the draw's vertex buffers
    uint32_t m_index_count = 0;
    // Both buffers are the ones bound in the job's command buffer.
    bool m_bound = false;
    const VK_index_buffer* m_index_buffer = nullptr;
    const VK_vertex_buffer* m_vertex_buffer = nullptr;  // null for a draw without one

    bool SameIds(uint32_t index_buffer, uint32_t vertex_buffer_count, const uint32_t* vertex_buffers) const
    {
        return vertex_buffer_count == m_vertex_buffer_count && index_buffer == m_index_buffer_id &&
               (vertex_buffer_count == 0 || vertex_buffers[0] == m_vertex_buffer_id);
    }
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

// One state request that changes the renderer key (BlendState or DepthState) as one word: the
// part it changes in the top byte (1 + the colour attachment of a blend request, kDepth for a
// depth request, so never 0), the function in the next three and the colour mask or depth-write
// flag in the low four. The words below the first part's are no request's.
namespace VK_key_request {
inline constexpr uint64_t kNone = 0;  // no request since the count was cleared
inline constexpr uint64_t kMany = 1;  // more than one, a change otherwise, or not known
inline constexpr uint64_t kNeverTaken = 2;  // in VK_renderer::m_request_taken: no request led from it yet
inline constexpr uint64_t kDepth = 16;
// The request's word; kMany for a function too large for its bytes.
inline uint64_t Word(uint64_t part, uint32_t func, uint32_t values)
{
    return func >> 24 != 0 ? kMany : part << 56 | uint64_t(func) << 32 | values;
}
}  // namespace VK_key_request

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
    // Notes a request that changed the requested key (its VK_key_request::Word).
    void NoteKeyRequest(uint64_t word)
    {
        m_key_request = m_key_request == VK_key_request::kNone ? word : VK_key_request::kMany;
    }
    // For a change of the requested key other than by a noted request.
    void ForgetKeyRequests() { m_key_request = VK_key_request::kMany; }
    bool HasSingleKeyRequest() const { return m_key_request > VK_key_request::kNeverTaken; }
    // The record of the current subpass.
    const VK_subpass& CurrentSubpass() const;

    uint32_t m_id = 0;  // in the instance's list of jobs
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
    // The requests that changed the requested key since it was last the bound renderer's key: none,
    // the word of a single one, or many (VK_key_request). After a single one, the requested key is
    // the bound renderer's with that request's change.
    uint64_t m_key_request = VK_key_request::kMany;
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
// Before a vertex or index buffer is made again in place: no job's next draw takes the buffers of
// its last draw without looking them up.
void ForgetDrawBuffers();

// Table slots 3 to 6 and 20. GenJob returns NGL_REFUSED_ID, with a log line and no job made, for
// a graphics job with no subpass or more than eight, or whose pass cannot be built; the others
// ignore an id that names no job.
uint32_t GenJob(const NGL_job_descriptor& descriptor);
void Begin(uint32_t job, uint32_t command_buffer);
void NextSubpass(uint32_t job);
void End(uint32_t job);
void DeleteRenderers(uint32_t job);

}  // namespace VULKAN
