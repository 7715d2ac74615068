// Jobs of the OpenGL back end: per-subpass records of what each subpass binds, clears and
// discards, and the framebuffer objects built from them.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ngl/ngl_objects.h"

namespace OGL4 {

struct OGL_instance;
struct OGL_renderer;

struct OGL_clear
{
    int32_t m_buffer = 0;  // draw-buffer number
    float m_value[4] = {};  // colour, or the depth in element 0
};

struct OGL_subpass
{
    // Takes the clear values from the attachments' textures and decides whether each colour
    // buffer is cleared separately.
    void ResolveClearValues(const OGL_instance& instance);
    // At the start of the subpass: its clears, then its discards.
    void Clear(const OGL_instance& instance) const;

    GLuint m_framebuffer = 0;  // 0 when the subpass renders only to the screen
    std::string m_name;
    std::vector<uint32_t> m_color_indices;  // job-attachment indices of the colour outputs
    std::vector<uint32_t> m_depth_indices;
    std::vector<NGL_attachment> m_color_attachments;  // position = draw-buffer number
    std::vector<NGL_attachment> m_depth_attachments;
    std::vector<OGL_clear> m_color_clears;
    std::vector<OGL_clear> m_depth_clears;
    std::vector<GLenum> m_discard_at_start;  // GL attachment names
    std::vector<GLenum> m_discard_at_end;
    bool m_clear_per_buffer = false;
};

struct OGL_job : NGL_job
{
    explicit OGL_job(const NGL_job_descriptor& descriptor);
    ~OGL_job() override;

    // The renderer for the requested state without vertex buffers (compute).
    NGL_renderer* CreateRenderer() override;
    // Builds the renderer for the requested state and the draw's vertex buffers through the shader
    // callback; null when the program does not link (the next draw tries again).
    OGL_renderer* CreateRenderer(uint32_t vertex_buffer_count, const uint32_t* vertex_buffers);

    // Applies what differs between the requested and the applied state and binds the uniforms
    // and vertex arrays; false when no renderer could be built.
    bool PrepareDraw(NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                     const uint32_t* vertex_buffers, NGL_cull_mode cull, const void** uniform_values, GLenum& mode);
    bool PrepareDispatch(uint32_t shader_code, const void** uniform_values);

    // One record per subpass; each attachment is cleared or discarded at most once per job, at
    // its first use, and discarded after the last subpass when its contents are not kept.
    void BuildSubpasses();

    int32_t m_command_buffer = -1;  // of the last Begin
    std::vector<OGL_subpass> m_subpasses;
};

uint32_t GenJob(const NGL_job_descriptor& descriptor);
// Builds the framebuffer objects of every subpass; false when an attachment was refused.
bool CreateJobFBO(OGL_job& job);

}  // namespace OGL4
