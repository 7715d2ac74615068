// Reflection of a renderer's compiled stages and the root signature built from it: uniform records
// per update group, one view table and one sampler table per (group, stage), constant buffers as
// root constants within the 64-DWORD budget or as root constant-buffer views, static comparison
// samplers. Update group 0 holds the uniforms of uniform-list group 1, group 1 those of group 2;
// group 4 gets no binding.
#pragma once

#include <d3dcompiler.h>
#include <directx/d3d12shader.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "d3d12_com.h"
#include "ngl/ngl_descriptors.h"

namespace D3D12_backend {

inline constexpr int kStageCount = NGL_NUM_SHADER_TYPES;

struct D3D12_variable_info
{
    std::string m_name;
    D3D12_SHADER_VARIABLE_DESC m_desc{};  // its name points into the reflection: use m_name
    D3D12_SHADER_TYPE_DESC m_type{};
    bool m_used = false;
};

struct D3D12_constant_buffer_info
{
    uint32_t m_size = 0;
    uint32_t m_register = 0;
    std::string m_name;
    std::vector<D3D12_variable_info> m_variables;
};

struct D3D12_bound_resource
{
    std::string m_name;
    D3D12_SHADER_INPUT_BIND_DESC m_desc{};  // its name points into the reflection: use m_name
};

// What one compiled stage declares.
struct D3D12_stage_reflection
{
    // Raises the back end's failure exception when the code cannot be reflected.
    void Reflect(ID3DBlob* code);

    std::vector<D3D12_constant_buffer_info> m_constant_buffers;
    std::vector<D3D12_bound_resource> m_resources;
};

// A uniform of the renderer as one stage sees it.
struct D3D12_uniform
{
    std::string m_name;
    NGL_uniform_type m_type = NGL_UNIFORM_UNDECLARED;
    uint32_t m_size = 0;  // bytes of a constant-buffer variable; 0 for resources
    // 0 for constant-buffer variables; for resources the reflected input type times 4, plus 2 for
    // a texture or buffer subresource value.
    uint32_t m_binding_flags = 0;
    // Per stage: the byte offset in the stage's constant buffer or the position in the stage's
    // view or sampler table; -1 where the stage does not use it.
    std::array<int32_t, kStageCount> m_places{-1, -1, -1, -1, -1, -1};
    int32_t m_value_index = -1;  // position in the uniform list
};

// The bindings of one update group in one stage.
struct D3D12_stage_bindings
{
    uint32_t m_group = 0;
    uint32_t m_stage = 0;
    std::vector<D3D12_DESCRIPTOR_RANGE> m_view_ranges;
    std::vector<D3D12_DESCRIPTOR_RANGE> m_sampler_ranges;
    uint32_t m_constant_buffer_parameter = 0;
    uint32_t m_constant_buffer_size = 0;  // 0: no constant buffer of this group in this stage
    uint32_t m_constant_values = 0;  // 32-bit values of the constant buffer
    uint32_t m_constant_buffer_register = 0;
    bool m_as_root_constants = false;
    uint32_t m_root_constant_offset = 0;  // first value in the root-constant data, when root constants
    bool m_has_array = false;  // an array variable keeps the buffer a root constant-buffer view
    uint32_t m_view_table_parameter = 0;
    uint32_t m_sampler_table_parameter = 0;
    uint32_t m_view_count = 0;
    uint32_t m_sampler_count = 0;
    D3D12_GPU_DESCRIPTOR_HANDLE m_view_table{};
    D3D12_GPU_DESCRIPTOR_HANDLE m_sampler_table{};
    uint32_t m_view_offset = 0;  // into the view-index array
    uint32_t m_sampler_offset = 0;  // into the sampler-index array
};

class D3D12_root_signature
{
public:
    // Reflects the stages (null: absent), fills the stage bindings, the renderer's two uniform
    // lists and the index arrays, and creates the root signature. `subpass_name` names the job in
    // messages. Reflection, serialisation and creation failures raise the back end's exception.
    void Build(ID3D12Device* device, const std::array<ID3DBlob*, kStageCount>& stages,
               const std::vector<NGL_shader_uniform>& uniforms, const std::string& subpass_name,
               std::array<std::vector<D3D12_uniform>, 2>& uniform_lists);

    D3D12_stage_bindings& Bindings(uint32_t group, uint32_t stage) { return m_bindings[group][stage]; }

    ComPtr<ID3D12RootSignature> m_root_signature;
    std::vector<D3D12_STATIC_SAMPLER_DESC> m_static_samplers;
    bool m_has_root_constants = false;
    std::vector<uint32_t> m_root_constants;
    D3D12_ROOT_SIGNATURE_FLAGS m_flags = D3D12_ROOT_SIGNATURE_FLAG_NONE;
    std::array<std::array<D3D12_stage_bindings, kStageCount>, 2> m_bindings{};
    std::vector<uint32_t> m_view_indices;
    std::vector<uint32_t> m_sampler_indices;

private:
    void ReflectConstantBuffers(D3D12_stage_bindings& bindings, const D3D12_stage_reflection& reflection,
                                std::vector<D3D12_uniform>& list);
    void ReflectResources(D3D12_stage_bindings& bindings, const D3D12_stage_reflection& reflection,
                          std::vector<D3D12_uniform>& list);
    void AddStaticSampler(uint32_t shader_register, D3D12_SHADER_VISIBILITY visibility);
    void CreateRootSignature(ID3D12Device* device);

    // Valid during Build.
    std::map<std::string, int32_t> m_names;
    const std::vector<NGL_shader_uniform>* m_uniforms = nullptr;
    std::string m_subpass_name;
};

// The stage order of every walk over stages: fragment, tessellation evaluation, tessellation
// control, geometry, vertex, compute.
inline constexpr std::array<uint32_t, kStageCount> kStageOrder = {1, 4, 3, 2, 0, 5};

}  // namespace D3D12_backend
