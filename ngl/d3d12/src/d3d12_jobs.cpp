/*
 * Records render and compute passes into a Direct3D 12 command list. Begin points a job at a
 * command context and forgets cached list state; each draw or dispatch then writes the requested
 * state, finds or builds the renderer for it, binds root signature and pipeline, fills root
 * parameters and issues the command. A graphics job also clears its attachments, tracks their
 * resource states and moves them between subpasses. Requested and applied state are compared so
 * that a draw records just the differences. Root parameters come in two groups: group 0 is
 * refreshed per draw, group 1 when the renderer or pipeline has changed.
 */
#include "d3d12_jobs.h"

#include <cstring>

#include "d3d12_backend.h"
#include "d3d12_barriers.h"
#include "d3d12_conversions.h"
#include "d3d12_renderers.h"
#include "ngl/ngl_table.h"

namespace D3D12_backend {

namespace {

// A range test, so it depends on the color usages lying next to each other in the enumeration; a
// usage inserted between the two ends is taken as color.
bool IsColorUsage(int32_t usage) { return usage >= NGL_COLOR_ATTACHMENT && usage <= NGL_COLOR_ATTACHMENT_WRITE_ONLY; }
// Covers the read-only depth usages as well as the writable one. Callers that need to tell them
// apart compare with NGL_DEPTH_ATTACHMENT themselves.
bool IsDepthUsage(int32_t usage)
{
    return usage >= NGL_DEPTH_ATTACHMENT && usage <= NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE;
}

// The uniform's binding kind: the reflected input type.
uint32_t BindingKind(const D3D12_uniform& record) { return record.m_binding_flags / 4; }

}  // namespace

// With blending off and the factors at one and zero, the target receives source * 1 + destination
// * 0, which is the source. UpdatePipeline starts from this before it applies the requested blend
// functions and masks, so nothing of an earlier request remains.
void D3D12_ResetBlendDesc(D3D12_BLEND_DESC& desc)
{
    desc.AlphaToCoverageEnable = FALSE;
    desc.IndependentBlendEnable = FALSE;
    for (D3D12_RENDER_TARGET_BLEND_DESC& target : desc.RenderTarget)
        target = {FALSE, FALSE, D3D12_BLEND_ONE, D3D12_BLEND_ZERO, D3D12_BLEND_OP_ADD, D3D12_BLEND_ONE,
                  D3D12_BLEND_ZERO, D3D12_BLEND_OP_ADD, D3D12_LOGIC_OP_NOOP, D3D12_COLOR_WRITE_ENABLE_ALL};
}

// ---- D3D12_job --------------------------------------------------------------------------------

D3D12_job::D3D12_job(D3D12_backend& backend, const NGL_job_descriptor& descriptor, bool compute)
    : NGL_job(descriptor), m_compute(compute), m_backend(backend)
{
}

// An index past the end, as in a job without subpasses, gives an empty name and no out-of-range
// access.
const std::string& D3D12_job::SubpassName() const
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::string unnamed;
    return m_current_subpass < m_descriptor.m_subpasses.size() ? m_descriptor.m_subpasses[m_current_subpass].m_name
                                                                : unnamed;
}

// The cached renderer and pipeline describe what was bound on the previous list. Clearing them
// makes the first BindRenderer bind both again, and m_state_valid = false makes the first draw or
// dispatch rebuild its pipeline description.
void D3D12_job::Begin(D3D12_command_context& context)
{
    m_context = &context;
    m_state_valid = false;
    m_is_started = true;
    m_current_renderer = nullptr;
    m_current_pipeline = nullptr;
    m_changed = false;
}

// The cached pipeline came from one of the deleted renderers. Were the pointer kept, a new
// pipeline at the same address would compare equal in BindRenderer and would not be set on the
// list.
void D3D12_job::DeleteRenderers()
{
    ClearRenderers();
    m_current_pipeline = nullptr;
}

// Returns null when the renderer could not be built, and the caller then drops the draw or
// dispatch. The requested state, and for graphics the list of vertex buffers, must be filled in
// first, because CreateRenderer reads them. Sets m_changed, by which BindUniforms decides whether
// group 1 must be bound again.
D3D12_renderer* D3D12_job::BindRenderer()
{
    m_changed = false;
    auto* renderer = FindOrBuildRenderer<D3D12_renderer>(
        SubpassName(), [&] { return static_cast<D3D12_renderer*>(CreateRenderer()); });
    if (!renderer)
        return nullptr;
    ID3D12GraphicsCommandList* list = m_context->List();
    ID3D12RootSignature* signature = renderer->m_root_signature.m_root_signature.Get();
    // Switching to another root signature makes the root arguments set so far stale, so m_changed
    // has to be raised. While the renderer stays the same, its group 1 arguments remain in force
    // on the list and need no new recording.
    if (renderer != m_current_renderer) {
        if (m_compute)
            list->SetComputeRootSignature(signature);
        else
            list->SetGraphicsRootSignature(signature);
        m_current_renderer = renderer;
        m_changed = true;
    }
    // The casts hold because each job's constructor fixes m_compute to match its own class, and
    // its CreateRenderer builds the matching kind of renderer.
    ID3D12PipelineState* pipeline =
        m_compute ? static_cast<D3D12_compute_renderer*>(renderer)->GetPipelineState(
                        static_cast<D3D12_compute_job*>(this)->m_pipeline_desc)
                  : static_cast<D3D12_graphics_renderer*>(renderer)->GetPipelineState(
                        static_cast<D3D12_graphics_job*>(this)->m_pipeline_desc);
    // One renderer can yield several pipelines, for instance when just the cull mode in the
    // description differs, so this is tested apart from the renderer.
    if (pipeline != m_current_pipeline) {
        list->SetPipelineState(pipeline);
        m_current_pipeline = pipeline;
        m_changed = true;
    }
    return renderer;
}

