// D3D11::D3D11_instance: the Direct3D 11 back end's instance. It borrows the host's device,
// immediate context and back-buffer view, and owns every object the back end creates, the
// caches and the few objects of its own, until DestroyContext.
#pragma once

#include <d3d11_1.h>
#include <d3dcompiler.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ngl/ngl_ids.h"
#include "ngl/ngl_objects.h"
#include "d3d11_buffers.h"
#include "d3d11_jobs.h"
#include "d3d11_textures.h"

namespace D3D11 {

struct D3D11_instance : NGL_instance
{
    // Makes the instance current and writes the back end's functions into the table.
    D3D11_instance();
    ~D3D11_instance() override;

    // Takes the handles of the copied descriptor, lists the adapters, turns on the debug
    // interfaces when validating, creates the comparison sampler, the event query and texture 0,
    // and sets the properties. A failing Direct3D call raises.
    void Init();

    // The sampler of the description from the cache, created on a miss.
    ID3D11SamplerState* Sampler(const D3D11_SAMPLER_DESC& desc);
    ID3D11BlendState* BlendState(const NGL_pipeline_state& state);
    ID3D11DepthStencilState* DepthStencilState(int32_t depth_func, int32_t depth_write);
    ID3D11RasterizerState* RasterizerState(int32_t cull_mode, int32_t depth_func);

    NGL_id_list<D3D11_vertex_buffer> m_vertex_buffers{"vertex buffer"};
    NGL_id_list<D3D11_index_buffer> m_index_buffers{"index buffer"};
    NGL_id_list<D3D11_texture> m_textures{"texture"};  // element 0 is the screen
    NGL_id_list<D3D11_job> m_jobs{"job"};
    std::vector<void*> m_null_array;  // 128 null pointers, for unbinding slot ranges
    std::vector<std::pair<D3D11_SAMPLER_DESC, ID3D11SamplerState*>> m_samplers;
    std::map<std::string, ID3DBlob*> m_shader_cache;
    std::map<std::array<int32_t, 16>, ID3D11BlendState*> m_blend_states;  // blend functions, masks
    std::map<std::pair<int32_t, int32_t>, ID3D11DepthStencilState*> m_depth_states;  // function, write
    std::map<std::pair<int32_t, int32_t>, ID3D11RasterizerState*> m_rasterizer_states;  // cull, depth function

    // Borrowed from the host: no reference taken, never released.
    ID3D11Device* m_device = nullptr;
    ID3D11DeviceContext* m_context = nullptr;
    ID3D11RenderTargetView* m_back_buffer_view = nullptr;
    // Owned.
    ID3D11DeviceContext1* m_context1 = nullptr;  // for DiscardView
    ID3D11Texture2D* m_back_buffer = nullptr;
    ID3D11SamplerState* m_comparison_sampler = nullptr;
    ID3D11Query* m_event_query = nullptr;
    ID3D11Debug* m_debug = nullptr;
    ID3D11InfoQueue* m_info_queue = nullptr;

private:
    void ListAdapters();
    void EnableDebugLayer();
    void CreateScreenTexture();
    void SetProperties();
};

// The current Direct3D 11 instance, or null.
D3D11_instance* Instance();

void Flush();
void Finish();

}  // namespace D3D11
