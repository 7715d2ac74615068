/*
 * Runs jobs on the device context: Begin starts a job and its first subpass, NextSubpass moves on,
 * the draw and dispatch calls bind and issue work, and End unbinds what was used. Before each draw
 * or dispatch the job's requested state is compared with the state last applied, and only the
 * differences are set. A change of renderer clears the old one's slots and marks all uniform lists
 * for upload. The applied state is recorded only once binding has succeeded, so a failed attempt
 * is repeated by the next call.
 */
#include "d3d11_commands.h"

#include <algorithm>
#include <cstring>

#include "d3d11_com.h"
#include "d3d11_instance.h"
#include "d3d11_renderers.h"

namespace D3D11 {

namespace {

// There are 16 sampler slots but 128 shader resource slots, so sampler calls need a limit of their
// own.
constexpr UINT kSamplerSlots = D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT;
constexpr UINT kConstantBufferSlots = D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT;
constexpr UINT kUnorderedAccessSlots = D3D11_PS_CS_UAV_REGISTER_COUNT;

// Patch primitives become lists of 3, 4 or 16 control points. An unknown value is logged and gives
// the undefined topology.
D3D11_PRIMITIVE_TOPOLOGY Topology(int32_t primitive)
{
    switch (primitive) {
    case NGL_POINTS: return D3D11_PRIMITIVE_TOPOLOGY_POINTLIST;
    case NGL_LINES: return D3D11_PRIMITIVE_TOPOLOGY_LINELIST;
    case NGL_TRIANGLES: return D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    case NGL_PATCH3: return D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST;
    case NGL_PATCH4: return D3D11_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST;
    case NGL_PATCH16: return D3D11_PRIMITIVE_TOPOLOGY_16_CONTROL_POINT_PATCHLIST;
    default:
        NGL_log_callback("unknown primitive type\n");
        return D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    }
}

// Null for an unknown id, after logging it; callers have to test the result.
D3D11_job* FindJob(uint32_t id)
{
    D3D11_job* job = Instance()->m_jobs.Find(id);
    if (!job)
        NGL_log_callback("Error: job id %u names no job!", id);
    return job;
}

void Discard(D3D11_instance& instance, const std::vector<ID3D11View*>& views)
{
    // DiscardView needs the 11.1 context. Discarding only tells the driver that the contents are
    // no longer needed, so leaving it out changes no result that may be relied on.
    if (!instance.m_context1)
        return;
    for (ID3D11View* view : views)
        instance.m_context1->DiscardView(view);
}

// The subpass's clears and discards, then its render targets.
void StartSubpass(D3D11_instance& instance, D3D11_job& job)
{
    // A job without subpasses ends here and keeps the targets that are bound.
    if (job.m_current_subpass >= job.m_subpasses.size())
        return;
    const D3D11_subpass& subpass = job.m_subpasses[job.m_current_subpass];
    ID3D11DeviceContext* context = instance.m_context;
    for (const D3D11_color_clear& clear : subpass.m_color_clears) {
        if (clear.m_view)
            context->ClearRenderTargetView(clear.m_view, clear.m_color);
    }
    // The depth value is read through the pointer now, when the subpass starts. Only depth is
    // cleared; the stencil part is left alone.
    for (const D3D11_depth_clear& clear : subpass.m_depth_clears) {
        if (clear.m_view)
            context->ClearDepthStencilView(clear.m_view, D3D11_CLEAR_DEPTH, *clear.m_depth, 0);
    }
    Discard(instance, subpass.m_discard_at_start);
    const auto count = static_cast<UINT>(subpass.m_render_targets.size());
    // This call replaces all bound targets, so those of the previous subpass beyond count are
    // unbound as well. A depth-only subpass has count 0 and passes no array.
    context->OMSetRenderTargets(count, count ? subpass.m_render_targets.data() : nullptr, subpass.m_depth_stencil);
}

// Unsets the slot ranges the renderer used, with the instance's array of null pointers.
void UnbindResources(D3D11_instance& instance, const D3D11_job& job, const D3D11_renderer& renderer)
{
    ID3D11DeviceContext* context = instance.m_context;
    void* const* nulls = instance.m_null_array.data();
    // The highest slot is an index, so one is added: highest 4 clears slots 0 to 4. The result is
    // capped by the API limit and by the length of the null array, which must not be read past its
    // end. Callers test for a negative highest slot, meaning none used, before calling this.
    auto count = [&instance](int32_t highest, UINT limit) {
        return std::min({static_cast<UINT>(highest + 1), limit, static_cast<UINT>(instance.m_null_array.size())});
    };
    auto buffers = reinterpret_cast<ID3D11Buffer* const*>(nulls);
    auto views = reinterpret_cast<ID3D11ShaderResourceView* const*>(nulls);
    auto samplers = reinterpret_cast<ID3D11SamplerState* const*>(nulls);
    if (job.IsCompute()) {
        const int s = NGL_COMPUTE_SHADER;
        if (renderer.m_max_cb_slot[s] >= 0)
            context->CSSetConstantBuffers(0, count(renderer.m_max_cb_slot[s], kConstantBufferSlots), buffers);
        // Only the compute branch clears unordered access views, because BindTexture and
        // BindBuffer bind them to the compute stage alone.
        if (renderer.m_max_uav_slot[s] >= 0)
            context->CSSetUnorderedAccessViews(0, count(renderer.m_max_uav_slot[s], kUnorderedAccessSlots),
                                               reinterpret_cast<ID3D11UnorderedAccessView* const*>(nulls), nullptr);
        if (renderer.m_max_srv_slot[s] >= 0) {
            context->CSSetShaderResources(0, count(renderer.m_max_srv_slot[s], D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT), views);
            // Samplers go by the highest resource slot because BindShaderResource puts a sampler
            // at the same slot number as its view. A highest slot of 20 would ask for 21 samplers
            // and is cut to 16.
            context->CSSetSamplers(0, count(renderer.m_max_srv_slot[s], kSamplerSlots), samplers);
        }
        return;
    }
    const int vs = NGL_VERTEX_SHADER;
    const int ps = NGL_FRAGMENT_SHADER;
    if (renderer.m_max_cb_slot[vs] >= 0)
        context->VSSetConstantBuffers(0, count(renderer.m_max_cb_slot[vs], kConstantBufferSlots), buffers);
    if (renderer.m_max_srv_slot[vs] >= 0) {
        context->VSSetShaderResources(0, count(renderer.m_max_srv_slot[vs], D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT), views);
        context->VSSetSamplers(0, count(renderer.m_max_srv_slot[vs], kSamplerSlots), samplers);
    }
    if (renderer.m_max_cb_slot[ps] >= 0)
        context->PSSetConstantBuffers(0, count(renderer.m_max_cb_slot[ps], kConstantBufferSlots), buffers);
    if (renderer.m_max_srv_slot[ps] >= 0) {
        context->PSSetShaderResources(0, count(renderer.m_max_srv_slot[ps], D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT), views);
        context->PSSetSamplers(0, count(renderer.m_max_srv_slot[ps], kSamplerSlots), samplers);
    }
}

// Bytes of one element, at 4 per component. Zero marks a type that isn't a plain value, which
// UploadList then reports as unhandled.
uint32_t ValueSize(int32_t type)
{
    switch (type) {
    case NGL_FLOAT4X4: return 64;
    case NGL_FLOAT4: case NGL_INT4: case NGL_UINT4: return 16;
    case NGL_FLOAT2: case NGL_INT2: case NGL_UINT2: return 8;
    case NGL_FLOAT: case NGL_INT: case NGL_UINT: return 4;
    default: return 0;
    }
}

// Each stage has its own slot number, and a negative one means the stage doesn't use the resource.
// A null view is still bound and empties the slot, whereas a null sampler leaves the slot's
// sampler as it was.
void BindShaderResource(ID3D11DeviceContext* context, const D3D11_uniform& uniform, ID3D11ShaderResourceView* view,
                        ID3D11SamplerState* sampler)
{
    const int32_t vs = uniform.m_stages[NGL_VERTEX_SHADER];
    const int32_t ps = uniform.m_stages[NGL_FRAGMENT_SHADER];
    const int32_t cs = uniform.m_stages[NGL_COMPUTE_SHADER];
    if (vs >= 0) {
        context->VSSetShaderResources(static_cast<UINT>(vs), 1, &view);
        if (sampler && static_cast<UINT>(vs) < kSamplerSlots)
            context->VSSetSamplers(static_cast<UINT>(vs), 1, &sampler);
    }
    if (ps >= 0) {
        context->PSSetShaderResources(static_cast<UINT>(ps), 1, &view);
        if (sampler && static_cast<UINT>(ps) < kSamplerSlots)
            context->PSSetSamplers(static_cast<UINT>(ps), 1, &sampler);
    }
    if (cs >= 0) {
        context->CSSetShaderResources(static_cast<UINT>(cs), 1, &view);
        if (sampler && static_cast<UINT>(cs) < kSamplerSlots)
            context->CSSetSamplers(static_cast<UINT>(cs), 1, &sampler);
    }
}

// The first value is the texture id; the next three pick a subresource and are read only for that
// uniform type. An unknown id is logged and the slot keeps its binding.
void BindTexture(D3D11_instance& instance, const D3D11_uniform& uniform, const int32_t* value)
{
    D3D11_texture* texture = instance.m_textures.Find(static_cast<uint32_t>(value[0]));
    if (!texture) {
        NGL_log_callback("Error: uniform %s names no texture (%d)!", uniform.m_name.c_str(), value[0]);
        return;
    }
    ID3D11DeviceContext* context = instance.m_context;
    // This binding makes the texture writable by the compute stage; other stages are ignored and
    // no sampler is involved.
    if (uniform.m_binding == 10) {
        const int32_t cs = uniform.m_stages[NGL_COMPUTE_SHADER];
        if (cs >= 0)
            context->CSSetUnorderedAccessViews(static_cast<UINT>(cs), 1, &texture->m_uav, nullptr);
        return;
    }
    ID3D11ShaderResourceView* view = texture->m_srv;
    // A texture with a single subresource uses its whole view. An index outside the list of
    // subresource views falls back to the whole view too.
    if (uniform.m_type == NGL_TEXTURE_SUBRESOURCE && texture->m_subresource_count > 1) {
        const uint32_t index = texture->ViewIndex(static_cast<uint32_t>(value[1]), static_cast<uint32_t>(value[2]),
                                                  static_cast<uint32_t>(value[3]));
        if (index < texture->m_subresource_srvs.size())
            view = texture->m_subresource_srvs[index];
    }
    // Binding 1 takes the texture's own sampler and 2 the comparison sampler shared through the
    // instance; with other bindings no sampler is set.
    ID3D11SamplerState* sampler = nullptr;
    if (uniform.m_binding == 1)
        sampler = texture->m_sampler;
    else if (uniform.m_binding == 2)
        sampler = instance.m_comparison_sampler;
    BindShaderResource(context, uniform, view, sampler);
}

// The first value is the buffer id. Byte offset and size follow only for the range type, so a
// plain buffer uniform may point to a single number.
void BindBuffer(D3D11_instance& instance, const D3D11_uniform& uniform, const uint32_t* value)
{
    D3D11_vertex_buffer* buffer = instance.m_vertex_buffers.Find(value[0]);
    if (!buffer) {
        NGL_log_callback("Error: uniform %s names no buffer (%u)!", uniform.m_name.c_str(), value[0]);
        return;
    }
    const bool is_range = uniform.m_type == NGL_BUFFER_SUBRESOURCE;
    // For buffers, binding 1 selects unordered access on the compute stage, whereas BindTexture
    // uses the same number to choose a sampler.
    if (uniform.m_binding == 1) {
        ID3D11UnorderedAccessView* view = is_range ? buffer->RangeUAV(value[1], value[2]) : buffer->m_uav;
        const int32_t cs = uniform.m_stages[NGL_COMPUTE_SHADER];
        if (cs >= 0)
            instance.m_context->CSSetUnorderedAccessViews(static_cast<UINT>(cs), 1, &view, nullptr);
        return;
    }
    ID3D11ShaderResourceView* view = is_range ? buffer->RangeSRV(value[1], value[2]) : buffer->m_srv;
    BindShaderResource(instance.m_context, uniform, view, nullptr);
}

// Maps the list's constant buffers with discard, writes every value the caller gave and binds
// the resources.
void UploadList(D3D11_instance& instance, const D3D11_job& job, D3D11_renderer& renderer, int list,
                const void** values)
{
    ID3D11DeviceContext* context = instance.m_context;
    // Works in three passes: map the constant buffers of all stages, write the values, unmap. One
    // uniform can belong to several stages, so all of their buffers have to be mapped before the
    // first value is written.
    for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        D3D11_ubo& ubo = renderer.m_ubos[list][stage];
        if (ubo.m_size == 0 || !ubo.m_buffer)
            continue;
        D3D11_MAPPED_SUBRESOURCE mapped{};
        // Discard hands out fresh memory, so earlier draws still queued on the GPU keep their
        // values. The old contents are lost with it, so every value of the list has to be written
        // again, not just changed ones.
        Check(context->Map(ubo.m_buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped));
        // Also serves as the flag by which the later loops tell which stages to write and unmap.
        ubo.m_mapped = mapped.pData;
        const auto slot = static_cast<UINT>(ubo.m_slot);
        if (stage == NGL_VERTEX_SHADER)
            context->VSSetConstantBuffers(slot, 1, &ubo.m_buffer);
        else if (stage == NGL_FRAGMENT_SHADER)
            context->PSSetConstantBuffers(slot, 1, &ubo.m_buffer);
        else if (stage == NGL_COMPUTE_SHADER)
            context->CSSetConstantBuffers(slot, 1, &ubo.m_buffer);
    }
    for (const D3D11_uniform& uniform : renderer.m_uniforms[list]) {
        // A negative index means the uniform has no place in the caller's array; it is skipped
        // without a message.
        if (uniform.m_value_index < 0)
            continue;
        // A null array counts as every value being unset. Each such uniform is logged and the draw
        // still goes ahead.
        const void* value = values ? values[uniform.m_value_index] : nullptr;
        if (!value) {
            NGL_log_callback("not set uniform: %s in %s\n", uniform.m_name.c_str(), job.SubpassName().c_str());
            continue;
        }
        if (uniform.m_type == NGL_TEXTURE || uniform.m_type == NGL_TEXTURE_SUBRESOURCE) {
            BindTexture(instance, uniform, static_cast<const int32_t*>(value));
        } else if (uniform.m_type == NGL_BUFFER || uniform.m_type == NGL_BUFFER_SUBRESOURCE) {
            BindBuffer(instance, uniform, static_cast<const uint32_t*>(value));
        } else if (const uint32_t size = ValueSize(uniform.m_type)) {
            // A count of 0 is treated as one element: NGL_FLOAT4 takes 16 bytes with count 0 or 1,
            // and 48 with count 3.
            const uint32_t bytes = size * static_cast<uint32_t>(std::max(1, uniform.m_count));
            for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
                const D3D11_ubo& ubo = renderer.m_ubos[list][stage];
                // For plain values the stage entry is a byte offset into that stage's constant
                // buffer, while for textures and buffers it is a slot.
                const int32_t offset = uniform.m_stages[stage];
                if (offset < 0 || !ubo.m_mapped || static_cast<uint32_t>(offset) >= ubo.m_size)
                    continue;
                // The copy is cut at the end of the buffer: 48 bytes at offset 48 of a 64-byte
                // buffer write only the first 16.
                std::memcpy(static_cast<uint8_t*>(ubo.m_mapped) + offset, value,
                            std::min(bytes, ubo.m_size - static_cast<uint32_t>(offset)));
            }
        } else {
            NGL_log_callback("Warning!! Unhandled bind uniform!!\n");
        }
    }
    // Direct3D requires the buffers to be unmapped before a draw or dispatch uses them.
    for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        D3D11_ubo& ubo = renderer.m_ubos[list][stage];
        if (ubo.m_mapped) {
            context->Unmap(ubo.m_buffer, 0);
            ubo.m_mapped = nullptr;
        }
    }
}