// Works in two passes: first it reserves one upload block for each stage that reads its constants
// from a buffer, then it copies every supplied value to the place each stage expects. Stages with
// root constants need no block; their values go to the array in the root signature object, which
// BindUniforms later records.
void D3D12_job::UploadConstants(D3D12_renderer& renderer, const void** values, std::array<D3D12_allocation, 6>& table,
                                uint32_t group)
{
    D3D12_root_signature& signature = renderer.m_root_signature;
    for (uint32_t stage = 0; stage < kStageCount; ++stage) {
        const D3D12_stage_bindings& b = signature.Bindings(group, stage);
        if (b.m_constant_buffer_size != 0 && !b.m_as_root_constants)
            table[stage] = m_context->LinearAllocator()->Allocate(b.m_constant_buffer_size);
    }
    for (const D3D12_uniform& record : renderer.m_uniform_lists[group]) {
        // The binding kind sits above the two low flag bits, so flags of 4 or more mean a texture,
        // sampler or other resource, and those are left to ResolveResourceUniforms. A root
        // constant without a value keeps what an earlier call stored.
        if (record.m_binding_flags >= 4 || record.m_value_index < 0 || !values || !values[record.m_value_index])
            continue;
        const void* value = values[record.m_value_index];
        for (uint32_t stage = 0; stage < kStageCount; ++stage) {
            // A negative place means that this stage does not use the uniform.
            if (record.m_places[stage] < 0)
                continue;
            const D3D12_stage_bindings& b = signature.Bindings(group, stage);
            // The root constant offset counts 32-bit words, while places count bytes: offset 4
            // with place 8 lands at byte 4 * 4 + 8 = 24. The size test below lets a value end
            // exactly at the limit: in a 16-byte buffer, 4 bytes at place 12 are copied and 8
            // bytes there are skipped.
            uint8_t* destination =
                b.m_as_root_constants
                    ? reinterpret_cast<uint8_t*>(signature.m_root_constants.data() + b.m_root_constant_offset)
                    : table[stage].m_cpu_address;
            // A refused allocation, or a variable that would run past its buffer, writes nothing.
            if (!destination || record.m_places[stage] + record.m_size > b.m_constant_buffer_size)
                continue;
            std::memcpy(destination + record.m_places[stage], value, record.m_size);
        }
    }
}

// Turns texture and buffer ids into descriptor indices and stores them in the root signature
// object, from which BindUniforms builds the descriptor tables. Whenever a uniform cannot be
// resolved its slot is left alone, so it still holds the index from an earlier call. Plain
// constants fall through both type branches and are skipped.
void D3D12_job::ResolveResourceUniforms(D3D12_renderer& renderer, const void** values, uint32_t group)
{
    D3D12_root_signature& signature = renderer.m_root_signature;
    D3D12_resource_manager& resources = *m_backend.m_resources;
    for (const D3D12_uniform& record : renderer.m_uniform_lists[group]) {
        if (record.m_value_index < 0 || !values || !values[record.m_value_index])
            continue;
        const void* value = values[record.m_value_index];
        // Bit 1 says that the value carries more than an id. Flags of 10, for example, are 4 * 2 +
        // 2: kind 2, D3D_SIT_TEXTURE, with a range.
        const bool ranged = (record.m_binding_flags & 2) != 0;
        const uint32_t kind = BindingKind(record);
        uint32_t index = kNoDescriptor;
        bool sampler = false;
        if (record.m_type == NGL_TEXTURE) {
            // A ranged texture value is {id, level, layer, face}, in the order Subresource takes
            // them. Without a range just the id may be read, since the caller's value need not be
            // longer than one word.
            uint32_t texture_value[4] = {};
            std::memcpy(texture_value, value, (ranged ? 4 : 1) * sizeof(uint32_t));
            const D3D12_texture* texture = resources.Texture(texture_value[0]);
            if (!texture) {
                NGL_log_callback("DX12: Illegal texture id: %d for uniform: %s\n", static_cast<int>(texture_value[0]),
                                 record.m_name.c_str());
                continue;
            }
            // The same texture uniform type serves shader views, samplers and writable views; the
            // reflected kind decides which descriptor is meant. A kind not listed here leaves the
            // index unset and binds nothing.
            if (kind == D3D_SIT_TEXTURE) {
                index = texture->m_view_index;
                // A texture with a single subresource uses its whole view even when a range is
                // given, and so does a subresource number beyond the list of views.
                if (ranged && texture->SubresourceCount() > 1) {
                    const uint32_t subresource = texture->Subresource(texture_value[1], texture_value[2], texture_value[3]);
                    if (subresource < texture->m_subresource_view_indices.size())
                        index = texture->m_subresource_view_indices[subresource];
                }
            } else if (kind == D3D_SIT_SAMPLER) {
                // A texture without samplers of its own falls back to index 0 of the sampler
                // descriptors.
                index = texture->m_sampler_indices.empty() ? 0 : texture->m_sampler_indices[0];
                sampler = true;
            } else if (kind == D3D_SIT_UAV_RWTYPED) {
                index = texture->m_uav_index;
            }
        } else if (record.m_type == NGL_BUFFER) {
            // {id} or, ranged, {id, byte offset, byte count (0xFFFFFFFF: the rest)}.
            uint32_t words[3] = {0, 0, 0xFFFFFFFFu};
            // Without a range just the id is overwritten, and the offset and count keep their
            // initial values.
            std::memcpy(words, value, (ranged ? 3 : 1) * sizeof(uint32_t));
            D3D12_vertex_buffer* buffer = resources.VertexBuffer(words[0]);
            if (!buffer) {
                NGL_log_callback("DX12: Illegal buffer id: %d for uniform: %s\n", static_cast<int>(words[0]),
                                 record.m_name.c_str());
                continue;
            }
            const uint32_t offset = words[1];
            const uint32_t count = words[2];
            if (kind == D3D_SIT_STRUCTURED)
                index = ranged ? buffer->GetRangeSRV(offset, count) : buffer->m_srv_index;
            else if (kind == D3D_SIT_UAV_RWSTRUCTURED)
                index = ranged ? buffer->GetRangeUAV(offset, count) : buffer->m_uav_index;
        }
        if (index == kNoDescriptor)
            continue;
        // Every stage that uses the uniform reads it at its own place.
        for (uint32_t stage = 0; stage < kStageCount; ++stage) {
            if (record.m_places[stage] < 0)
                continue;
            const D3D12_stage_bindings& b = signature.Bindings(group, stage);
            const uint32_t place = static_cast<uint32_t>(record.m_places[stage]);
            // Samplers live in a different kind of descriptor heap from other views, hence the two
            // index arrays. Each stage owns a run of entries: with an offset of 6, place 2 is
            // entry 8. The count test keeps a place from spilling into another stage's run.
            if (sampler && place < b.m_sampler_count)
                signature.m_sampler_indices[b.m_sampler_offset + place] = index;
            else if (!sampler && place < b.m_view_count)
                signature.m_view_indices[b.m_view_offset + place] = index;
        }
    }
}

