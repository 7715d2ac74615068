// A chain of textures, each half the size of the one before, filled by drawing each texture
// into the next with a full-screen downsampling shader ("downsample.vert" / "downsample.frag").
// The textures belong to the user; the jobs to the graphics layer. Used on the thread that owns
// the graphics context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VTRL {

class ShaderDescriptor;
class ShaderFactory;
class Shapes;

class MipGenerator
{
public:
    MipGenerator() = default;
    // Drops the jobs' pipelines; textures and jobs stay in the graphics layer.
    ~MipGenerator();
    MipGenerator(const MipGenerator&) = delete;
    MipGenerator& operator=(const MipGenerator&) = delete;

    // Texture i is expected at (width >> i, height >> i); one job per texture after the first.
    void Init(const std::string& name, const Shapes* shapes, std::vector<uint32_t> textures, uint32_t width,
              uint32_t height);
    // Draws texture index into texture index + 1; std::out_of_range past the last job.
    uint32_t Render(uint32_t command_buffer, uint32_t index);
    // New viewports only: the user resizes the textures itself.
    void Resize(uint32_t width, uint32_t height);
    void DeleteRenderers();
    // The downsampling shader again in the factory (a reload into a new factory).
    void RegisterShaders(ShaderFactory& factory);

    const std::vector<uint32_t>& Jobs() const { return m_jobs; }
    const std::vector<uint32_t>& Textures() const { return m_textures; }
    uint32_t Shader() const { return m_shader; }

private:
    void SetViewports(uint32_t width, uint32_t height);
    ShaderDescriptor Descriptor() const;

    std::string m_name;
    const Shapes* m_shapes = nullptr;
    uint32_t m_shader = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<uint32_t> m_textures;
    std::vector<uint32_t> m_jobs;
    bool m_lod_mode = false;
};

}  // namespace VTRL