// List 0 is uploaded for every draw and dispatch. Lists 1 and 2 are uploaded only while flagged,
// so a change to their values reaches the GPU only if the flag is set again; SwitchRenderer sets
// all flags.
void UploadUniforms(D3D11_instance& instance, D3D11_job& job, D3D11_renderer& renderer, const void** values)
{
    UploadList(instance, job, renderer, 0, values);
    for (int list = 1; list < 3; ++list) {
        if (job.m_upload_lists[list])
            UploadList(instance, job, renderer, list, values);
    }
    std::fill(std::begin(job.m_upload_lists), std::end(job.m_upload_lists), false);
}

// Finds or builds the renderer for the requested key and makes it current; false when none can
// be built.
bool SwitchRenderer(D3D11_instance& instance, D3D11_job& job, uint32_t vertex_buffer_count, const uint32_t* vertex_buffers)
{
    D3D11_renderer* renderer = job.FindOrBuildRenderer<D3D11_renderer>(
        job.SubpassName(), [&] { return job.CreateRenderer(vertex_buffer_count, vertex_buffers); });
    // The old renderer stays current and bound. The callers then return before recording the
    // applied state, so the next call tries again.
    if (!renderer)
        return false;
    // Must come before the new renderer is bound, and uses the old one's slot counts. Otherwise
    // slots the new renderer doesn't use would keep their resources, and one still bound as input
    // could clash with its use as an output.
    if (job.m_current_renderer)
        UnbindResources(instance, job, *static_cast<D3D11_renderer*>(job.m_current_renderer));
    job.m_current_renderer = renderer;
    ID3D11DeviceContext* context = instance.m_context;
    if (job.IsCompute()) {
        context->CSSetShader(renderer->m_compute_shader, nullptr, 0);
    } else {
        context->VSSetShader(renderer->m_vertex_shader, nullptr, 0);
        context->PSSetShader(renderer->m_pixel_shader, nullptr, 0);
        context->IASetInputLayout(renderer->m_input_layout);
    }
    // The new renderer has constant buffers of its own, so no list can be taken as already
    // uploaded.
    std::fill(std::begin(job.m_upload_lists), std::end(job.m_upload_lists), true);
    return true;
}

