// Renderers of the Direct3D 12 back end: the compiled stages of one shader code (owned by the
// shader cache), its root signature and uniform records, and the pipeline states made for the
// job's descriptions, cached by the description's bytes.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "d3d12_com.h"
#include "d3d12_root_signature.h"
#include "ngl/ngl_objects.h"

namespace D3D12_backend {

class D3D12_backend;
class D3D12_job;

class D3D12_renderer : public NGL_renderer
{
public:
    D3D12_renderer(D3D12_job& job, D3D12_backend& backend) : m_job(job), m_backend(backend) {}

    // Loads the stage sources through the job's callback, compiles them through the cache and
    // builds the root signature. False (logged) without sources, on a compile error, or without
    // the stage the job's kind needs.
    bool Init(uint32_t shader_code);

    D3D12_job& m_job;
    D3D12_backend& m_backend;
    std::array<ID3DBlob*, kStageCount> m_stages{};
    D3D12_root_signature m_root_signature;
    std::vector<NGL_shader_uniform> m_uniforms;
    std::array<std::vector<D3D12_uniform>, 2> m_uniform_lists;  // update groups 0 and 1
};

class D3D12_graphics_renderer final : public D3D12_renderer
{
public:
    using D3D12_renderer::D3D12_renderer;

    bool Init(uint32_t shader_code, const std::vector<uint32_t>& vertex_buffers);
    ID3D12PipelineState* GetPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc);

    std::vector<D3D12_INPUT_ELEMENT_DESC> m_input_elements;
    std::vector<std::string> m_semantic_names;  // what the elements' names point to

private:
    void ReflectInputLayout(const std::vector<uint32_t>& vertex_buffers);

    std::map<std::string, ComPtr<ID3D12PipelineState>> m_pipelines;
};

class D3D12_compute_renderer final : public D3D12_renderer
{
public:
    using D3D12_renderer::D3D12_renderer;

    ID3D12PipelineState* GetPipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC& desc);

private:
    std::map<std::string, ComPtr<ID3D12PipelineState>> m_pipelines;
};

}  // namespace D3D12_backend
