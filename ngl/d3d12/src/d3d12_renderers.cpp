/*
 * Turns shader sources into pipeline states in two phases. Init loads and compiles the stages,
 * checks that the needed one is present and builds the root signature; for graphics it then
 * reflects the vertex shader to match its inputs with attributes of the given vertex buffers.
 * GetPipelineState later completes a caller's description with that root signature, the byte code
 * and, for graphics, the input layout, and keeps the result in a map. Init must have succeeded
 * first, since GetPipelineState reads what it stored without checking.
 */
#include "d3d12_renderers.h"

#include <bit>
#include <cstring>

#include "d3d12_backend.h"
#include "d3d12_conversions.h"
#include "d3d12_jobs.h"
#include "ngl/dxgi/dxgi_vertex_format.h"
#include "ngl/ngl_table.h"

namespace D3D12_backend {

namespace {

// Uses the raw bytes of the description as map key, padding and pointer values included. Two
// descriptions share a pipeline only if they are identical byte for byte, so callers should zero
// the whole structure before filling it in.
template <typename Desc>
std::string DescriptionKey(const Desc& desc)
{
    return std::string(reinterpret_cast<const char*>(&desc), sizeof desc);
}

// A null blob gives an empty byte code, which Direct3D 12 takes as an absent stage.
D3D12_SHADER_BYTECODE ByteCode(ID3DBlob* code)
{
    return code ? D3D12_SHADER_BYTECODE{code->GetBufferPointer(), code->GetBufferSize()} : D3D12_SHADER_BYTECODE{};
}

}  // namespace

bool D3D12_renderer::Init(uint32_t shader_code)
{
    // Indexed by stage. An entry the callback leaves without source data is skipped below, and its
    // blob pointer stays as it was.
    NGL_shader_source sources[7];
    m_uniforms.clear();
    if (m_job.m_descriptor.m_load_shader_callback)
        m_job.m_descriptor.m_load_shader_callback(m_job.m_descriptor, m_job.m_current_subpass, shader_code, sources,
                                                  m_uniforms);
    bool any_source = false;
    for (int stage = 0; stage < kStageCount; ++stage) {
        const NGL_shader_source& source = sources[stage];
        if (source.m_source_data.empty())
            continue;
        any_source = true;
        m_stages[stage] = m_backend.m_shader_cache.Compile(source.m_source_data, source.m_entry_point, source.m_profile);
        if (!m_stages[stage]) {
            NGL_log_callback("DX12 - Shader compilation failed! (Cannot create blob)");
            return false;
        }
    }
    if (!any_source) {
        NGL_log_callback("DX12 - Shader compilation failed! (No source data)");
        return false;
    }
    // Without the stage its kind needs no pipeline state can be made: the renderer is refused.
    if (!m_job.m_compute && !m_stages[NGL_VERTEX_SHADER]) {
        NGL_log_callback("DX12 - No vertex shader attached in graphics job!");
        return false;
    }
    if (m_job.m_compute && !m_stages[NGL_COMPUTE_SHADER]) {
        NGL_log_callback("DX12 - No compute shader attached in compute job!");
        return false;
    }
    // Built only after the stage checks, as it reads the compiled stages and the uniforms from the
    // callback, and sorts the latter into the two update groups.
    m_root_signature.Build(m_backend.m_device.Get(), m_stages, m_uniforms, m_job.SubpassName(), m_uniform_lists);
    if (m_uniform_lists[0].empty() && m_uniform_lists[1].empty())
        NGL_log_callback("Warning: No uniforms in renderer of job (%s)", m_job.SubpassName().c_str());
    return true;
}

// The base Init runs first because reflection needs the vertex shader blob, which it guarantees to
// be non-null on success.
bool D3D12_graphics_renderer::Init(uint32_t shader_code, const std::vector<uint32_t>& vertex_buffers)
{
    if (!D3D12_renderer::Init(shader_code))
        return false;
    ReflectInputLayout(vertex_buffers);
    return true;
}

void D3D12_graphics_renderer::ReflectInputLayout(const std::vector<uint32_t>& vertex_buffers)
{
    ID3DBlob* code = m_stages[NGL_VERTEX_SHADER];
    ComPtr<ID3D12ShaderReflection> reflection;
    ThrowIfFailed(D3DReflect(code->GetBufferPointer(), code->GetBufferSize(), IID_ID3D12ShaderReflection,
                             reinterpret_cast<void**>(reflection.GetAddressOf())));
    D3D12_SHADER_DESC desc{};
    ThrowIfFailed(reflection->GetDesc(&desc));
    m_input_elements.clear();
    m_semantic_names.clear();

    for (UINT i = 0; i < desc.InputParameters; ++i) {
        D3D12_SIGNATURE_PARAMETER_DESC parameter{};
        ThrowIfFailed(reflection->GetInputParameterDesc(i, &parameter));
        const std::string name = parameter.SemanticName ? parameter.SemanticName : "";
        // System values such as SV_VertexID are produced by the pipeline, so they take no element
        // from a vertex buffer.
        if (parameter.SystemValueType != D3D_NAME_UNDEFINED)
            continue;
        if (parameter.ComponentType == D3D_REGISTER_COMPONENT_UNKNOWN) {
            NGL_log_callback("DX12 - InputLayoutReflection: Unknown input parameter type: %s %d", name.c_str(), 0);
            continue;
        }
        // The mask has one bit per component used: a float3 input has mask 0b0111, which counts as
        // 3 components.
        const uint32_t components = static_cast<uint32_t>(std::popcount(static_cast<unsigned>(parameter.Mask)));
        bool matched = false;
        // The position in vertex_buffers becomes the input slot, so buffers must be bound in the
        // same order when drawing. An id without a buffer keeps its slot number but is passed
        // over, and the first buffer that can feed the input wins.
        for (size_t slot = 0; slot < vertex_buffers.size() && !matched; ++slot) {
            const D3D12_vertex_buffer* buffer = m_backend.m_resources->VertexBuffer(vertex_buffers[slot]);
            if (!buffer)
                continue;
            for (const NGL_vertex_attrib& attribute : buffer->m_attribs) {
                if (attribute.m_semantic != name)
                    continue;
                if (ngl::VertexFormatFeeds(attribute.m_format, components)) {
                    m_semantic_names.push_back(name);
                    m_input_elements.push_back({nullptr, 0, D3D12_ConvertVertexFormat(attribute.m_format),
                                                static_cast<UINT>(slot), attribute.m_offset,
                                                D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0});
                    matched = true;
                }
                // Only the first attribute of that name counts in a buffer. If its format cannot
                // feed the input, the search goes on with the next buffer.
                break;
            }
        }
        // An unmatched input is only logged and gets no element; Init still succeeds.
        if (!matched)
            NGL_log_callback("DX12 - InputLayoutReflection: Can not match vertex attrib %s with vertex input!\n",
                             name.c_str());
    }
    // The name pointers are set only once the vector has stopped growing. A reallocation moves the
    // strings, and short ones hold their characters inside the string object, so earlier pointers
    // would dangle.
    for (size_t i = 0; i < m_input_elements.size(); ++i)
        m_input_elements[i].SemanticName = m_semantic_names[i].c_str();
}

ID3D12PipelineState* D3D12_graphics_renderer::GetPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc)
{
    // The key is taken from the caller's description, before the renderer's own fields replace
    // those in the copy. Those fields are the same for each pipeline in this map, so they need not
    // be part of it.
    const std::string key = DescriptionKey(desc);
    const auto found = m_pipelines.find(key);
    if (found != m_pipelines.end())
        return found->second.Get();
    D3D12_GRAPHICS_PIPELINE_STATE_DESC own;
    // The caller's description stays untouched; the root signature, stages and input layout it
    // holds are overwritten in the copy.
    std::memcpy(&own, &desc, sizeof own);
    own.pRootSignature = m_root_signature.m_root_signature.Get();
    own.VS = ByteCode(m_stages[NGL_VERTEX_SHADER]);
    own.PS = ByteCode(m_stages[NGL_FRAGMENT_SHADER]);
    own.DS = ByteCode(m_stages[NGL_TESS_EVALUATION_SHADER]);
    own.HS = ByteCode(m_stages[NGL_TESS_CONTROL_SHADER]);
    own.GS = ByteCode(m_stages[NGL_GEOMETRY_SHADER]);
    own.InputLayout = {m_input_elements.empty() ? nullptr : m_input_elements.data(),
                       static_cast<UINT>(m_input_elements.size())};
    ComPtr<ID3D12PipelineState> pipeline;
    ThrowIfFailed(m_backend.m_device->CreateGraphicsPipelineState(&own, IID_PPV_ARGS(&pipeline)));
    // The raw pointer is read before the move empties the local. The map keeps the reference, so
    // the caller borrows the pointer and must not release it. A failed creation throws earlier and
    // leaves nothing cached.
    ID3D12PipelineState* result = pipeline.Get();
    m_pipelines.emplace(key, std::move(pipeline));
    return result;
}

// Works like the graphics version, with the compute stage as the only byte code. The returned
// pointer is likewise owned by the map.
ID3D12PipelineState* D3D12_compute_renderer::GetPipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC& desc)
{
    const std::string key = DescriptionKey(desc);
    const auto found = m_pipelines.find(key);
    if (found != m_pipelines.end())
        return found->second.Get();
    D3D12_COMPUTE_PIPELINE_STATE_DESC own;
    std::memcpy(&own, &desc, sizeof own);
    own.pRootSignature = m_root_signature.m_root_signature.Get();
    own.CS = ByteCode(m_stages[NGL_COMPUTE_SHADER]);
    ComPtr<ID3D12PipelineState> pipeline;
    ThrowIfFailed(m_backend.m_device->CreateComputePipelineState(&own, IID_PPV_ARGS(&pipeline)));
    ID3D12PipelineState* result = pipeline.Get();
    m_pipelines.emplace(key, std::move(pipeline));
    return result;
}

}  // namespace D3D12_backend