// Completes the requested state, applies what differs, then uploads uniforms and binds vertex
// buffers. The topology is only handed back; PrepareIndexedDraw sets it once the index buffer is
// known to exist. False means no renderer was available and nothing may be drawn.
bool BindForDraw(D3D11_job& job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                 const uint32_t* vertex_buffers, NGL_cull_mode cull, const void** values,
                 D3D11_PRIMITIVE_TOPOLOGY& topology)
{
    D3D11_instance& instance = *Instance();
    ID3D11DeviceContext* context = instance.m_context;
    // Only logged; binding carries on.
    if (!job.m_is_started)
        NGL_log_callback("Error: job (%s) hasn't started!", job.SubpassName().c_str());
    NGL_pipeline_state& requested = job.m_requested_state;
    requested.m_subpass = static_cast<int32_t>(job.m_current_subpass);
    requested.m_cull_mode = cull;
    requested.m_primitive = primitive;
    requested.m_shader_code = static_cast<int32_t>(shader_code);
    // Adds up the layout sums of the given buffers as part of the requested state. A null array
    // and unknown ids add nothing.
    int32_t layout_sum = 0;
    for (uint32_t i = 0; vertex_buffers && i < vertex_buffer_count; ++i) {
        if (const D3D11_vertex_buffer* buffer = instance.m_vertex_buffers.Find(vertex_buffers[i]))
            layout_sum += static_cast<int32_t>(buffer->m_layout_sum);
    }
    requested.m_layout_sum = layout_sum;

    const uint32_t mask = NGL_state_difference(requested, job.m_applied_state);
    if (mask & (NGL_VIEWPORT_DIFFERS | NGL_DEPTH_FUNC_DIFFERS)) {
        const int32_t* v = requested.m_viewport;
        // With NGL_DEPTH_TO_FAR both ends of the depth range are 1, so everything lands on the far
        // plane: depth 0.3 becomes 1 + 0.3 * (1 - 1) = 1. This is why a changed depth function
        // also sets the viewport again.
        const float min_depth = requested.m_depth_func == NGL_DEPTH_TO_FAR ? 1.0f : 0.0f;
        const D3D11_VIEWPORT viewport{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                                      static_cast<float>(v[3]), min_depth, 1.0f};
        context->RSSetViewports(1, &viewport);
    }
    if (mask & NGL_SCISSOR_DIFFERS) {
        const int32_t* s = requested.m_scissor;
        // The scissor is kept as x, y, width and height, but Direct3D wants edges: 10, 20, 100, 50
        // becomes left 10, top 20, right 110, bottom 70.
        const D3D11_RECT rect{s[0], s[1], s[0] + s[2], s[1] + s[3]};
        context->RSSetScissorRects(1, &rect);
    }
    if ((mask & NGL_RENDERER_DIFFERS) && !SwitchRenderer(instance, job, vertex_buffer_count, vertex_buffers))
        return false;
    // Needed even if no renderer change was found, since the job may have none.
    auto* renderer = static_cast<D3D11_renderer*>(job.m_current_renderer);
    if (!renderer)
        return false;
    // The rasterizer state is chosen by cull mode and depth function together, so a change in
    // either one selects it anew.
    if (mask & (NGL_CULL_DIFFERS | NGL_DEPTH_FUNC_DIFFERS))
        context->RSSetState(instance.RasterizerState(requested.m_cull_mode, requested.m_depth_func));
    // A null blend factor stands for 1 in all four channels.
    if (mask & (NGL_BLEND_DIFFERS | NGL_COLOR_MASK_DIFFERS))
        context->OMSetBlendState(instance.BlendState(requested), nullptr, D3D11_DEFAULT_SAMPLE_MASK);
    if (mask & (NGL_DEPTH_FUNC_DIFFERS | NGL_DEPTH_WRITE_DIFFERS))
        context->OMSetDepthStencilState(instance.DepthStencilState(requested.m_depth_func, requested.m_depth_write), 0);
    topology = Topology(primitive);
    UploadUniforms(instance, job, *renderer, values);

    // Each binding pairs an input slot with a position in the caller's array. Missing positions
    // and unknown ids are passed over, leaving the slot as it was.
    for (const auto& [slot, position] : renderer->m_vertex_bindings) {
        if (!vertex_buffers || position >= vertex_buffer_count)
            continue;
        D3D11_vertex_buffer* buffer = instance.m_vertex_buffers.Find(vertex_buffers[position]);
        if (!buffer)
            continue;
        if (buffer->m_storage_buffer) {
            // Made once and then kept with the buffer until Release. It has the same size as the
            // storage buffer, as CopyResource requires.
            if (!buffer->m_vertex_buffer) {
                D3D11_BUFFER_DESC desc{};
                desc.ByteWidth = static_cast<UINT>(buffer->m_size);
                desc.Usage = D3D11_USAGE_DEFAULT;
                desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
                Check(instance.m_device->CreateBuffer(&desc, nullptr, &buffer->m_vertex_buffer));
            }
            // Repeated for every draw, because a dispatch may have written to the storage buffer
            // since the last copy.
            context->CopyResource(buffer->m_vertex_buffer, buffer->m_storage_buffer);
        }
        const UINT stride = buffer->m_stride;
        const UINT offset = 0;
        context->IASetVertexBuffers(slot, 1, &buffer->m_vertex_buffer, &stride, &offset);
    }
    // Stays last: an early return or exception above leaves the old applied state, so the next
    // draw sees the same differences and sets them again.
    job.m_applied_state = requested;
    return true;
}

