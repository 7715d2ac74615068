/*
 * Turns the calls made on a job into GL commands. Begin binds and clears the first subpass,
 * NextSubpass moves to the following one, and End discards what need not be kept and resets GL
 * state. A draw completes the job's requested state, compares it with the state last applied and
 * issues GL calls for the differences, then binds uniforms and the vertex array; a dispatch does
 * the same for the renderer and uniforms alone. The applied state is kept per job while GL state
 * belongs to the context, so one job's draws must not be mixed with another's between Begin and
 * End.
 */
#include "gl_commands.h"

#include <algorithm>

#include "gl_entry_points.h"
#include "gl_instance.h"
#include "gl_renderers.h"
#include "ngl/ngl_shared_slots.h"

namespace OGL4 {

namespace {

void BindFramebuffer(const OGL_subpass& subpass)
{
    // A subpass with framebuffer 0 draws to the screen. Begin may have just changed which
    // framebuffer that is, so the name is looked up at each bind.
    const GLuint framebuffer = subpass.m_framebuffer != 0 ? subpass.m_framebuffer : Instance()->m_current_default_framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

// Acts on the framebuffer bound at the moment, so discards at the start follow BindFramebuffer and
// discards at the end come before the next bind.
void Invalidate(const std::vector<GLenum>& attachments)
{
    if (!attachments.empty())
        glInvalidateFramebuffer(GL_FRAMEBUFFER, static_cast<GLsizei>(attachments.size()), attachments.data());
}

// OpenGL blending is global: with several colour outputs the setting of the last one is in force.
void ApplyBlend(int32_t func)
{
    if (func == NGL_BLEND_DISABLED) {
        glDisable(GL_BLEND);
        return;
    }
    // The cases below name only the factors that differ from GL_ONE. For
    // NGL_BLEND_ONE_INV_SRC_ALPHA, a source of 0.2 with alpha 0.25 over 0.8 gives 0.2 + 0.75 * 0.8
    // = 0.8.
    GLenum source = GL_ONE, destination = GL_ONE;
    switch (func) {
    case NGL_BLEND_ONE_ONE: break;
    case NGL_BLEND_SRC_ALPHA: source = GL_SRC_ALPHA; destination = GL_ONE_MINUS_SRC_ALPHA; break;
    case NGL_BLEND_DST_COLOR_SRC_COLOR: source = GL_DST_COLOR; destination = GL_SRC_COLOR; break;
    case NGL_BLEND_MULTIPLY: source = GL_DST_COLOR; destination = GL_ZERO; break;
    case NGL_BLEND_ONE_SRC_ALPHA: destination = GL_SRC_ALPHA; break;
    case NGL_BLEND_ONE_INV_SRC_ALPHA: destination = GL_ONE_MINUS_SRC_ALPHA; break;
    // Colour adds up as with premultiplied alpha, while the target's alpha is only multiplied by
    // one minus the source alpha. Starting from 1, two layers of alpha 0.5 leave 0.25, the share
    // of the background that still shows through.
    case NGL_BLEND_ACCUMULATE_INV_SRC_ALPHA:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
        return;
    // An unknown value leaves the earlier blend setting in force.
    default: NGL_log_callback("ERROR: Unhandled blend state!"); return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(source, destination);
}

// Two of the functions change more than the comparison: one narrows the depth range, the other
// turns on polygon offset. PrepareDraw undoes both when the function changes.
void ApplyDepthFunc(int32_t func)
{
    GLenum compare = GL_LESS;
    switch (func) {
    case NGL_DEPTH_DISABLED: glDisable(GL_DEPTH_TEST); return;
    case NGL_DEPTH_LESS: break;
    case NGL_DEPTH_LEQUAL: compare = GL_LEQUAL; break;
    case NGL_DEPTH_EQUAL: compare = GL_EQUAL; break;
    case NGL_DEPTH_GREATER: compare = GL_GREATER; break;
    // The range 1 to 1 gives every fragment the depth 1, so with GL_LEQUAL it passes only where
    // the depth buffer still holds the far value.
    case NGL_DEPTH_TO_FAR: compare = GL_LEQUAL; glDepthRangef(1.0f, 1.0f); break;
    case NGL_DEPTH_LESS_WITH_BIAS:
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 200.0f);
        break;
    case NGL_DEPTH_ALWAYS: compare = GL_ALWAYS; break;
    default: return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compare);
}

void ApplyCull(int32_t cull)
{
    switch (cull) {
    case NGL_CULL_BACK: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
    case NGL_CULL_FRONT: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
    case NGL_CULL_NONE: glDisable(GL_CULL_FACE); break;
    default: break;
    }
}

// Group 0 at every draw; groups 1 and 2 when the renderer was selected; group 3 never.
void BindUniforms(OGL_renderer& renderer, const std::string& subpass_name, uint32_t group_mask,
                  const void** uniform_values)
{
    renderer.m_barrier_bits = 0;
    for (uint32_t group = 0; group < 4; ++group) {
        // Callers pass 1 for group 0 alone or 7 for groups 0, 1 and 2; bit 3 is set by neither.
        if (!(group_mask & (1u << group)))
            continue;
        for (const OGL_uniform& uniform : renderer.m_groups[group]) {
            // The index refers to the caller's array, which must reach as far as the largest index
            // among the bound groups. A null array or entry is logged and skipped, and the draw
            // still goes ahead.
            const void* value = uniform_values ? uniform_values[uniform.m_value_index] : nullptr;
            if (!value)
                NGL_log_callback("not set uniform: %s in %s\n", uniform.m_name.c_str(), subpass_name.c_str());
            else
                renderer.BindUniform(uniform, value);
        }
    }
}

const std::string& SubpassName(const OGL_job& job)
{
    // A job without subpasses goes by its own name.
    return job.m_current_subpass < job.m_subpasses.size() ? job.m_subpasses[job.m_current_subpass].m_name : job.Name();
}

// The renderer of the job for the requested key, built on first use; null when it cannot be,
// then and at every later draw of the key without trying again.
OGL_renderer* SelectRenderer(OGL_job& job, uint32_t vertex_buffer_count, const uint32_t* vertex_buffers)
{
    return job.FindOrBuildRenderer<OGL_renderer>(
        SubpassName(job), [&] { return job.CreateRenderer(vertex_buffer_count, vertex_buffers); });
}

}  // namespace

// Also null while there is no instance, so a call on a job is then ignored. A job that is found
// implies an instance, which is why callers use Instance() unchecked afterwards.
OGL_job* FindJob(uint32_t id)
{
    OGL_instance* instance = Instance();
    return instance ? instance->m_jobs.Find(id) : nullptr;
}

// Clears whatever framebuffer is bound, so BindFramebuffer has to come first. A lone colour
// attachment with texture 0 is the screen and takes a path of its own, without the prepared clear
// lists.
void OGL_subpass::Clear(const OGL_instance& instance) const
{
    if (m_color_attachments.size() == 1 && m_color_attachments[0].m_texture == 0) {
        // The screen clears with texture 0's clear colour as it is now.
        if (m_color_attachments[0].m_load_action == NGL_LOAD_CLEAR) {
            const float* color = instance.m_textures.Find(0)->m_descriptor.m_clear_value;
            glClearColor(color[0], color[1], color[2], color[3]);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        return;
    }
    if (m_clear_per_buffer) {
        // Each draw buffer gets its own value here, and those not listed keep their contents.
        for (const OGL_clear& clear : m_color_clears)
            glClearBufferfv(GL_COLOR, clear.m_buffer, clear.m_value);
        if (!m_depth_clears.empty())
            glClearBufferfv(GL_DEPTH, m_depth_clears[0].m_buffer, m_depth_clears[0].m_value);
    } else {
        // A single glClear gives all draw buffers the first entry's colour. Attachments that
        // differ in clear colour, or of which only some are cleared, therefore need
        // m_clear_per_buffer.
        GLbitfield bits = 0;
        if (!m_color_clears.empty()) {
            const float* color = m_color_clears[0].m_value;
            glClearColor(color[0], color[1], color[2], color[3]);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        if (!m_depth_clears.empty()) {
            glClearDepthf(m_depth_clears[0].m_value[0]);
            bits |= GL_DEPTH_BUFFER_BIT;
        }
        if (bits != 0)
            glClear(bits);
    }
    Invalidate(m_discard_at_start);
}

// Brings the GL context in line with this draw and hands back the GL primitive in mode. Returns
// false when no renderer can be had; the applied state is then left as it was, so the next draw
// finds the same differences again.
bool OGL_job::PrepareDraw(NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                          const uint32_t* vertex_buffers, NGL_cull_mode cull, const void** uniform_values, GLenum& mode)
{
    const OGL_instance& instance = *Instance();
    mode = GL_POINTS;
    if (!m_is_started)
        NGL_log_callback("Error: job (%s) hasn't started!", Name().c_str());
    NGL_pipeline_state& requested = m_requested_state;
    // The sum of the layouts stands for the vertex input when states are compared. Unknown buffer
    // ids add nothing here; BindVertexInputs deals with them later.
    requested.m_layout_sum = 0;
    for (uint32_t slot = 0; slot < vertex_buffer_count; ++slot) {
        if (const OGL_vertex_buffer* buffer = instance.m_vertex_buffers.Find(vertex_buffers[slot]))
            requested.m_layout_sum += static_cast<int32_t>(buffer->m_layout_sum);
    }
    requested.m_cull_mode = cull;
    requested.m_primitive = primitive;
    requested.m_shader_code = static_cast<int32_t>(shader_code);
    // Only the depth-write flag's low byte is OpenGL's depth mask.
    const uint32_t difference = NGL_state_difference(requested, m_applied_state, 0xFF);

    if (difference & NGL_VIEWPORT_DIFFERS)
        glViewport(requested.m_viewport[0], requested.m_viewport[1], requested.m_viewport[2], requested.m_viewport[3]);
    if (difference & NGL_SCISSOR_DIFFERS)
        glScissor(requested.m_scissor[0], requested.m_scissor[1], requested.m_scissor[2], requested.m_scissor[3]);
    uint32_t group_mask = 1;
    // A missing renderer forces a selection even when the requested state has not changed.
    if ((difference & NGL_RENDERER_DIFFERS) || !m_current_renderer) {
        OGL_renderer* renderer = SelectRenderer(*this, vertex_buffer_count, vertex_buffers);
        if (!renderer)
            return false;
        // The program must be current before BindUniforms, as plain uniform calls act on the
        // program in use.
        glUseProgram(renderer->m_program);
        m_current_renderer = renderer;
        // Values of groups 1 and 2 are read only here. Changing one between two draws that keep
        // the same renderer has no effect on the second.
        group_mask = 7;
    }
    auto* renderer = static_cast<OGL_renderer*>(m_current_renderer);
    const OGL_subpass* subpass = m_current_subpass < m_subpasses.size() ? &m_subpasses[m_current_subpass] : nullptr;
    const bool has_depth = subpass && !subpass->m_depth_attachments.empty();
    if (difference & NGL_CULL_DIFFERS)
        ApplyCull(requested.m_cull_mode);
    if (subpass && (difference & NGL_BLEND_DIFFERS)) {
        // Attachments beyond 7 share the last entry, so attachment 9 would use m_blend[7].
        for (uint32_t attachment : subpass->m_color_indices)
            ApplyBlend(requested.m_blend[std::min(attachment, 7u)]);
    }
    if (subpass && (difference & NGL_COLOR_MASK_DIFFERS)) {
        for (uint32_t attachment : subpass->m_color_indices) {
            const int32_t bits = requested.m_color_mask[std::min(attachment, 7u)];
            // Bits 0 to 3 are red, green, blue and alpha: 7 writes colour and leaves alpha alone,
            // 8 writes alpha only.
            glColorMask(bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1);
        }
    }
    if (difference & NGL_DEPTH_FUNC_DIFFERS) {
        // The side effects of the old function are undone before the new one is applied; the other
        // way round, the reset would wipe out what the new function had just set. Going from
        // NGL_DEPTH_LESS_WITH_BIAS to NGL_DEPTH_LESS first turns the offset off, then sets the
        // comparison.
        if (m_applied_state.m_depth_func > 0) {
            if (m_applied_state.m_depth_func == NGL_DEPTH_TO_FAR)
                glDepthRangef(0.0f, 1.0f);
            else if (m_applied_state.m_depth_func == NGL_DEPTH_LESS_WITH_BIAS)
                glDisable(GL_POLYGON_OFFSET_FILL);
            if (!has_depth)
                glDisable(GL_DEPTH_TEST);
        }
        if (has_depth)
            ApplyDepthFunc(requested.m_depth_func);
    }
    if ((difference & NGL_DEPTH_WRITE_DIFFERS) && has_depth)
        glDepthMask((requested.m_depth_write & 0xFF) != 0);
    switch (primitive) {
    case NGL_POINTS: mode = GL_POINTS; break;
    case NGL_LINES: mode = GL_LINES; break;
    case NGL_TRIANGLES: mode = GL_TRIANGLES; break;
    case NGL_PATCH3:
    case NGL_PATCH4:
    case NGL_PATCH16:
        mode = GL_PATCHES;
        // The patch size is context state and needs setting only when the primitive changes,
        // whereas mode is an output and is worked out for each draw.
        if (difference & NGL_PRIMITIVE_DIFFERS) {
            const GLint vertices = primitive == NGL_PATCH3 ? 3 : primitive == NGL_PATCH4 ? 4 : 16;
            EntryPoints().glPatchParameteri(GL_PATCH_VERTICES, vertices);
        }
        break;
    default: NGL_log_callback("unknown primitive type\n"); break;
    }
    BindUniforms(*renderer, SubpassName(*this), group_mask, uniform_values);
    // Recorded last, once the differences have been dealt with, so that the next draw compares
    // against what the context now holds.
    m_applied_state = requested;
    return true;
}

// The compute counterpart of PrepareDraw: only the renderer and its uniforms matter, and the
// fixed-function state is not touched.
bool OGL_job::PrepareDispatch(uint32_t shader_code, const void** uniform_values)
{
    if (!m_is_started)
        NGL_log_callback("Error: job (%s) hasn't started!", Name().c_str());
    // A dispatch has no vertex input, so a sum left by an earlier draw must not take part in
    // choosing the renderer.
    m_requested_state.m_layout_sum = 0;
    m_requested_state.m_shader_code = static_cast<int32_t>(shader_code);
    uint32_t group_mask = 1;
    if ((NGL_state_difference(m_requested_state, m_applied_state) & NGL_RENDERER_DIFFERS) || !m_current_renderer) {
        OGL_renderer* renderer = SelectRenderer(*this, 0, nullptr);
        if (!renderer)
            return false;
        glUseProgram(renderer->m_program);
        m_current_renderer = renderer;
        group_mask = 7;
    }
    BindUniforms(*static_cast<OGL_renderer*>(m_current_renderer), SubpassName(*this), group_mask, uniform_values);
    m_applied_state = m_requested_state;
    return true;
}

void Begin(uint32_t id, uint32_t command_buffer)
{
    OGL_job* found = FindJob(id);
    if (!found)
        return;
    OGL_instance& instance = *Instance();
    OGL_job& job = *found;
    job.m_command_buffer = static_cast<int32_t>(command_buffer);
    // A second Begin without End is only logged; the job still starts over at its first subpass.
    if (job.m_is_started)
        NGL_log_callback("Error: job (%s) has already started!", job.Name().c_str());
    job.m_is_started = true;
    // The context is shared with other jobs and the host, so what this job applied last time no
    // longer describes it.
    job.ForgetAppliedState();
    if (job.m_descriptor.m_kind != 0 || job.m_subpasses.empty())
        return;
    job.m_current_subpass = 0;
    job.m_requested_state.m_subpass = 0;
    const OGL_subpass& subpass = job.m_subpasses[0];
    // With an adapter the screen may be another texture in each frame, so the index is asked for
    // at each such Begin, before the framebuffer is bound. With three textures 0 to 2 are valid;
    // any other index keeps the framebuffer used before.
    if (subpass.m_color_attachments.size() == 1 && subpass.m_color_attachments[0].m_texture == 0 && instance.m_adapter) {
        const uint32_t current = instance.m_adapter->CurrentDefaultTexture();
        if (current < instance.m_default_framebuffers.size())
            instance.m_current_default_framebuffer = instance.m_default_framebuffers[current];
    }
    BindFramebuffer(subpass);
    subpass.Clear(instance);
}

void NextSubpass(uint32_t id)
{
    OGL_job* found = FindJob(id);
    if (!found)
        return;
    OGL_job& job = *found;
    // With two subpasses the first call moves from 0 to 1, and a further call stops here because 1
    // + 1 reaches the count. A job without subpasses stops here too.
    if (job.m_current_subpass + 1 >= job.m_subpasses.size())
        return;  // past the last subpass
    // Has to run while the old subpass's framebuffer is still bound.
    Invalidate(job.m_subpasses[job.m_current_subpass].m_discard_at_end);
    ++job.m_current_subpass;
    job.m_requested_state.m_subpass = static_cast<int32_t>(job.m_current_subpass);
    const OGL_subpass& subpass = job.m_subpasses[job.m_current_subpass];
    BindFramebuffer(subpass);
    subpass.Clear(*Instance());
}

void End(uint32_t id)
{
    OGL_job* found = FindJob(id);
    if (!found)
        return;
    OGL_job& job = *found;
    if (!job.m_is_started)
        NGL_log_callback("Error: job (%s) hasn't started!", job.Name().c_str());
    job.m_is_started = false;
    // The state reset below is for jobs of kind 0; others leave their program and bindings in
    // place.
    if (job.m_descriptor.m_kind != 0)
        return;
    if (job.m_current_subpass < job.m_subpasses.size())
        Invalidate(job.m_subpasses[job.m_current_subpass].m_discard_at_end);
    OGL_instance& instance = *Instance();
    // Goes back to the instance's own vertex array, so that later vertex or index bindings cannot
    // alter one that belongs to a renderer. m_bound_vertex_array mirrors the GL binding and must
    // change along with it.
    if (instance.m_bound_vertex_array != instance.m_vertex_array) {
        glBindVertexArray(instance.m_vertex_array);
        instance.m_bound_vertex_array = instance.m_vertex_array;
    }
    // The next Begin clears before its first draw applies any state, and GL clears obey the
    // scissor test, the colour mask and the depth mask. Left as the last draw set them, they could
    // keep part of the target from being cleared.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDepthRangef(0.0f, 1.0f);
}

// A depth_write of 0x100 counts as off, because its low byte is zero.
void DepthState(uint32_t id, NGL_depth_func func, int32_t depth_write)
{
    // Only the flag's low byte counts here.
    ngl::RequestDepth(FindJob(id), id, func, depth_write & 0xFF);
}

namespace {

// Binds the current renderer's vertex array object for the draw's buffers; the index buffer,
// or null, logged, for an unknown index or vertex buffer id.
const OGL_index_buffer* BindVertexInputs(const OGL_job& job, const uint32_t* vertex_buffers, uint32_t index_buffer)
{
    OGL_instance& instance = *Instance();
    const OGL_index_buffer* indices = instance.m_index_buffers.Find(index_buffer);
    if (!indices) {
        NGL_log_callback("OGL - Draw: Illegal index buffer id: %d!\n", index_buffer);
        return nullptr;
    }
    // Relies on PrepareDraw having succeeded just before, which leaves m_current_renderer set.
    auto& renderer = *static_cast<OGL_renderer*>(job.m_current_renderer);
    const GLuint array = renderer.VertexArrayFor(vertex_buffers, index_buffer);
    if (array == 0) {
        NGL_log_callback("OGL - Draw: Illegal vertex buffer id in job (%s)!\n", job.Name().c_str());
        return nullptr;
    }
    // Consecutive draws with the same buffers skip the bind. This holds only as long as vertex
    // array binds elsewhere update the mirror too.
    if (instance.m_bound_vertex_array != array) {
        glBindVertexArray(array);
        instance.m_bound_vertex_array = array;
    }
    return indices;
}

// An unknown id gives 0, GL's name for no buffer.
GLuint ArgumentBuffer(uint32_t id)
{
    const OGL_vertex_buffer* buffer = Instance()->m_vertex_buffers.Find(id);
    return buffer ? buffer->m_gl_name : 0;
}

// Called after a dispatch so that later commands see what its shader wrote; with no bits gathered
// there is nothing to order.
void MemoryBarrier(const OGL_job& job)
{
    const GLbitfield barriers = static_cast<const OGL_renderer*>(job.m_current_renderer)->m_barrier_bits;
    if (barriers != 0)
        EntryPoints().glMemoryBarrier(barriers);
}

}  // namespace

void Draw(uint32_t id, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
          const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values)
{
    OGL_job* found = FindJob(id);
    if (!found)
        return;
    OGL_job& job = *found;
    GLenum mode = GL_POINTS;
    if (job.PrepareDraw(primitive, shader_code, vertex_buffer_count, vertex_buffers, cull, uniform_values, mode)) {
        // The index buffer comes with the bound vertex array, so the null last argument is byte
        // offset 0 and the draw covers all m_count indices.
        if (const OGL_index_buffer* indices = BindVertexInputs(job, vertex_buffers, index_buffer))
            glDrawElements(mode, static_cast<GLsizei>(indices->m_count), indices->m_gl_type, nullptr);
    }
}

void DrawInstanced(uint32_t id, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                   const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                   const void** uniform_values, uint32_t instance_count)
{
    OGL_job* found = FindJob(id);
    if (!found)
        return;
    OGL_job& job = *found;
    GLenum mode = GL_POINTS;
    if (job.PrepareDraw(primitive, shader_code, vertex_buffer_count, vertex_buffers, cull, uniform_values, mode)) {
        if (const OGL_index_buffer* indices = BindVertexInputs(job, vertex_buffers, index_buffer))
            glDrawElementsInstanced(mode, static_cast<GLsizei>(indices->m_count), indices->m_gl_type, nullptr,
                                    static_cast<GLsizei>(instance_count));
    }
}

void DrawIndirect(uint32_t id, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                  const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                  const void** uniform_values, uint32_t argument_buffer, uint32_t argument_offset)
{
    OGL_job* found = FindJob(id);
    if (!found)
        return;
    OGL_job& job = *found;
    GLenum mode = GL_POINTS;
    if (job.PrepareDraw(primitive, shader_code, vertex_buffer_count, vertex_buffers, cull, uniform_values, mode)) {
        if (const OGL_index_buffer* indices = BindVertexInputs(job, vertex_buffers, index_buffer)) {
            // While a buffer is bound here, GL reads the pointer argument as a byte offset into
            // it. The index count comes from the five 32-bit arguments stored there, not from
            // m_count. A second tightly packed set starts at offset 20, and offsets must be
            // multiples of 4.
            glBindBuffer(GL_DRAW_INDIRECT_BUFFER, ArgumentBuffer(argument_buffer));
            EntryPoints().glDrawElementsIndirect(mode, indices->m_gl_type,
                                                 reinterpret_cast<const void*>(static_cast<uintptr_t>(argument_offset)));
            glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        }
    }
}

bool Dispatch(uint32_t id, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** uniform_values)
{
    OGL_job* found = FindJob(id);
    if (!found)
        return false;
    OGL_job& job = *found;
    // False means that nothing was dispatched.
    if (!job.PrepareDispatch(shader_code, uniform_values))
        return false;
    EntryPoints().glDispatchCompute(x, y, z);
    MemoryBarrier(job);
    return true;
}

// The group counts passed in are ignored; GL reads three 32-bit counts from the argument buffer at
// the given offset, which must be a multiple of 4.
bool DispatchIndirect(uint32_t id, uint32_t shader_code, uint32_t /*x*/, uint32_t /*y*/, uint32_t /*z*/,
                      const void** uniform_values, uint32_t argument_buffer, uint32_t argument_offset)
{
    OGL_job* found = FindJob(id);
    if (!found)
        return false;
    OGL_job& job = *found;
    if (!job.PrepareDispatch(shader_code, uniform_values))
        return false;
    glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, ArgumentBuffer(argument_buffer));
    EntryPoints().glDispatchComputeIndirect(static_cast<GLintptr>(argument_offset));
    glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    MemoryBarrier(job);
    return true;
}

void LineWidth(uint32_t /*job*/, float width)
{
    // Takes effect at once for the whole context. It is not part of a job's state, so End does not
    // reset it.
    glLineWidth(width);
}

// The id matters only for mipmap generation, where it names a texture rather than a job.
void CustomAction(uint32_t id, int32_t action)
{
    OGL_instance& instance = *Instance();
    switch (action) {
    case NGL_ACTION_FINISH_JOB: {
        GLubyte pixel[4];
        // The pixel itself is not used. Reading it back to host memory makes GL complete the
        // rendering it depends on before the call returns.
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        break;
    }
    case NGL_ACTION_UNBIND_PROGRAM:
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE0);
        break;
    case NGL_ACTION_FINISH: glFinish(); break;
    case NGL_ACTION_GENERATE_MIPMAPS:
        if (const OGL_texture* texture = instance.m_textures.Find(id)) {
            // Uses whichever texture unit is active and leaves that unit's target unbound.
            glBindTexture(texture->m_target, texture->m_gl_name);
            glGenerateMipmap(texture->m_target);
            glBindTexture(texture->m_target, 0);
        }
        break;
    case NGL_ACTION_CLEAR_COLOR_RED:
    case NGL_ACTION_CLEAR_COLOR_GREEN:
    case NGL_ACTION_CLEAR_COLOR_BLUE: {
        float* color = instance.m_textures.Find(0)->m_descriptor.m_clear_value;
        // Relies on the three actions having consecutive values: green gives 1, hence the colour
        // 0, 1, 0. Alpha stays as it was. The change shows at the next clear of the screen, which
        // reads texture 0's value at that time.
        for (int channel = 0; channel < 3; ++channel)
            color[channel] = channel == action - NGL_ACTION_CLEAR_COLOR_RED ? 1.0f : 0.0f;
        break;
    }
    // Polygon mode is context state that End does not reset, so it lasts across jobs until the
    // matching end action.
    case NGL_ACTION_WIREFRAME_BEGIN: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    case NGL_ACTION_WIREFRAME_END: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    default: break;
    }
}

void DeleteRenderers(uint32_t id)
{
    if (OGL_job* job = FindJob(id))
        job->ClearRenderers();
}

void Flush()
{
    // Only submits the queued commands; Finish also blocks until they have completed.
    glFlush();
}

void Finish()
{
    glFinish();
}

}  // namespace OGL4
