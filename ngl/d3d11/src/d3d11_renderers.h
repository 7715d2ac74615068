// Renderers of the Direct3D 11 back end: the shaders, input layout, vertex-buffer bindings and
// uniform bindings of one job for one shader code and vertex layout.
#pragma once

#include <d3d11_1.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ngl/ngl_objects.h"

namespace D3D11 {

// One uniform of a renderer; the per-stage entries are indexed by NGL_shader_type.
struct D3D11_uniform
{
    int32_t m_reserved0 = 0;
    std::string m_name;
    int32_t m_type = NGL_UNIFORM_UNDECLARED;  // NGL_uniform_type
    int32_t m_count = 1;  // array elements
    int32_t m_reserved1 = 1;
    // Textures: 0 no sampler, 1 the texture's own, 2 the comparison sampler, 10 image.
    // Buffers: 1 read-write, 0 read-only.
    int32_t m_binding = 0;
    int32_t m_stages[NGL_NUM_SHADER_TYPES] = {-1, -1, -1, -1, -1, -1};  // byte offset or slot
    int32_t m_value_index = -1;  // into the uniform values of Draw and Dispatch
};

// The constant buffer of one uniform list and stage (D3D11_ubo).
struct D3D11_ubo
{
    // Releases an earlier buffer, then creates a dynamic buffer of the size; a size of 0 logs a
    // warning and creates nothing.
    void Allocate(ID3D11Device* device, uint32_t size, int32_t slot);
    void Release();

    ID3D11Buffer* m_buffer = nullptr;
    void* m_mapped = nullptr;  // while a list is uploaded
    uint32_t m_size = 0;
    int32_t m_slot = -1;
};

struct D3D11_renderer : NGL_renderer
{
    ~D3D11_renderer() override;

    NGL_pipeline_state m_state;  // as built; its first two words are the key
    std::vector<D3D11_uniform> m_uniforms[3];  // list 2 stays empty on Direct3D 11
    ID3D11VertexShader* m_vertex_shader = nullptr;
    ID3D11PixelShader* m_pixel_shader = nullptr;
    ID3D11ComputeShader* m_compute_shader = nullptr;
    ID3D11InputLayout* m_input_layout = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> m_vertex_bindings;  // (input slot, position in the draw's ids)
    D3D11_ubo m_ubos[3][NGL_NUM_SHADER_TYPES];
    // Highest slots used per stage, -1 when none; for unbinding.
    int32_t m_max_srv_slot[NGL_NUM_SHADER_TYPES] = {-1, -1, -1, -1, -1, -1};
    int32_t m_max_cb_slot[NGL_NUM_SHADER_TYPES] = {-1, -1, -1, -1, -1, -1};
    int32_t m_max_uav_slot[NGL_NUM_SHADER_TYPES] = {-1, -1, -1, -1, -1, -1};
};

// Formats of reflected items.
enum D3D11_reflection_format : int32_t
{
    D3D11_REFLECT_CONSTANT_BUFFER = 1000,
    D3D11_REFLECT_RW_STRUCTURED_BUFFER = 1001,
    D3D11_REFLECT_STRUCTURED_BUFFER = 1002,
    D3D11_REFLECT_TEXTURE_SAMPLER = 2000,
    D3D11_REFLECT_TEXTURE_COMPARISON_SAMPLER = 2001,
    D3D11_REFLECT_TEXTURE = 2002,
    D3D11_REFLECT_IMAGE = 2003,
};

// A reflected item: vertex input, constant buffer with its members, or bound resource.
struct D3D11_reflection
{
    std::string m_name;
    int32_t m_format = 0;  // 1-4 components, 5 a 4 x 4 matrix, or a D3D11_reflection_format
    int32_t m_class = 0;  // 0 shader input, 10 constant or structured buffer, 11 buffer member, 20 image
    int32_t m_offset = 0;  // or slot
    int32_t m_count = 0;  // or a constant buffer's size in bytes
    int32_t m_stage = 0;  // the shader compiler's numbering: 0 vertex, 4 fragment, 5 compute
    std::vector<D3D11_reflection> m_members;
};

// D3DReflect of compiled code: constant buffers (without "$Globals" and "$Param") and bound
// resources, for the stage in the shader compiler's numbering.
void ReflectResources(const void* code, size_t size, int32_t stage, std::vector<D3D11_reflection>& items);
// The vertex shader's inputs that are not system values.
void ReflectVertexInputs(const void* code, size_t size, std::vector<D3D11_reflection>& inputs);

}  // namespace D3D11