// The compute counterpart of BindForDraw. Viewport, blend and depth settings don't affect compute
// work, so only a renderer difference is acted on, and the uniforms are uploaded every time.
bool BindForDispatch(D3D11_job& job, uint32_t shader_code, const void** values)
{
    D3D11_instance& instance = *Instance();
    if (!job.m_is_started)
        NGL_log_callback("Error: job (%s) hasn't started!", job.SubpassName().c_str());
    NGL_pipeline_state& requested = job.m_requested_state;
    requested.m_shader_code = static_cast<int32_t>(shader_code);
    // No vertex buffers take part, so the sum is always 0 here.
    requested.m_layout_sum = 0;
    if ((NGL_state_difference(requested, job.m_applied_state) & NGL_RENDERER_DIFFERS) && !SwitchRenderer(instance, job, 0, nullptr))
        return false;
    auto* renderer = static_cast<D3D11_renderer*>(job.m_current_renderer);
    if (!renderer)
        return false;
    UploadUniforms(instance, job, *renderer, values);
    job.m_applied_state = requested;
    return true;
}

// The buffer indirect arguments are read from.
ID3D11Buffer* ArgumentBuffer(uint32_t id)
{
    const D3D11_vertex_buffer* buffer = Instance()->m_vertex_buffers.Find(id);
    if (!buffer) {
        NGL_log_callback("Error: argument buffer %u names no buffer!", id);
        return nullptr;
    }
    return buffer->m_storage_buffer ? buffer->m_storage_buffer : buffer->m_vertex_buffer;
}

