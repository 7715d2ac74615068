// The recording back end's objects, derived from the shared base classes.
#pragma once

#include <cstdint>
#include <vector>

#include "ngl/ngl_ids.h"
#include "ngl/ngl_objects.h"
#include "ngl/testing/recording_backend.h"

namespace ngl::testing {

// Keyed by the subpass and the shader code.
struct RecordingRenderer : NGL_renderer
{
    bool HasKey(const NGL_pipeline_state& requested) const
    {
        return static_cast<int32_t>(m_subpass) == requested.m_subpass && m_shader_code == requested.m_shader_code;
    }
    static bool SameKey(const NGL_pipeline_state& a, const NGL_pipeline_state& b)
    {
        return a.m_subpass == b.m_subpass && a.m_shader_code == b.m_shader_code;
    }

    uint32_t m_subpass = 0;
    std::vector<NGL_shader_uniform> m_uniforms;  // as the shader callback left them
};

struct RecordingJob : NGL_job
{
    RecordingJob(const NGL_job_descriptor& descriptor, uint32_t id, RecordingBackend& recorder)
        : NGL_job(descriptor), m_id(id), m_recorder(recorder)
    {
    }

    // Calls the shader callback for the requested shader code in the current subpass; null for a
    // shader code the settings name as failing.
    NGL_renderer* CreateRenderer() override;
    // The renderer for the current subpass and the requested shader code, built on first use;
    // null without a shader callback or when it fails to build.
    RecordingRenderer* Renderer();

    const uint32_t m_id;
    RecordingBackend& m_recorder;
};

struct RecordingTexture : NGL_texture
{
};

struct RecordingVertexBuffer : NGL_vertex_buffer
{
    std::vector<uint8_t> m_bytes;
};

struct RecordingIndexBuffer : NGL_index_buffer
{
};

struct RecordingInstance : NGL_instance
{
    RecordingInstance(Backend backend, RecordingBackend& recorder) : NGL_instance(backend), m_recorder(recorder) {}

    RecordingBackend& m_recorder;
    NGL_id_list<RecordingJob> m_jobs{"job"};
    NGL_id_list<RecordingTexture> m_textures{"texture"};
    NGL_id_list<RecordingVertexBuffer> m_vertex_buffers{"vertex buffer"};
    NGL_id_list<RecordingIndexBuffer> m_index_buffers{"index buffer"};
};

// The functions the instance installs, all 33 of its own.
const Functions& RecordingFunctions();

// The live recorder, or null.
RecordingBackend* ActiveRecorder();

}  // namespace ngl::testing
