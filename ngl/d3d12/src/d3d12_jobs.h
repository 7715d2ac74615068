// Jobs of the Direct3D 12 back end: render passes over textures and the system buffers, compute
// passes, the graphics pipeline-state description a render job keeps per draw, and the per-draw
// binding of renderers, constants, descriptor tables and root parameters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "d3d12_com.h"
#include "d3d12_linear_allocator.h"
#include "ngl/ngl_objects.h"

namespace D3D12_backend {

class D3D12_backend;
class D3D12_command_context;
class D3D12_renderer;
struct D3D12_texture;

class D3D12_job : public NGL_job
{
public:
    D3D12_job(D3D12_backend& backend, const NGL_job_descriptor& descriptor, bool compute);

    virtual void Begin(D3D12_command_context& context);
    void End() { m_is_started = false; }
    // Deletes every renderer; the next draw or dispatch builds them again.
    void DeleteRenderers();
    virtual void CustomAction(int32_t) {}

    // The name of the current subpass, by which messages name the job.
    const std::string& SubpassName() const;

    const bool m_compute;
    D3D12_backend& m_backend;
    D3D12_command_context* m_context = nullptr;
    bool m_state_valid = false;
    ID3D12PipelineState* m_current_pipeline = nullptr;
    bool m_changed = false;
    std::array<D3D12_allocation, 6> m_group1_constants{};
    // The draw's vertex buffers, for the renderer a draw creates.
    std::vector<uint32_t> m_draw_vertex_buffers;

protected:
    // The renderer of the requested key (built on first use; a failure is remembered), bound as
    // current with its root signature when it is not, and its pipeline state for the description.
    D3D12_renderer* BindRenderer();
    void BindUniforms(D3D12_renderer& renderer, const void** values);

private:
    void UploadConstants(D3D12_renderer& renderer, const void** values, std::array<D3D12_allocation, 6>& table,
                         uint32_t group);
    void ResolveResourceUniforms(D3D12_renderer& renderer, const void** values, uint32_t group);
};

class D3D12_compute_job final : public D3D12_job
{
public:
    D3D12_compute_job(D3D12_backend& backend, const NGL_job_descriptor& descriptor);
    NGL_renderer* CreateRenderer() override;
    bool Dispatch(uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** values);

    D3D12_COMPUTE_PIPELINE_STATE_DESC m_pipeline_desc{};
};

class D3D12_graphics_job final : public D3D12_job
{
public:
    struct Binding
    {
        D3D12_texture* m_texture = nullptr;
        int32_t m_id = 0;
        uint32_t m_attachment = 0;
    };

    D3D12_graphics_job(D3D12_backend& backend, const NGL_job_descriptor& descriptor);
    NGL_renderer* CreateRenderer() override;
    void Begin(D3D12_command_context& context) override;
    void NextSubpass();
    // 203, 204, 205 clear the current back buffer to red, green, blue.
    void CustomAction(int32_t code) override;
    void Draw(NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
              const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** values);

    // Brings the description, topology, viewport, scissor and targets up to the requested state.
    void UpdatePipeline(NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                        const uint32_t* vertex_buffers, NGL_cull_mode cull);
    void UpdateTargetFormats();

    // Raw bytes: every field the job does not set stays zero, padding included.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC m_pipeline_desc;
    D3D12_VIEWPORT m_viewport{};
    D3D12_RECT m_scissor{};
    std::vector<Binding> m_color_bindings;
    Binding m_depth_binding;
    bool m_depth_read_only = false;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> m_rtv_handles;
    D3D12_CPU_DESCRIPTOR_HANDLE m_depth_handles[2]{};
    std::vector<int32_t> m_attachment_states;
    std::vector<D3D12_RESOURCE_BARRIER> m_barriers;
    bool m_uses_system_buffer = false;
    bool m_uses_system_depth = false;  // texture 0 as a depth attachment in some subpass

private:
    void ClearAttachments();
    void CollectAttachments();
    // Sets the render targets; the read-only depth view when `read_only_depth`.
    void BindTargets(bool read_only_depth);
    void TransitionAttachments();
    // The resource an attachment names under a usage: texture 0 is the back buffer, or the system
    // depth buffer for depth usages.
    D3D12_texture* AttachmentTexture(const NGL_attachment& attachment, int32_t usage) const;
    D3D12_CPU_DESCRIPTOR_HANDLE RenderTargetHandle(const Binding& binding) const;
    void DepthHandles(const Binding& binding, D3D12_CPU_DESCRIPTOR_HANDLE handles[2]) const;
    int32_t Usage(size_t attachment) const;
};

// D3D12_ResetBlendDesc: every target opaque with all channels written.
void D3D12_ResetBlendDesc(D3D12_BLEND_DESC& desc);

}  // namespace D3D12_backend