// Binds for drawing and sets the index buffer and topology; null when nothing is to be drawn.
const D3D11_index_buffer* PrepareIndexedDraw(uint32_t job_id, NGL_primitive primitive, uint32_t shader_code,
                                             uint32_t vertex_buffer_count, const uint32_t* vertex_buffers,
                                             uint32_t index_buffer, NGL_cull_mode cull, const void** values)
{
    D3D11_instance& instance = *Instance();
    D3D11_job* job = FindJob(job_id);
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    if (!job || !BindForDraw(*job, primitive, shader_code, vertex_buffer_count, vertex_buffers, cull, values, topology))
        return nullptr;
    const D3D11_index_buffer* indices = instance.m_index_buffers.Find(index_buffer);
    // By now the pipeline state and uniforms are already bound and recorded as applied; only the
    // draw itself is dropped.
    if (!indices) {
        NGL_log_callback("Error: index buffer %u names no buffer!", index_buffer);
        return nullptr;
    }
    instance.m_context->IASetIndexBuffer(indices->m_buffer, indices->m_dxgi_format, 0);
    instance.m_context->IASetPrimitiveTopology(topology);
    return indices;
}

}  // namespace

void Begin(uint32_t id, uint32_t)
{
    D3D11_instance& instance = *Instance();
    D3D11_job* job = FindJob(id);
    if (!job)
        return;
    // Starting twice is logged, and the job is then started afresh.
    if (job->m_is_started)
        NGL_log_callback("Error: job (%s) has already started!", job->SubpassName().c_str());
    job->m_is_started = true;
    // Other jobs may have changed the context since this one last ran, so earlier applied state
    // can't be relied on.
    job->ForgetAppliedState();
    // Compute jobs have no render targets to clear or bind.
    if (job->IsCompute())
        return;
    job->m_current_subpass = 0;
    StartSubpass(instance, *job);
}