// Runs in a fixed order: constants are copied, resources resolved, descriptor tables allocated
// from the resolved indices, and finally the root parameters recorded. BindRenderer must have run
// just before, as its m_changed decides how much of group 1 is done and its root signature
// receives the parameters.
void D3D12_job::BindUniforms(D3D12_renderer& renderer, const void** values)
{
    D3D12_root_signature& signature = renderer.m_root_signature;
    // Empty entries have no page, which the recording step below takes as nothing to bind.
    std::array<D3D12_allocation, 6> group0{};
    UploadConstants(renderer, values, group0, 0);
    if (m_changed) {
        // Emptied first so that no stage keeps an allocation made for the previous renderer.
        m_group1_constants = {};
        UploadConstants(renderer, values, m_group1_constants, 1);
    }
    ResolveResourceUniforms(renderer, values, 0);
    if (m_changed)
        ResolveResourceUniforms(renderer, values, 1);

    D3D12_descriptor_heaps& heaps = *m_backend.m_heaps;
    for (uint32_t group = 0; group < 2; ++group)
        for (uint32_t stage = 0; stage < kStageCount; ++stage) {
            // AllocateTable stores the table's handle in the bindings, so this loop has to finish
            // before the root descriptor tables are set further down.
            D3D12_stage_bindings& b = signature.Bindings(group, stage);
            if (b.m_view_count > 0)
                heaps.m_view_bind_heap.AllocateTable(signature.m_view_indices.data() + b.m_view_offset, b.m_view_count,
                                                     *m_context, b.m_view_table);
            if (b.m_sampler_count > 0)
                heaps.m_sampler_bind_heap.AllocateTable(signature.m_sampler_indices.data() + b.m_sampler_offset,
                                                        b.m_sampler_count, *m_context, b.m_sampler_table);
        }

    ID3D12GraphicsCommandList* list = m_context->List();
    // When nothing changed, group 1 is left out, because the list still holds the arguments
    // recorded for it earlier.
    const uint32_t groups = m_changed ? 2 : 1;
    for (uint32_t group = 0; group < groups; ++group) {
        const std::array<D3D12_allocation, 6>& allocations = group == 0 ? group0 : m_group1_constants;
        for (uint32_t stage = 0; stage < kStageCount; ++stage) {
            const D3D12_stage_bindings& b = signature.Bindings(group, stage);
            // A command list keeps separate root arguments for compute and graphics, so the stage
            // decides which family of calls is used, here and in the two loops below.
            const bool compute = stage == NGL_COMPUTE_SHADER;
            if (b.m_constant_buffer_size != 0 && b.m_as_root_constants) {
                const uint32_t* data = signature.m_root_constants.data() + b.m_root_constant_offset;
                if (compute)
                    list->SetComputeRoot32BitConstants(b.m_constant_buffer_parameter, b.m_constant_values, data, 0);
                else
                    list->SetGraphicsRoot32BitConstants(b.m_constant_buffer_parameter, b.m_constant_values, data, 0);
            }
        }
        for (uint32_t stage = 0; stage < kStageCount; ++stage) {
            const D3D12_stage_bindings& b = signature.Bindings(group, stage);
            const bool compute = stage == NGL_COMPUTE_SHADER;
            // A stage whose allocation was refused has no page. Its parameter is left as it is, as
            // there is no address to bind.
            if (b.m_constant_buffer_size != 0 && !b.m_as_root_constants && allocations[stage].m_page) {
                if (compute)
                    list->SetComputeRootConstantBufferView(b.m_constant_buffer_parameter, allocations[stage].m_gpu_address);
                else
                    list->SetGraphicsRootConstantBufferView(b.m_constant_buffer_parameter, allocations[stage].m_gpu_address);
            }
        }
        for (uint32_t stage = 0; stage < kStageCount; ++stage) {
            const D3D12_stage_bindings& b = signature.Bindings(group, stage);
            const bool compute = stage == NGL_COMPUTE_SHADER;
            if (b.m_view_count > 0) {
                if (compute)
                    list->SetComputeRootDescriptorTable(b.m_view_table_parameter, b.m_view_table);
                else
                    list->SetGraphicsRootDescriptorTable(b.m_view_table_parameter, b.m_view_table);
            }
            if (b.m_sampler_count > 0) {
                if (compute)
                    list->SetComputeRootDescriptorTable(b.m_sampler_table_parameter, b.m_sampler_table);
                else
                    list->SetGraphicsRootDescriptorTable(b.m_sampler_table_parameter, b.m_sampler_table);
            }
        }
    }
}

