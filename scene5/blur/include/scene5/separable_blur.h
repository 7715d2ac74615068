// Gaussian blur as one full-screen pass per axis, the kernel unrolled into the fragment shader.
// SeparableBlur is one pass along one axis with one graphics-layer job per mip level of its
// output; it builds and caches a shader per (kernel size, dimension). FragmentBlur pairs a
// vertical and a horizontal pass with the intermediate and the output texture.
//
// Graphics-layer ids (textures, jobs) are owned by the graphics layer; nothing here frees them.
// Used on the thread that owns the graphics context.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ngl/ngl.h"
#include "qxc/vector.h"

namespace VTRL {

class Shapes;
class ShaderDescriptor;
class ShaderFactory;

class SeparableBlur
{
public:
    SeparableBlur() = default;
    virtual ~SeparableBlur() = default;
    SeparableBlur(const SeparableBlur&) = delete;
    SeparableBlur& operator=(const SeparableBlur&) = delete;

    // Set by the owner before Init: 1 to 4 colour channels, shader precision "half" or "float".
    void SetChannels(int channels) { m_channels = channels; }
    void SetPrecision(const std::string& precision) { m_precision = precision; }

    // Direction 1 is vertical, any other value horizontal. Makes one job per level writing that
    // level of the output and selects the shader for max(ks, 2).
    void Init(const std::string& name, int direction, const Shapes* shapes, uint32_t input_texture,
              uint32_t output_texture, int width, int height, uint32_t ks, NGL_format output_format,
              uint32_t level_count);
    // New viewport and level-0 size; the shader is chosen again only when max(ks, 2) changes.
    void Resize(uint32_t ks, int viewport_x, int viewport_y, int width, int height);
    void SetKernelSize(uint32_t ks);
    void SetInputTexture(uint32_t texture) { m_input_texture = texture; }
    uint32_t GetOutputTexture() const { return m_output_texture; }
    uint32_t GetJob(uint32_t level) const { return m_jobs.at(level); }

    // Moves the input level (with several levels: every input level, as the shader samples the
    // whole texture) to fragment-shader reading and the output level to colour attachment, then
    // draws the quad into the level; the job is ended when end_job is set.
    uint32_t Render(uint32_t command_buffer, uint32_t level, bool end_job);
    // The jobs' pipelines are built again at their next draw.
    void DeleteRenderers();
    // Registers every cached shader again with the factory (a reload into a new factory) and
    // keeps the new codes, the one in use included.
    void RegisterShaders(ShaderFactory& factory);

    // Fills the descriptor of the pass's shader for kernel size ks, offsets in units of
    // 1 / dimension.
    virtual void BuildShader(ShaderDescriptor& descriptor, uint32_t ks, uint32_t dimension);
    // The cached or newly built shader code for (ks, the current dimension).
    virtual uint32_t GetShader(uint32_t ks);

    const std::string& InputMask() const { return m_input_mask; }
    const std::string& OutputMask() const { return m_output_mask; }
    const std::string& TextureType() const { return m_texture_type; }
    const std::string& BlurType() const { return m_blur_type; }
    uint32_t KernelSize() const { return m_ks; }
    uint32_t Shader() const { return m_shader; }
    const std::map<std::pair<uint32_t, uint32_t>, uint32_t>& ShaderCache() const { return m_shader_cache; }
    const std::vector<QXC::Vector2>& InverseSizes() const { return m_inverse_sizes; }

private:
    // The dimension offsets are scaled by: 1 with several levels (the shader scales by
    // inv_resolution), else the size along the pass's axis.
    uint32_t KeyDimension() const;
    void UpdateViewports();

    std::string m_name;
    int m_direction = 0;
    const Shapes* m_shapes = nullptr;
    int m_channels = 0;
    std::string m_precision;
    std::string m_input_mask;
    std::string m_output_mask;
    std::string m_texture_type;
    std::string m_blur_type;
    int m_viewport_x = 0;
    int m_viewport_y = 0;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_level_count = 0;
    uint32_t m_input_texture = 0;
    uint32_t m_output_texture = 0;
    uint32_t m_shader = 0;
    std::vector<uint32_t> m_jobs;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_shader_cache;
    std::vector<QXC::Vector2> m_inverse_sizes;
    uint32_t m_ks = 0;
};

// A vertical then a horizontal pass: input -> name + "::blur_v" -> name + "::blur_h".
class FragmentBlur
{
public:
    FragmentBlur();
    virtual ~FragmentBlur();
    FragmentBlur(const FragmentBlur&) = delete;
    FragmentBlur& operator=(const FragmentBlur&) = delete;

    // Handed to both passes at Init.
    void SetPrecision(const std::string& precision) { m_precision = precision; }
    void SetChannels(int channels) { m_channels = channels; }

    // Creates the two textures (trilinear with several levels, else linear) and both passes.
    void Init(const std::string& name, const Shapes* shapes, uint32_t input_texture, int width, int height, uint32_t ks,
              NGL_format format, uint32_t level_count);
    // Callers record every vertical pass before the horizontal ones.
    uint32_t RenderVertical(uint32_t command_buffer, uint32_t level, bool end_job);
    uint32_t RenderHorizontal(uint32_t command_buffer, uint32_t level, bool end_job);
    // Resizes both textures and both passes.
    virtual void Resize(uint32_t ks, int width, int height);
    void SetInputTexture(uint32_t texture);
    uint32_t GetOutputTexture() const { return m_output_texture; }
    const uint32_t* GetOutputTextureAddress() const { return &m_output_texture; }
    uint32_t GetIntermediateTexture() const { return m_intermediate_texture; }
    uint32_t GetHorizontalJob(uint32_t level) const;
    virtual void DeleteRenderers();
    // Both passes' shaders again in the factory (a reload into a new factory).
    virtual void RegisterShaders(ShaderFactory& factory);

    SeparableBlur& VerticalPass() { return *m_vertical_pass; }
    SeparableBlur& HorizontalPass() { return *m_horizontal_pass; }

protected:
    std::string m_precision;
    int m_channels = 0;
    std::string m_name;
    uint32_t m_intermediate_texture = 0;
    uint32_t m_output_texture = 0;
    std::unique_ptr<SeparableBlur> m_vertical_pass;
    std::unique_ptr<SeparableBlur> m_horizontal_pass;
};

}  // namespace VTRL