void NextSubpass(uint32_t id)
{
    D3D11_instance& instance = *Instance();
    D3D11_job* job = FindJob(id);
    // On the last subpass the call does nothing. Adding 1 on the left, rather than subtracting
    // from the size, keeps an empty list from wrapping around to a huge unsigned number.
    if (!job || job->m_current_subpass + 1 >= job->m_subpasses.size())
        return;
    // Has to come before the increment, as these discards belong to the subpass being left.
    Discard(instance, job->m_subpasses[job->m_current_subpass].m_discard_after_job);
    ++job->m_current_subpass;
    StartSubpass(instance, *job);
}

void End(uint32_t id)
{
    D3D11_instance& instance = *Instance();
    D3D11_job* job = FindJob(id);
    if (!job)
        return;
    if (!job->m_is_started)
        NGL_log_callback("Error: job (%s) hasn't started!", job->SubpassName().c_str());
    job->m_is_started = false;
    ID3D11DeviceContext* context = instance.m_context;
    // Covers the last subpass reached; NextSubpass has already handled those before it.
    if (!job->IsCompute() && job->m_current_subpass < job->m_subpasses.size())
        Discard(instance, job->m_subpasses[job->m_current_subpass].m_discard_after_job);
    // A job that never drew or dispatched may have no renderer, and then there are no slots or
    // shaders to clear.
    if (job->m_current_renderer) {
        UnbindResources(instance, *job, *static_cast<D3D11_renderer*>(job->m_current_renderer));
        if (job->IsCompute()) {
            context->CSSetShader(nullptr, nullptr, 0);
        } else {
            context->VSSetShader(nullptr, nullptr, 0);
            context->PSSetShader(nullptr, nullptr, 0);
        }
    }
    // One null target and no depth view unbind all outputs, so that a later job can read them as
    // textures. Direct3D doesn't let a resource be bound for writing and reading at once.
    ID3D11RenderTargetView* none = nullptr;
    context->OMSetRenderTargets(1, &none, nullptr);
}