// ---- D3D12_compute_job ------------------------------------------------------------------------

D3D12_compute_job::D3D12_compute_job(D3D12_backend& backend, const NGL_job_descriptor& descriptor)
    : D3D12_job(backend, descriptor, true)
{
}

// Called through BindRenderer when no renderer exists for the requested shader code. If Init
// fails, the unique_ptr frees the half-built object; on success m_renderers owns it and the
// returned pointer is just borrowed.
NGL_renderer* D3D12_compute_job::CreateRenderer()
{
    auto renderer = std::make_unique<D3D12_compute_renderer>(*this, m_backend);
    if (!renderer->Init(static_cast<uint32_t>(m_requested_state.m_shader_code)))
        return nullptr;
    // Marks the renderer with the code it was built for before it joins the list.
    renderer->m_shader_code = m_requested_state.m_shader_code;
    m_renderers.push_back(std::move(renderer));
    return m_renderers.back().get();
}

// The three numbers are thread group counts, not thread counts. Returns false, with no dispatch
// recorded, when Begin has not given the job a context or the renderer cannot be built.
bool D3D12_compute_job::Dispatch(uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** values)
{
    if (!m_context)
        return false;
    if (!m_state_valid)
        m_pipeline_desc = {};
    // Must precede BindRenderer, whose build step takes the shader code from the requested state.
    // A compute pass has no other list state to compare, so the request counts as applied at once.
    m_requested_state.m_shader_code = static_cast<int32_t>(shader_code);
    m_applied_state = m_requested_state;
    m_state_valid = true;
    D3D12_renderer* renderer = BindRenderer();
    if (!renderer)
        return false;
    BindUniforms(*renderer, values);
    m_context->List()->Dispatch(x, y, z);
    return true;
}

// ---- D3D12_graphics_job -----------------------------------------------------------------------

D3D12_graphics_job::D3D12_graphics_job(D3D12_backend& backend, const NGL_job_descriptor& descriptor)
    : D3D12_job(backend, descriptor, false)
{
    // Done on the raw bytes since the member has no initializer in the class.
    std::memset(&m_pipeline_desc, 0, sizeof m_pipeline_desc);
    // The initial viewport and scissor come from the attachments of the first subpass. If it binds
    // several, the last one with a known texture, or the system buffers, sets the size.
    const NGL_subpass* first = m_descriptor.m_subpasses.empty() ? nullptr : &m_descriptor.m_subpasses[0];
    for (size_t i = 0; i < m_descriptor.m_attachments.size(); ++i) {
        const NGL_attachment& attachment = m_descriptor.m_attachments[i];
        if (attachment.m_texture == 0) {
            m_uses_system_buffer = true;
            // Looks through all subpasses, not just the first, because Begin moves the system
            // depth buffer once for the whole job.
            for (const NGL_subpass& subpass : m_descriptor.m_subpasses)
                m_uses_system_depth = m_uses_system_depth || IsDepthUsage(NGL_attachment_usage(subpass, i));
        }
        if (!first || !NGL_binds_attachment(*first, i))
            continue;
        int32_t width = m_backend.m_system_width;
        int32_t height = m_backend.m_system_height;
        if (attachment.m_texture != 0) {
            const D3D12_texture* texture = m_backend.m_resources->Texture(static_cast<uint32_t>(attachment.m_texture));
            if (!texture)
                continue;
            // Each mip level halves the size, so a width of 1024 at level 2 gives 1024 >> 2 = 256.
            width = static_cast<int32_t>(texture->m_width >> attachment.m_level);
            height = static_cast<int32_t>(texture->m_height >> attachment.m_level);
        }
        // Laid out as x, y, width, height. UpdatePipeline converts the scissor to edges when it
        // records it.
        const int32_t area[4] = {0, 0, width, height};
        std::memcpy(m_requested_state.m_viewport, area, sizeof area);
        std::memcpy(m_requested_state.m_scissor, area, sizeof area);
    }
}

// Besides the shader code, a graphics renderer depends on the vertex layouts of the draw. Draw
// must therefore have stored m_draw_vertex_buffers already, and the layout sum is kept on the
// renderer next to the code.
NGL_renderer* D3D12_graphics_job::CreateRenderer()
{
    auto renderer = std::make_unique<D3D12_graphics_renderer>(*this, m_backend);
    if (!renderer->Init(static_cast<uint32_t>(m_requested_state.m_shader_code), m_draw_vertex_buffers))
        return nullptr;
    renderer->m_shader_code = m_requested_state.m_shader_code;
    renderer->m_layout_sum = m_requested_state.m_layout_sum;
    m_renderers.push_back(std::move(renderer));
    return m_renderers.back().get();
}

