/*
 * Fills a chain of separate textures by drawing a full-screen pass from one texture into the next.
 * Job i reads texture i and writes texture i + 1, so the steps must run in rising order for a
 * level to be built from finished data. Init sets up the jobs and viewports before Render can be
 * used, and the destructor deletes the renderers of those jobs.
 */
#include "scene5/mip_generator.h"

#include <algorithm>
#include <utility>

#include "full_screen_pass.h"
#include "ngl/ngl_table.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

MipGenerator::~MipGenerator()
{
    DeleteRenderers();
}

void MipGenerator::Init(const std::string& name, const Shapes* shapes, std::vector<uint32_t> textures, uint32_t width,
                        uint32_t height)
{
    m_name = name;
    m_shapes = shapes;
    m_textures = std::move(textures);
    m_width = width;
    m_height = height;
    m_lod_mode = false;

    m_shader = ShaderCode(Descriptor());

    m_jobs.clear();
    // Texture 0 is the source and gets no job, so n textures give n - 1 jobs and an empty list
    // gives none.
    for (size_t i = 1; i < m_textures.size(); ++i) {
        const uint32_t job = GenFullScreenJob(m_name + "::gen_mips_" + std::to_string(i), m_textures[i], 0);
        ::DepthState(job, NGL_DEPTH_DISABLED, 0);
        m_jobs.push_back(job);
    }
    SetViewports(m_width, m_height);
}

ShaderDescriptor MipGenerator::Descriptor() const
{
    ShaderDescriptor descriptor("downsample.vert", "downsample.frag");
    descriptor.AddDefine("LOD_MODE", m_lod_mode ? 1 : 0);
    return descriptor;
}

void MipGenerator::RegisterShaders(ShaderFactory& factory)
{
    // Takes the place of the code from Init, which is 0 if no factory existed then.
    m_shader = factory.AddDescriptor(Descriptor());
}

void MipGenerator::SetViewports(uint32_t width, uint32_t height)
{
    for (size_t j = 0; j < m_jobs.size(); ++j) {
        // Job j writes texture j + 1, hence the extra shift. For 960x540, job 2 gets 120x67; the
        // lower bound of 1 keeps small levels drawable.
        const int w = static_cast<int>(std::max(1u, width >> (j + 1)));
        const int h = static_cast<int>(std::max(1u, height >> (j + 1)));
        SetViewport(m_jobs[j], 0, 0, w, h);
    }
}

uint32_t MipGenerator::Render(uint32_t command_buffer, uint32_t index)
{
    // An index past the last job throws here, which also keeps index + 1 inside m_textures.
    const uint32_t job = m_jobs.at(index);
    const uint32_t source = m_textures[index];
    Transitions::Get()
        .TransitionTexture(source, NGL_SHADER_RESOURCE)
        .TransitionTexture(m_textures[index + 1], NGL_COLOR_ATTACHMENT)
        .Flush(command_buffer);

    static const size_t kInput = Slot("input_texture");
    static const size_t kLodLevel = Slot("lod_level");
    const float lod_level = static_cast<float>(index);
    UniformValues uniforms{};
    // The table holds addresses, so both locals must outlive DrawQuad.
    uniforms[kInput] = &source;
    uniforms[kLodLevel] = &lod_level;
    DrawQuad(job, command_buffer, m_shader, *m_shapes, uniforms, true);
    return job;
}

void MipGenerator::Resize(uint32_t width, uint32_t height)
{
    SetViewports(width, height);
}

void MipGenerator::DeleteRenderers()
{
    for (uint32_t job : m_jobs)
        ::DeleteRenderers(job);
}

}  // namespace VTRL
