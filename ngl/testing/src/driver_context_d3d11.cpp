// The Direct3D 11 side of the driver context: the back end on a headless reference-device host.
// Kept apart from the X11 side, whose macros clash with the Direct3D headers.
#include <d3dref/host.h>
#include <d3dref/reference_device.h>

#include "d3d11_instance.h"
#include "d3d11_jobs.h"
#include "d3d11_renderers.h"
#include "driver_context_d3d11.h"
#include "ngl/d3d11/d3d11_backend.h"
#include "ngl/ngl_table.h"

namespace ngl::testing {

// The host is owned, while inspection is a counted COM reference that the struct does not release
// itself. Once it is set, the struct must go through DestroyReferenceHost.
struct ReferenceHost
{
    std::unique_ptr<d3dref::Host> host;
    ID3D11ReferenceInspection* inspection = nullptr;
};

// Ownership of the returned host passes to the caller. The context is already current by then, so
// it must be destroyed before the host.
ReferenceHost* CreateReferenceContext(int width, int height, NGL_log_function log)
{
    D3D11::RegisterDirect3D11Backend();
    d3dref::HostDesc desc;
    desc.width = static_cast<UINT>(width);
    desc.height = static_cast<UINT>(height);
    // On the early return below, deleting the struct is enough: inspection is set only when the
    // query succeeds, so there is no reference to give back yet.
    auto reference = std::make_unique<ReferenceHost>();
    reference->host = d3dref::Host::create(desc);
    if (!reference->host ||
        FAILED(reference->host->device()->QueryInterface(IID_ID3D11ReferenceInspection,
                                                          reinterpret_cast<void**>(&reference->inspection))))
        return nullptr;
    NGL_context_descriptor descriptor;
    descriptor.m_api = NGL_DIRECT3D_11;
    descriptor.m_enable_validation = true;
    descriptor.m_system_width = width;
    descriptor.m_system_height = height;
    descriptor.m_log_function = log;
    // The order is device, device context, back buffer view. The descriptor gets plain pointers,
    // so the host must outlive the context.
    descriptor.m_handles = {reference->host->device(), reference->host->context(), reference->host->backBufferView()};
    // From here inspection holds a reference, so the failure path hands the struct to
    // DestroyReferenceHost instead of letting the smart pointer delete it.
    if (!::CreateContext(descriptor)) {
        DestroyReferenceHost(reference.release());
        return nullptr;
    }
    return reference.release();
}

// Copies the texts, so they remain usable after the host is destroyed.
std::vector<std::string> ReferenceDeviceMessages(const ReferenceHost& reference)
{
    std::vector<std::string> texts;
    if (reference.inspection) {
        for (const d3dref::Message& message : reference.inspection->Messages())
            texts.push_back(message.text);
    }
    return texts;
}

void DestroyReferenceHost(ReferenceHost* reference)
{
    if (!reference)
        return;
    // The reference is given back before the host that supplied the device is deleted.
    if (reference->inspection)
        reference->inspection->Release();
    delete reference;
}

bool BuildReferenceRenderer(uint32_t job, uint32_t subpass, uint32_t shader_code,
                            const std::vector<uint32_t>& vertex_buffers)
{
    // No current instance or an unknown job id gives false before any state is touched.
    D3D11::D3D11_instance* instance = D3D11::Instance();
    D3D11::D3D11_job* record = instance ? instance->m_jobs.Find(job) : nullptr;
    if (!record)
        return false;
    NGL_pipeline_state& requested = record->m_requested_state;
    // The sum starts at zero because the requested state outlives the call; buffers with sums 30
    // and 12 give 42, and unknown ids add nothing.
    requested.m_layout_sum = 0;
    for (uint32_t id : vertex_buffers) {
        if (const NGL_vertex_buffer* buffer = instance->m_vertex_buffers.Find(id))
            requested.m_layout_sum += int32_t(buffer->m_layout_sum);
    }
    requested.m_shader_code = int32_t(shader_code);
    requested.m_subpass = int32_t(subpass);
    requested.m_primitive = NGL_TRIANGLES;
    requested.m_cull_mode = NGL_CULL_NONE;
    record->m_current_subpass = subpass;
    // Creates a renderer only when the lookup with the state set above finds none.
    return record->FindRenderer<D3D11::D3D11_renderer>() ||
           record->CreateRenderer(uint32_t(vertex_buffers.size()), vertex_buffers.data()) != nullptr;
}

}  // namespace ngl::testing