// Gives -1 when no subpass is current. Callers treat a negative usage as an attachment the subpass
// does not touch.
int32_t D3D12_graphics_job::Usage(size_t attachment) const
{
    if (m_current_subpass >= m_descriptor.m_subpasses.size())
        return -1;
    return NGL_attachment_usage(m_descriptor.m_subpasses[m_current_subpass], attachment);
}

// The result can be null, and the callers skip the attachment in that case. For texture 0 the
// answer depends on the usage, so the same attachment can mean the back buffer in one subpass and
// the depth buffer in another.
D3D12_texture* D3D12_graphics_job::AttachmentTexture(const NGL_attachment& attachment, int32_t usage) const
{
    if (attachment.m_texture != 0)
        return m_backend.m_resources->Texture(static_cast<uint32_t>(attachment.m_texture));
    D3D12_system_buffers& system = *m_backend.m_system_buffers;
    return IsDepthUsage(usage) ? system.m_depth_buffer.get() : &system.CurrentBackBuffer();
}

// The order matters. The base call supplies m_context, and the subpass index must be 0 before
// Usage is asked. The system buffers have to be in their render target and depth write states
// before they are cleared, and the bindings must be collected before BindTargets reads them.
void D3D12_graphics_job::Begin(D3D12_command_context& context)
{
    D3D12_job::Begin(context);
    m_current_subpass = 0;
    // The flag belongs to the context, so a later job on the same context does not record this
    // transition again.
    if (m_uses_system_buffer && !context.m_back_buffer_used) {
        AddResourceBarrier(context, &m_backend.m_system_buffers->CurrentBackBuffer(), 0,
                           D3D12_RESOURCE_STATE_RENDER_TARGET);
        context.m_back_buffer_used = true;
    }
    // The system depth buffer is made in the common state; the first pass that uses it moves it.
    if (m_uses_system_depth)
        AddResourceBarrier(context, m_backend.m_system_buffers->m_depth_buffer.get(), 0, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    ClearAttachments();
    CollectAttachments();
    BindTargets(m_depth_read_only);
}

// Also sets up the state tracking that TransitionAttachments continues. Attachments used by the
// first subpass are taken to be in the state that usage needs already; no barrier is recorded for
// them here.
void D3D12_graphics_job::ClearAttachments()
{
    // -1 marks an attachment that no subpass has used yet.
    m_attachment_states.assign(m_descriptor.m_attachments.size(), -1);
    for (size_t i = 0; i < m_attachment_states.size(); ++i)
        if (Usage(i) >= 0)
            m_attachment_states[i] = static_cast<int32_t>(D3D12_ConvertResourceState(static_cast<NGL_resource_state>(Usage(i))));

    ID3D12GraphicsCommandList* list = m_context->List();
    for (size_t i = 0; i < m_descriptor.m_attachments.size(); ++i) {
        const NGL_attachment& attachment = m_descriptor.m_attachments[i];
        const int32_t usage = Usage(i);
        // Usage refers to subpass 0 here, so an attachment that first appears in a later subpass
        // is not cleared.
        if (attachment.m_load_action != NGL_LOAD_CLEAR || (!IsColorUsage(usage) && !IsDepthUsage(usage)))
            continue;
        D3D12_texture* texture = AttachmentTexture(attachment, usage);
        // For the system buffers the clear value comes from the descriptor registered under
        // texture 0, while the clear itself goes to the real back buffer or depth buffer.
        const D3D12_texture* clear_source = attachment.m_texture == 0 ? m_backend.m_resources->Texture(0) : texture;
        if (!texture || !clear_source)
            continue;
        const Binding binding{texture, attachment.m_texture, static_cast<uint32_t>(i)};
        if (IsColorUsage(usage)) {
            list->ClearRenderTargetView(RenderTargetHandle(binding), clear_source->m_descriptor.m_clear_value, 0, nullptr);
        } else {
            D3D12_CPU_DESCRIPTOR_HANDLE handles[2];
            DepthHandles(binding, handles);
            // A clear writes depth, so it needs the writable view in handles[0], even if the
            // subpass then uses the read-only one. Only the first component of the clear value is
            // used, and stencil is left untouched.
            list->ClearDepthStencilView(handles[0], D3D12_CLEAR_FLAG_DEPTH, clear_source->m_descriptor.m_clear_value[0], 0, 0,
                                        nullptr);
        }
    }
}

// Rebuilds the bindings of the current subpass from nothing. Color targets keep the order of the
// attachments, and this order gives the render target slots; if several attachments have a depth
// usage, the last one is kept.
void D3D12_graphics_job::CollectAttachments()
{
    m_color_bindings.clear();
    m_depth_binding = {};
    m_depth_read_only = false;
    for (size_t i = 0; i < m_descriptor.m_attachments.size(); ++i) {
        const NGL_attachment& attachment = m_descriptor.m_attachments[i];
        const int32_t usage = Usage(i);
        const bool color = usage == NGL_COLOR_ATTACHMENT;
        if (!color && !IsDepthUsage(usage))
            continue;
        D3D12_texture* texture = AttachmentTexture(attachment, usage);
        if (!texture)
            continue;
        // These checks only log. A mismatched attachment is still collected below, and the system
        // buffers are exempt.
        if (attachment.m_texture != 0) {
            const char* kind = color ? "Color" : "Depth";
            if (!texture->m_is_renderable)
                NGL_log_callback("DX12 - GenJob: %s attachment (%d) is not renderable!", kind, attachment.m_texture);
            if (texture->m_is_color != color)
                NGL_log_callback(color ? "DX12 - GenJob: Color attachment (%d) is not a color texture!"
                                       : "DX12 - GenJob: Depth attachment (%d) is not a depth texture!",
                                 attachment.m_texture);
        }
        const Binding binding{texture, attachment.m_texture, static_cast<uint32_t>(i)};
        if (color) {
            m_color_bindings.push_back(binding);
        } else {
            m_depth_binding = binding;
            m_depth_read_only = usage != NGL_DEPTH_ATTACHMENT;
        }
    }
}

// For id 0 the back buffer of the current frame is looked up at each call, since the index moves
// on as frames are presented. A texture has one view per subresource; if there is none, a zero
// handle is returned.
D3D12_CPU_DESCRIPTOR_HANDLE D3D12_graphics_job::RenderTargetHandle(const Binding& binding) const
{
    const D3D12_descriptor_heap& heap = m_backend.m_heaps->m_color_attachment_heap;
    if (binding.m_id == 0)
        return heap.GetCPUHandle(m_backend.m_system_buffers->CurrentRenderTargetIndex());
    const NGL_attachment& attachment = m_descriptor.m_attachments[binding.m_attachment];
    const uint32_t subresource = binding.m_texture->Subresource(attachment.m_level, attachment.m_layer, attachment.m_face);
    const uint32_t index = subresource < binding.m_texture->m_rtv_indices.size() ? binding.m_texture->m_rtv_indices[subresource]
                                                                                 : kNoDescriptor;
    return index == kNoDescriptor ? D3D12_CPU_DESCRIPTOR_HANDLE{} : heap.GetCPUHandle(index);
}

// The system depth buffer has one view, used for both.
void D3D12_graphics_job::DepthHandles(const Binding& binding, D3D12_CPU_DESCRIPTOR_HANDLE handles[2]) const
{
    // A texture's depth views are stored in pairs, the writable one first: subresource 3 has
    // entries 6 and 7, so the list needs at least 8 entries. When the pair is absent both handles
    // are zero.
    const D3D12_descriptor_heap& heap = m_backend.m_heaps->m_depth_attachment_heap;
    const std::vector<uint32_t>& indices = binding.m_texture->m_dsv_indices;
    uint32_t writable = kNoDescriptor;
    uint32_t read_only = kNoDescriptor;
    if (binding.m_id == 0) {
        writable = read_only = m_backend.m_system_buffers->m_dsv_index;
    } else {
        const NGL_attachment& attachment = m_descriptor.m_attachments[binding.m_attachment];
        const size_t subresource = binding.m_texture->Subresource(attachment.m_level, attachment.m_layer, attachment.m_face);
        if (2 * subresource + 1 < indices.size()) {
            writable = indices[2 * subresource];
            read_only = indices[2 * subresource + 1];
        }
    }
    handles[0] = writable == kNoDescriptor ? D3D12_CPU_DESCRIPTOR_HANDLE{} : heap.GetCPUHandle(writable);
    handles[1] = read_only == kNoDescriptor ? D3D12_CPU_DESCRIPTOR_HANDLE{} : heap.GetCPUHandle(read_only);
}

// Reads the bindings left by CollectAttachments. It can be repeated within a subpass, which
// UpdatePipeline does to switch between the writable and the read-only depth view.
void D3D12_graphics_job::BindTargets(bool read_only_depth)
{
    m_rtv_handles.clear();
    for (const Binding& binding : m_color_bindings)
        m_rtv_handles.push_back(RenderTargetHandle(binding));
    const bool depth = m_depth_binding.m_texture != nullptr;
    if (depth)
        DepthHandles(m_depth_binding, m_depth_handles);
    // FALSE says that the handles form an array of separate descriptors, not the start of one
    // contiguous range. Without a depth binding the pointer is null and no depth target is set.
    m_context->List()->OMSetRenderTargets(static_cast<UINT>(m_rtv_handles.size()),
                                          m_rtv_handles.empty() ? nullptr : m_rtv_handles.data(), FALSE,
                                          depth ? &m_depth_handles[read_only_depth ? 1 : 0] : nullptr);
}

// With two subpasses and the second current, 1 + 1 >= 2 holds, so the call logs and changes
// nothing. The pipeline description is not touched here; the next draw sees that the subpass
// differs and updates the target formats.
void D3D12_graphics_job::NextSubpass()
{
    if (!m_context || m_current_subpass + 1 >= m_descriptor.m_subpasses.size()) {
        NGL_log_callback("DX12 - NextSubpass: job (%s) has no further subpass", Name().c_str());
        return;
    }
    // Comes first because Usage, on which the next two calls depend, reads the current subpass.
    ++m_current_subpass;
    TransitionAttachments();
    CollectAttachments();
    BindTargets(m_depth_read_only);
}

// Compares the state each attachment was last left in with the one its new usage needs, and
// gathers the barriers so that they go out together. An attachment this subpass does not use keeps
// its recorded state, from which a later subpass moves it.
void D3D12_graphics_job::TransitionAttachments()
{
    m_barriers.clear();
    for (size_t i = 0; i < m_descriptor.m_attachments.size(); ++i) {
        const int32_t usage = Usage(i);
        if (usage < 0)
            continue;
        const auto state = static_cast<int32_t>(D3D12_ConvertResourceState(static_cast<NGL_resource_state>(usage)));
        // A first use (-1) just records the state, since no earlier one is known to move from.
        if (state == m_attachment_states[i] || m_attachment_states[i] < 0) {
            m_attachment_states[i] = state;
            continue;
        }
        const NGL_attachment& attachment = m_descriptor.m_attachments[i];
        D3D12_texture* texture = AttachmentTexture(attachment, usage);
        if (!texture)
            continue;
        // Only the level, layer and face that the attachment names are moved; other parts of the
        // texture keep their state.
        const uint32_t subresource =
            attachment.m_texture == 0 ? 0 : texture->Subresource(attachment.m_level, attachment.m_layer, attachment.m_face);
        D3D12_RESOURCE_BARRIER barrier{};
        if (D3D12_MakeTransitionBarrier(texture->m_resource.Get(), subresource,
                                        static_cast<D3D12_RESOURCE_STATES>(m_attachment_states[i]),
                                        static_cast<D3D12_RESOURCE_STATES>(state), barrier))
            m_barriers.push_back(barrier);
        m_attachment_states[i] = state;
    }
    IssueBarriers(*m_context, m_barriers);
}

// Acts on the current back buffer whatever the job's own attachments are, so that buffer must be
// in the render target state. The code picks the color by its distance from the red action: 204 -
// 203 = 1 is green.
void D3D12_graphics_job::CustomAction(int32_t code)
{
    static const float kColors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    if (code < NGL_ACTION_CLEAR_NOW_RED || code > NGL_ACTION_CLEAR_NOW_BLUE || !m_context || !m_context->Recording())
        return;
    const D3D12_CPU_DESCRIPTOR_HANDLE handle =
        m_backend.m_heaps->m_color_attachment_heap.GetCPUHandle(m_backend.m_system_buffers->CurrentRenderTargetIndex());
    m_context->List()->ClearRenderTargetView(handle, kColors[code - NGL_ACTION_CLEAR_NOW_RED], 0, nullptr);
}

// A pipeline's formats must match the targets bound when it is used, so this follows the bindings
// made by CollectAttachments. All slots are reset first, otherwise a subpass with fewer targets
// would keep formats of the one before.
void D3D12_graphics_job::UpdateTargetFormats()
{
    m_pipeline_desc.NumRenderTargets = static_cast<UINT>(m_color_bindings.size());
    for (DXGI_FORMAT& format : m_pipeline_desc.RTVFormats)
        format = DXGI_FORMAT_UNKNOWN;
    m_pipeline_desc.DSVFormat = DXGI_FORMAT_UNKNOWN;
    // The description has room for 8 render target formats.
    for (size_t i = 0; i < m_color_bindings.size() && i < 8; ++i)
        m_pipeline_desc.RTVFormats[i] =
            m_color_bindings[i].m_id == 0 ? DXGI_FORMAT_R8G8B8A8_UNORM : m_color_bindings[i].m_texture->m_format;
    if (m_depth_binding.m_texture)
        m_pipeline_desc.DSVFormat =
            m_depth_binding.m_id == 0 ? DXGI_FORMAT_D32_FLOAT : D3D12_GetDepthViewFormat(m_depth_binding.m_texture->m_format);
}

// The first call after Begin resets the description and treats every part as different; later
// calls act only on what NGL_state_difference reports. Some parts end up in the description, some
// on the command list and some in both. Needs m_context, and must run before BindRenderer, which
// asks for a pipeline matching the description.
void D3D12_graphics_job::UpdatePipeline(NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                                        const uint32_t* vertex_buffers, NGL_cull_mode cull)
{
    D3D12_GRAPHICS_PIPELINE_STATE_DESC& d = m_pipeline_desc;
    // The description survives from one Begin to the next, so leftovers of the earlier pass are
    // wiped here. Depth testing starts disabled and stays so in a pass without a depth binding, as
    // the depth step below is then skipped.
    if (!m_state_valid) {
        std::memset(&d, 0, sizeof d);
        d.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
        d.RasterizerState.CullMode = D3D12_CULL_MODE_BACK;
        d.RasterizerState.FrontCounterClockwise = TRUE;
        d.RasterizerState.DepthClipEnable = TRUE;
        D3D12_ResetBlendDesc(d.BlendState);
        d.SampleMask = 0xFFFFFFFF;
        d.SampleDesc = {1, 0};
        d.DepthStencilState.DepthEnable = FALSE;
        d.DepthStencilState.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ALL;
        d.DepthStencilState.DepthFunc = D3D12_COMPARISON_FUNC_LESS;
        d.DepthStencilState.StencilReadMask = 0xFF;
        d.DepthStencilState.StencilWriteMask = 0xFF;
        const D3D12_DEPTH_STENCILOP_DESC keep{D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP,
                                              D3D12_COMPARISON_FUNC_ALWAYS};
        d.DepthStencilState.FrontFace = keep;
        d.DepthStencilState.BackFace = keep;
        UpdateTargetFormats();
    }

    NGL_pipeline_state& requested = m_requested_state;
    const NGL_pipeline_state& applied = m_applied_state;
    requested.m_subpass = static_cast<int32_t>(m_current_subpass);
    requested.m_cull_mode = cull;
    requested.m_primitive = primitive;
    requested.m_shader_code = static_cast<int32_t>(shader_code);
    // Summing the buffers' layout values gives the layout part of the requested state. Ids that
    // name no buffer add nothing.
    uint32_t layout_sum = 0;
    for (uint32_t i = 0; i < vertex_buffer_count; ++i)
        if (const D3D12_vertex_buffer* buffer = m_backend.m_resources->VertexBuffer(vertex_buffers[i]))
            layout_sum += buffer->m_layout_sum;
    requested.m_layout_sum = static_cast<int32_t>(layout_sum);

    // All bits set, so after Begin each step below runs once and the new list receives its
    // topology, viewport and scissor.
    uint32_t bits = 0xFFFFFFFF;
    if (m_state_valid) {
        bits = NGL_state_difference(requested, applied);
        if (bits & NGL_SUBPASS_DIFFERS)
            UpdateTargetFormats();
    }

    ID3D12GraphicsCommandList* list = m_context->List();
    // The pipeline stores just the broad type, while the exact topology is list state: triangle
    // lists and strips share one type but need different topologies.
    if (bits & NGL_PRIMITIVE_DIFFERS) {
        d.PrimitiveTopologyType = D3D12_ConvertTopologyType(primitive);
        list->IASetPrimitiveTopology(D3D12_ConvertPrimitive(primitive));
    }
    if (bits & NGL_CULL_DIFFERS) {
        switch (cull) {
        case NGL_CULL_BACK: d.RasterizerState.CullMode = D3D12_CULL_MODE_BACK; break;
        case NGL_CULL_FRONT: d.RasterizerState.CullMode = D3D12_CULL_MODE_FRONT; break;
        case NGL_CULL_NONE: d.RasterizerState.CullMode = D3D12_CULL_MODE_NONE; break;
        default: break;
        }
    }
    // Blend functions and color masks are handled together because the reset discards both.
    if (bits & (NGL_BLEND_DIFFERS | NGL_COLOR_MASK_DIFFERS)) {
        D3D12_ResetBlendDesc(d.BlendState);
        for (size_t i = 0; i < m_color_bindings.size() && i < 8; ++i)
            D3D12_ConvertBlendFunc(static_cast<NGL_blend_func>(requested.m_blend[i]),
                                   static_cast<uint32_t>(requested.m_color_mask[i]), d.BlendState.RenderTarget[i]);
    }
    const auto depth_func = static_cast<NGL_depth_func>(requested.m_depth_func);
    if ((bits & (NGL_DEPTH_FUNC_DIFFERS | NGL_DEPTH_WRITE_DIFFERS)) && m_depth_binding.m_texture) {
        D3D12_ConvertDepthFunc(depth_func, static_cast<uint32_t>(requested.m_depth_write), d.DepthStencilState);
        if (depth_func == NGL_DEPTH_LESS_WITH_BIAS) {
            d.RasterizerState.DepthBiasClamp = 200.0f;
            d.RasterizerState.SlopeScaledDepthBias = 1.0f;
        }
        // A draw that does not write depth gets the read-only depth view, so the targets are bound
        // again whenever the depth settings change.
        BindTargets(requested.m_depth_write == 0);
    }
    // The depth function also chooses the viewport's depth range, so a change of it records the
    // viewport again even if the rectangle is the same.
    if (bits & (NGL_DEPTH_FUNC_DIFFERS | NGL_VIEWPORT_DIFFERS)) {
        float min_depth = 0.0f;
        float max_depth = 1.0f;
        D3D12_GetViewportDepthRange(depth_func, min_depth, max_depth);
        m_viewport = {static_cast<float>(requested.m_viewport[0]), static_cast<float>(requested.m_viewport[1]),
                      static_cast<float>(requested.m_viewport[2]), static_cast<float>(requested.m_viewport[3]),
                      min_depth, max_depth};
        list->RSSetViewports(1, &m_viewport);
    }
    if (bits & NGL_SCISSOR_DIFFERS) {
        const int32_t* s = requested.m_scissor;
        // Converts x, y, width, height to left, top, right, bottom: {10, 20, 100, 50} becomes {10,
        // 20, 110, 70}.
        m_scissor = {s[0], s[1], s[0] + s[2], s[1] + s[3]};
        list->RSSetScissorRects(1, &m_scissor);
    }
    // Stored last, since applied is a reference to this member and the comparison above needs the
    // old values.
    m_applied_state = requested;
    m_state_valid = true;
}

// State is updated before the renderer is bound, because the shader code, layout sum and pipeline
// description select it. Uniforms follow, as they need the renderer's root signature. Without a
// context or a renderer nothing is drawn.
void D3D12_graphics_job::Draw(NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                              const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                              const void** values)
{
    if (!m_context)
        return;
    UpdatePipeline(primitive, shader_code, vertex_buffer_count, vertex_buffers, cull);
    // Must be in place before BindRenderer, which may create a renderer from this list.
    m_draw_vertex_buffers.assign(vertex_buffers, vertex_buffers + vertex_buffer_count);
    D3D12_renderer* renderer = BindRenderer();
    if (!renderer)
        return;
    BindUniforms(*renderer, values);
    ID3D12GraphicsCommandList* list = m_context->List();
    const D3D12_index_buffer* indices = m_backend.m_resources->IndexBuffer(index_buffer);
    // An unknown index buffer gives up the draw, though the state and uniforms recorded so far
    // stay on the list.
    if (!indices) {
        NGL_log_callback("DX12 - Draw: index buffer %u names no buffer", index_buffer);
        return;
    }
    list->IASetIndexBuffer(&indices->m_view);
    // A buffer's position in the array is its input slot. An id that names no buffer is skipped
    // without moving the later ones to other slots.
    for (uint32_t i = 0; i < vertex_buffer_count; ++i)
        if (const D3D12_vertex_buffer* buffer = m_backend.m_resources->VertexBuffer(vertex_buffers[i]))
            list->IASetVertexBuffers(i, 1, &buffer->m_view);
    // Draws a single instance with all of the buffer's indices, from the first.
    list->DrawIndexedInstanced(indices->m_count, 1, 0, 0, 0);
}

}  // namespace D3D12_backend
