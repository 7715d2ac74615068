/*
 * Measures the OpenGL back end's draws and dispatches with GL queries and adds up the bytes held
 * by its live textures and buffers. BeginStatistic attaches the caller's record to the instance
 * and swaps the counting functions into the global table; these wrap the plain Draw and Dispatch
 * and file their numbers under the job. Draw queries are only started and ended while drawing, and
 * GetStatistic waits for their results later, whereas a dispatch is waited for on the spot. A
 * frame runs BeginStatistic, the draws, EndStatistic, GetStatistic, and the record must stay alive
 * while the instance points to it.
 */
#include "gl_statistics.h"

#include <algorithm>

#include "gl_buffers.h"
#include "gl_commands.h"
#include "gl_entry_points.h"
#include "gl_instance.h"
#include "gl_renderers.h"

namespace OGL4 {

namespace {

// Indexed by the same query number as m_query_flags, m_query_names and m_results, so an entry may
// only move together with the meaning of that index in the record.
constexpr GLenum kQueryTargets[NGL_STATISTICS_QUERY_COUNT] = {
    GL_PRIMITIVES_SUBMITTED_ARB,
    GL_VERTICES_SUBMITTED_ARB,
    GL_VERTEX_SHADER_INVOCATIONS_ARB,
    GL_TESS_CONTROL_SHADER_PATCHES_ARB,
    GL_TESS_EVALUATION_SHADER_INVOCATIONS_ARB,
    GL_GEOMETRY_SHADER_INVOCATIONS,
    GL_GEOMETRY_SHADER_PRIMITIVES_EMITTED_ARB,
    GL_FRAGMENT_SHADER_INVOCATIONS_ARB,
    GL_CLIPPING_INPUT_PRIMITIVES_ARB,
    GL_CLIPPING_OUTPUT_PRIMITIVES_ARB,
    GL_PRIMITIVES_GENERATED,
    GL_SAMPLES_PASSED,
    GL_TIME_ELAPSED,
};

// Room set aside per subpass, so that up to 128 draws are appended without reallocating in the
// middle of a frame; further draws still work and grow the vector.
constexpr size_t kReservedDraws = 128;

bool Counting()
{
    const OGL_instance* instance = Instance();
    return instance && instance->Integer(NGL_PIPELINE_STATISTICS) != 0;
}

// Waits until the query has its result, reads it and deletes the query.
uint64_t ReadQuery(uint32_t& name)
{
    GLuint available = 0;
    while (available == 0)
        glGetQueryObjectuiv(name, GL_QUERY_RESULT_AVAILABLE, &available);
    // Elapsed time is counted in nanoseconds, which would overflow 32 bits after about 4.3
    // seconds.
    GLuint64 result = 0;
    EntryPoints().glGetQueryObjectui64v(name, GL_QUERY_RESULT, &result);
    glDeleteQueries(1, &name);
    // Zero marks the query as read, which lets a second GetStatistic skip it.
    name = 0;
    return result;
}

// The job's entry, or null for a job created after BeginStatistic.
NGL_job_statistics* JobEntry(NGL_statistics& record, uint32_t job)
{
    return job < record.m_jobs.size() ? &record.m_jobs[job] : nullptr;
}

// Appends a draw entry to the job's current subpass and starts one query per enabled flag. A job
// or subpass that the record has no entry for is drawn uncounted.
void BeginDrawQueries(NGL_statistics& record, uint32_t job)
{
    NGL_job_statistics* entry = JobEntry(record, job);
    if (!entry)
        return;
    const OGL_job* gl_job = FindJob(job);
    if (!gl_job)
        return;
    entry->m_used = 1;
    if (gl_job->m_current_subpass >= entry->m_subpasses.size())
        return;
    NGL_draw_statistics& draw = entry->m_subpasses[gl_job->m_current_subpass].m_draws.emplace_back();
    for (int query = 0; query < NGL_STATISTICS_QUERY_COUNT; ++query) {
        if (record.m_query_flags[query])
            draw.m_query_targets[query] = kQueryTargets[query];
    }
    // The enabled queries all run over the same draw; GL allows this because each has a target of
    // its own, and one target takes only one active query.
    for (int query = 0; query < NGL_STATISTICS_QUERY_COUNT; ++query) {
        if (!record.m_query_flags[query])
            continue;
        glGenQueries(1, &draw.m_query_names[query]);
        glBeginQuery(draw.m_query_targets[query], draw.m_query_names[query]);
    }
}

// Repeats the checks of BeginDrawQueries, so that a draw for which no queries were started does
// not end any. The query flags must not change between the two calls, or starts and ends no longer
// pair up.
void EndDrawQueries(NGL_statistics& record, uint32_t job)
{
    const NGL_job_statistics* entry = JobEntry(record, job);
    if (!entry)
        return;
    const OGL_job* gl_job = FindJob(job);
    if (!gl_job || gl_job->m_current_subpass >= entry->m_subpasses.size())
        return;
    const NGL_draw_statistics& draw = entry->m_subpasses[gl_job->m_current_subpass].m_draws.back();
    for (int query = 0; query < NGL_STATISTICS_QUERY_COUNT; ++query) {
        if (record.m_query_flags[query])
            glEndQuery(draw.m_query_targets[query]);
    }
}

bool IsSampledTextureType(GLenum type)
{
    return type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_ARRAY || type == GL_SAMPLER_CUBE ||
           type == GL_SAMPLER_2D_SHADOW || type == GL_SAMPLER_2D_ARRAY_SHADOW;
}

// Notes the name of each texture the draw sampled, keyed by texture id, so a texture used by many
// draws appears once. Only the first three of the renderer's four uniform groups are searched.
void NoteSampledTextures(NGL_statistics& record, const OGL_job& job, const void** uniform_values)
{
    const auto* renderer = static_cast<const OGL_renderer*>(job.m_current_renderer);
    if (!renderer || !uniform_values)
        return;
    const OGL_instance& instance = *Instance();
    for (int group = 0; group < 3; ++group) {
        for (const OGL_uniform& uniform : renderer->m_groups[group]) {
            const void* value = uniform_values[uniform.m_value_index];
            if (uniform.m_kind != NGL_TEXTURE || !value || !IsSampledTextureType(uniform.m_gl_type))
                continue;
            // The value of a texture uniform points to the texture's id in the table, not to a GL
            // name.
            const uint32_t texture = *static_cast<const uint32_t*>(value);
            if (const OGL_texture* found = instance.m_textures.Find(texture))
                record.m_sampled_textures[texture] = found->m_descriptor.m_name;
        }
    }
}

// Bytes of one level of the format: block formats by their 4 x 4 or 6 x 6 blocks.
uint64_t LevelBytes(NGL_format format, uint64_t width, uint64_t height)
{
    // Partial blocks at the edges count whole: a 5 x 5 level in 4 x 4 blocks of 8 bytes takes 2 *
    // 2 * 8 = 32 bytes.
    const auto blocks = [&](uint64_t side, uint64_t block_bytes) {
        return ((width + side - 1) / side) * ((height + side - 1) / side) * block_bytes;
    };
    switch (format) {
    case NGL_ETC2_RGB8: case NGL_ETC2_SRGB8: case NGL_ETC2_RGB8_A1: case NGL_ETC2_SRGB8_A1:
    case NGL_DXT1_RGB: case NGL_DXT1_RGBA: case NGL_DXT1_SRGB: case NGL_DXT1_SRGB_A:
        return blocks(4, 8);
    case NGL_ETC2_RGBA8: case NGL_ETC2_SRGB8_A8: case NGL_DXT5_RGBA: case NGL_DXT5_SRGB_A:
    case NGL_ASTC_4x4_RGBA: case NGL_ASTC_4x4_SRGB:
        return blocks(4, 16);
    case NGL_ASTC_6x6_RGBA: case NGL_ASTC_6x6_SRGB:
        return blocks(6, 16);
    case NGL_R8_UINT: case NGL_R8_UNORM: return width * height;
    case NGL_R8_G8_UINT: case NGL_R8_G8_UNORM: case NGL_R16_UINT: case NGL_R16_FLOAT: case NGL_D16_UNORM:
        return width * height * 2;
    case NGL_R8_G8_B8_UNORM: case NGL_R8_G8_B8_SRGB: return width * height * 3;
    case NGL_R16_G16_B16_FLOAT: return width * height * 6;
    case NGL_R32_G32_FLOAT: case NGL_R16_G16_B16_A16_FLOAT: return width * height * 8;
    case NGL_R32_G32_B32_FLOAT: return width * height * 12;
    case NGL_R32_G32_B32_A32_FLOAT: return width * height * 16;
    default: return width * height * 4;
    }
}

// The texture's storage from its descriptor as last generated: every level, layer and face.
uint64_t TextureBytes(const NGL_texture_descriptor& descriptor)
{
    uint64_t layers = descriptor.m_type == NGL_TEXTURE_CUBE       ? 6
                      : descriptor.m_type == NGL_TEXTURE_2D_ARRAY ? descriptor.m_num_array
                                                                  : 1;
    layers *= uint64_t(std::max(descriptor.m_depth, 1));
    const uint32_t levels = std::max(descriptor.m_num_levels, 1u);
    // A 4 x 4 texture of 4-byte texels with three levels sums to 64 + 16 + 4 = 84 bytes, and as a
    // cube to 504. The bound of 32 keeps the shift below the width of the type, beyond which it is
    // undefined.
    uint64_t bytes = 0;
    for (uint32_t level = 0; level < levels && level < 32; ++level)
        bytes += LevelBytes(descriptor.m_format, std::max(1u, descriptor.m_width >> level),
                            std::max(1u, descriptor.m_height >> level));
    return bytes * layers * uint64_t(std::max(descriptor.m_sample_count, 1));
}

NGL_held_bytes HeldBytes(const OGL_instance& instance)
{
    NGL_held_bytes held;
    // Id 0 is the system colour buffer, which the context owns.
    for (uint32_t id = 1; id < instance.m_textures.Size(); ++id) {
        const OGL_texture* texture = instance.m_textures.Find(id);
        if (!texture || texture->m_gl_name == 0)
            continue;
        const uint64_t bytes = TextureBytes(texture->m_descriptor);
        held.m_textures += bytes;
        // Render targets are part of m_textures as well, so the two sums must not be added
        // together.
        if (texture->m_descriptor.m_is_renderable)
            held.m_render_targets += bytes;
        ++held.m_texture_count;
    }
    for (uint32_t id = 0; id < instance.m_vertex_buffers.Size(); ++id) {
        if (const OGL_vertex_buffer* buffer = instance.m_vertex_buffers.Find(id); buffer && buffer->m_gl_name) {
            held.m_buffers += buffer->m_size;
            ++held.m_buffer_count;
        }
    }
    for (uint32_t id = 0; id < instance.m_index_buffers.Size(); ++id) {
        if (const OGL_index_buffer* buffer = instance.m_index_buffers.Find(id); buffer && buffer->m_gl_name) {
            held.m_buffers += uint64_t{buffer->m_count} * (buffer->m_gl_type == GL_UNSIGNED_SHORT ? 2 : 4);
            ++held.m_buffer_count;
        }
    }
    return held;
}

}  // namespace

void BeginStatistic(NGL_statistics& record)
{
    if (!Counting())
        return;
    OGL_instance& instance = *Instance();
    instance.m_statistics = &record;
    // Entries of an earlier frame survive the resize, which is why each counter is reset by hand
    // below.
    record.m_jobs.resize(instance.m_jobs.Size());
    for (uint32_t id = 0; id < record.m_jobs.size(); ++id) {
        NGL_job_statistics& entry = record.m_jobs[id];
        const OGL_job& job = *instance.m_jobs.Find(id);
        entry.m_subpasses.resize(job.m_subpasses.size());
        for (size_t subpass = 0; subpass < job.m_subpasses.size(); ++subpass)
            entry.m_subpasses[subpass].m_name = job.m_subpasses[subpass].m_name;
        entry.m_dispatch_count = 0;
        entry.m_scratch_query = 0;
        entry.m_dispatch_time = 0;
        entry.m_compute_invocations = 0;
        entry.m_used = 0;
        for (NGL_subpass_statistics& subpass : entry.m_subpasses) {
            // Drops the entries along with the names of queries not yet read, so the previous
            // frame's GetStatistic has to come first.
            subpass.m_draws.clear();
            subpass.m_draws.reserve(kReservedDraws);
        }
    }
    record.m_sampled_textures.clear();
    ::Draw = CountingDraw;
    ::Dispatch = CountingDispatch;
}

void EndStatistic()
{
    // Only the table is restored; the record stays attached, since GetStatistic still needs it.
    if (!Counting())
        return;
    ::Draw = Draw;
    ::Dispatch = Dispatch;
}

void GetStatistic()
{
    if (!Counting() || !Instance()->m_statistics)
        return;
    NGL_statistics& record = *Instance()->m_statistics;
    for (NGL_job_statistics& job : record.m_jobs) {
        if (!job.m_used)
            continue;
        for (NGL_subpass_statistics& subpass : job.m_subpasses) {
            for (NGL_draw_statistics& draw : subpass.m_draws) {
                for (int query = 0; query < NGL_STATISTICS_QUERY_COUNT; ++query) {
                    if (record.m_query_flags[query] && draw.m_query_names[query] != 0)
                        draw.m_results[query] = ReadQuery(draw.m_query_names[query]);
                }
            }
        }
    }
    record.m_held = HeldBytes(*Instance());
}

void CountingDraw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                  const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                  const void** uniform_values)
{
    NGL_statistics& record = *Instance()->m_statistics;
    BeginDrawQueries(record, job);
    // Inside this namespace Draw is the plain back end function, while ::Draw is the table entry
    // that leads here; calling the latter would recurse.
    Draw(job, primitive, shader_code, vertex_buffer_count, vertex_buffers, index_buffer, cull, uniform_values);
    EndDrawQueries(record, job);
    if (const OGL_job* gl_job = FindJob(job))
        NoteSampledTextures(record, *gl_job, uniform_values);
}

bool CountingDispatch(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z,
                      const void** uniform_values)
{
    NGL_job_statistics* entry = JobEntry(*Instance()->m_statistics, job);
    if (!entry)
        return Dispatch(job, shader_code, x, y, z, uniform_values);
    GLuint invocations_query = 0;
    glGenQueries(1, &entry->m_scratch_query);
    glGenQueries(1, &invocations_query);
    glBeginQuery(GL_TIME_ELAPSED, entry->m_scratch_query);
    glBeginQuery(GL_COMPUTE_SHADER_INVOCATIONS_ARB, invocations_query);
    const bool dispatched = Dispatch(job, shader_code, x, y, z, uniform_values);
    glEndQuery(GL_COMPUTE_SHADER_INVOCATIONS_ARB);
    glEndQuery(GL_TIME_ELAPSED);
    // Unlike draws, a dispatch is read back at once, so the CPU waits for the GPU here. In return
    // the sums build up in the entry and no query is left pending for GetStatistic.
    entry->m_dispatch_time += ReadQuery(entry->m_scratch_query);
    entry->m_compute_invocations += ReadQuery(invocations_query);
    entry->m_dispatch_count += 1;
    entry->m_used = 1;
    return dispatched;
}

}  // namespace OGL4