// A null result from the preparation has already been logged or follows from a missing renderer,
// so the draw is simply left out.
void Draw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
          const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values)
{
    if (const D3D11_index_buffer* indices = PrepareIndexedDraw(job, primitive, shader_code, vertex_buffer_count,
                                                               vertex_buffers, index_buffer, cull, uniform_values))
        Instance()->m_context->DrawIndexed(indices->m_count, 0, 0);
}

void DrawInstanced(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                   const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                   const void** uniform_values, uint32_t instance_count)
{
    // Draws the whole index buffer for each instance, with start index, base vertex and first
    // instance all 0.
    if (const D3D11_index_buffer* indices = PrepareIndexedDraw(job, primitive, shader_code, vertex_buffer_count,
                                                               vertex_buffers, index_buffer, cull, uniform_values))
        Instance()->m_context->DrawIndexedInstanced(indices->m_count, instance_count, 0, 0, 0);
}

void DrawIndirect(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                  const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                  const void** uniform_values, uint32_t argument_buffer, uint32_t argument_offset)
{
    // Index and instance counts come from the argument buffer, so the returned index buffer is
    // only tested for null.
    if (!PrepareIndexedDraw(job, primitive, shader_code, vertex_buffer_count, vertex_buffers, index_buffer, cull,
                            uniform_values))
        return;
    if (ID3D11Buffer* arguments = ArgumentBuffer(argument_buffer))
        Instance()->m_context->DrawIndexedInstancedIndirect(arguments, argument_offset);
}

