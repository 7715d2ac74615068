// D3D12_backend::D3D12_backend: the instance of the Direct3D 12 back end. It owns the device, the
// direct queue and, through it, one command context per command-buffer number and the upload
// context, the descriptor heaps, the resource manager and the system buffers on the window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "d3d12_com.h"
#include "d3d12_command_queue.h"
#include "d3d12_descriptor_heaps.h"
#include "d3d12_resource_manager.h"
#include "d3d12_system_buffers.h"
#include "ngl/ngl_objects.h"

namespace D3D12_backend {

class D3D12_backend : public NGL_instance
{
public:
    // Makes the instance current and writes the back end's functions into the table.
    D3D12_backend();
    ~D3D12_backend() override;

    // Creates factory, device, queue and contexts 0 to 8. Factory, device, queue and context
    // failures raise; the result is false for a failure that is only logged.
    bool Init(const NGL_context_descriptor& descriptor);

    // The context of the command buffer; contexts up to it are created on demand.
    D3D12_command_context& GetCommandContext(uint32_t command_buffer);

    static ComPtr<IDXGIAdapter1> FindAdapter(IDXGIFactory2* factory, const std::string& text, DXGI_ADAPTER_DESC1& desc);
    static ComPtr<IDXGIAdapter1> GetAdapter(IDXGIFactory2* factory, uint32_t number, DXGI_ADAPTER_DESC1& desc);
    static void ListAdapters(IDXGIFactory2* factory);
    static void LogAdapter(const DXGI_ADAPTER_DESC1& desc);

    ComPtr<ID3D12Device> m_device;
    std::unique_ptr<D3D12_command_queue> m_queue;
    D3D12_command_context* m_upload_context = nullptr;
    std::unique_ptr<D3D12_descriptor_heaps> m_heaps;
    std::unique_ptr<D3D12_resource_manager> m_resources;
    std::unique_ptr<D3D12_system_buffers> m_system_buffers;
    void* m_window = nullptr;
    int32_t m_system_width = 0;
    int32_t m_system_height = 0;
    bool m_no_fullscreen = false;
    std::vector<D3D12_command_context*> m_command_contexts;
    std::string m_renderer_text = "Direct3D 12";
    std::string m_adapter_text = "Direct3D 12";
};

// The current Direct3D 12 instance, or null.
D3D12_backend* Instance();

// The adapter's wide description as UTF-8, at most 1023 bytes.
std::string D3D12_AdapterDescriptionText(const DXGI_ADAPTER_DESC1& desc);

}  // namespace D3D12_backend