// The three sizes count thread groups, not threads. False means the job is unknown or has no
// renderer, and nothing was dispatched.
bool Dispatch(uint32_t id, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** uniform_values)
{
    D3D11_job* job = FindJob(id);
    if (!job || !BindForDispatch(*job, shader_code, uniform_values))
        return false;
    Instance()->m_context->Dispatch(x, y, z);
    return true;
}

// The three unnamed group counts are ignored; the GPU reads them from the argument buffer at the
// given byte offset.
bool DispatchIndirect(uint32_t id, uint32_t shader_code, uint32_t, uint32_t, uint32_t, const void** uniform_values,
                      uint32_t argument_buffer, uint32_t argument_offset)
{
    D3D11_job* job = FindJob(id);
    if (!job || !BindForDispatch(*job, shader_code, uniform_values))
        return false;
    ID3D11Buffer* arguments = ArgumentBuffer(argument_buffer);
    if (!arguments)
        return false;
    Instance()->m_context->DispatchIndirect(arguments, argument_offset);
    return true;
}

void CustomAction(uint32_t, int32_t action)
{
    static const float kColors[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Relies on the red, green and blue actions being consecutive: their distance from red, 0 to
    // 2, is the row of the table. Other actions are ignored.
    if (action < NGL_ACTION_CLEAR_COLOR_RED || action > NGL_ACTION_CLEAR_COLOR_BLUE)
        return;
    const float* color = kColors[action - NGL_ACTION_CLEAR_COLOR_RED];
    // Texture 0 is treated as the screen. Three components are copied, so a fourth one of the
    // clear value keeps what it had.
    if (D3D11_texture* screen = Instance()->m_textures.Find(0))
        std::copy(color, color + 3, screen->m_descriptor.m_clear_value);
}

}  // namespace D3D11
