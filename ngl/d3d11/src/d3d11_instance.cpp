/*
 * Sets up, describes and tears down the Direct3D 11 instance. The constructor fills the function
 * table only; Init must come next, once the context descriptor holds the host's handles, because
 * the device and context come from there. Init then works in dependency order: the back-buffer
 * texture is taken from the host's view, and texture 0 is built on it. The destructor gives back
 * the references the instance owns and leaves the host's handles alone. Flush and Finish reach the
 * context through the current instance and do nothing without one.
 */
#include "d3d11_instance.h"

#include <dxgi1_2.h>

#include <cstdio>
#include <cstring>

#include "d3d11_com.h"
#include "d3d11_commands.h"
#include "ngl/ngl_shared_slots.h"

namespace D3D11 {

namespace {

constexpr size_t kNullArraySize = 128;
constexpr size_t kMaxNarrowedText = 1023;

ngl::Functions OwnFunctions()
{
    // The shared functions have to be copied first: the assignments below replace single entries,
    // and an entry not assigned here keeps its shared version.
    ngl::Functions own = ngl::SharedFunctions<D3D11_instance>();
    own.GenJob = GenJob;
    own.Begin = Begin;
    own.NextSubpass = NextSubpass;
    own.End = End;
    own.Draw = Draw;
    own.DrawInstanced = DrawInstanced;
    own.DrawIndirect = DrawIndirect;
    own.Dispatch = Dispatch;
    own.DispatchIndirect = DispatchIndirect;
    own.GenTexture = GenTexture;
    own.GenVertexBuffer = GenVertexBuffer;
    own.GenIndexBuffer = GenIndexBuffer;
    own.DeleteRenderers = DeleteRenderers;
    own.CustomAction = CustomAction;
    own.GetTextureContent = GetTextureContent;
    own.GetVertexBufferContent = GetVertexBufferContent;
    own.ResizeTexture = ResizeTexture;
    own.Flush = Flush;
    own.Finish = Finish;
    return own;
}

// The adapter's wide description as a narrow text; characters outside ASCII become '?'.
std::string Narrow(const WCHAR* text, size_t capacity)
{
    std::string narrow;
    // Stops at the terminator, at capacity or at the length limit, whichever comes first, so a
    // description that fills its array without a terminator is not read past the end.
    for (size_t i = 0; i < capacity && text[i] != 0 && narrow.size() < kMaxNarrowedText; ++i) {
        const auto c = static_cast<unsigned long>(text[i]);
        // A letter such as U+00E9 (233) becomes one '?', and a surrogate pair becomes two, as each
        // WCHAR is handled by itself.
        narrow += c < 128 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

// Gives up the one reference each entry holds and empties the map, so that no released pointer can
// be looked up afterwards.
template <typename Map>
void ReleaseAll(Map& map)
{
    for (auto& entry : map)
        SafeRelease(entry.second);
    map.clear();
}

}  // namespace

D3D11_instance* Instance()
{
    return ngl::Current<D3D11_instance>();
}

D3D11_instance::D3D11_instance() : NGL_instance(ngl::Backend::direct3d11)
{
    ngl::InstallFunctions(ngl::Backend::direct3d11, OwnFunctions());
}

D3D11_instance::~D3D11_instance()
{
    m_vertex_buffers.DeleteAll();
    m_index_buffers.DeleteAll();
    // The host's view in texture 0 is not the instance's to release.
    if (D3D11_texture* screen = m_textures.Find(0))
        screen->m_rtvs.clear();
    // Every texture from id 1 upwards, then texture 0.
    for (uint32_t id = 1; id < m_textures.Size(); ++id) {
        if (D3D11_texture* texture = m_textures.Find(id))
            texture->Release();
    }
    m_textures.DeleteAll();
    m_jobs.DeleteAll();

    ReleaseAll(m_shader_cache);
    for (auto& entry : m_samplers)
        SafeRelease(entry.second);
    m_samplers.clear();
    ReleaseAll(m_blend_states);
    ReleaseAll(m_depth_states);
    ReleaseAll(m_rasterizer_states);

    SafeRelease(m_comparison_sampler);
    SafeRelease(m_event_query);
    SafeRelease(m_back_buffer);
    SafeRelease(m_context1);
    // ClearState drops the context's bindings and Flush lets pending destruction happen, so the
    // report does not list objects kept alive only by the context. m_debug is set only after Init
    // has taken the context, so an Init that threw over missing handles does not lead to a null
    // context here.
    if (m_debug) {
        m_context->ClearState();
        m_context->Flush();
        m_debug->ReportLiveDeviceObjects(D3D11_RLDO_SUMMARY);
    }
    SafeRelease(m_info_queue);
    SafeRelease(m_debug);
}

void D3D11_instance::Init()
{
    const std::vector<void*>& handles = m_context_descriptor.m_handles;
    // The order is fixed: device, immediate context, back-buffer view. The test comes before any
    // member is set.
    if (handles.size() < 3 || !handles[0] || !handles[1] || !handles[2]) {
        NGL_log_callback("DX11: the context descriptor lacks the device, context or back-buffer view!");
        throw std::exception();
    }
    m_device = static_cast<ID3D11Device*>(handles[0]);
    m_context = static_cast<ID3D11DeviceContext*>(handles[1]);
    m_back_buffer_view = static_cast<ID3D11RenderTargetView*>(handles[2]);
    // DiscardView needs the 11.1 context; without it discards are skipped.
    m_context->QueryInterface(IID_ID3D11DeviceContext1, reinterpret_cast<void**>(&m_context1));

    ListAdapters();
    if (m_context_descriptor.m_enable_validation)
        EnableDebugLayer();

    ID3D11Resource* resource = nullptr;
    m_back_buffer_view->GetResource(&resource);
    const HRESULT result = resource->QueryInterface(IID_ID3D11Texture2D, reinterpret_cast<void**>(&m_back_buffer));
    // GetResource and QueryInterface each add a reference. The first is dropped before the result
    // is checked, so that a raising Check does not leak it.
    resource->Release();
    Check(result);

    D3D11_SAMPLER_DESC comparison{};
    // The linear comparison filter blends the results of the depth tests, not the depths; a test
    // passes where the reference is less than or equal to the stored value.
    comparison.Filter = D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT;
    comparison.AddressU = comparison.AddressV = comparison.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    comparison.MipLODBias = 0.0f;
    comparison.MaxAnisotropy = 0;
    comparison.ComparisonFunc = D3D11_COMPARISON_LESS_EQUAL;
    comparison.MinLOD = 0.0f;
    comparison.MaxLOD = D3D11_FLOAT32_MAX;
    Check(m_device->CreateSamplerState(&comparison, &m_comparison_sampler));
    const D3D11_QUERY_DESC event{D3D11_QUERY_EVENT, 0};
    // A missing event query is not fatal: Finish tests for null and returns without waiting.
    if (FAILED(m_device->CreateQuery(&event, &m_event_query)))
        m_event_query = nullptr;

    m_null_array.assign(kNullArraySize, nullptr);
    // Needs m_back_buffer from above, and must append before any other texture, because element 0
    // of the list is the screen.
    CreateScreenTexture();
    SetProperties();
}

// Walks from the device to its DXGI device, adapter and factory. The result is only logged, yet a
// failure on that walk raises and ends Init.
void D3D11_instance::ListAdapters()
{
    IDXGIDevice* dxgi_device = nullptr;
    IDXGIAdapter* adapter = nullptr;
    IDXGIFactory2* factory = nullptr;
    // Shared by the failing and the normal path; on failure some of the three pointers are still
    // null.
    auto release = [&] {
        SafeRelease(factory);
        SafeRelease(adapter);
        SafeRelease(dxgi_device);
    };
    if (FAILED(m_device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgi_device))) ||
        FAILED(dxgi_device->GetAdapter(&adapter)) ||
        FAILED(adapter->GetParent(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory)))) {
        release();
        throw std::exception();
    }
    NGL_log_callback("DX11: Adapters:");
    IDXGIAdapter1* listed = nullptr;
    // Ends at DXGI_ERROR_NOT_FOUND, or at another failure that leaves no adapter. The adapter is
    // released in each round, before the next call overwrites the pointer.
    for (UINT i = 0; factory->EnumAdapters1(i, &listed) != DXGI_ERROR_NOT_FOUND && listed; ++i) {
        DXGI_ADAPTER_DESC1 desc{};
        if (SUCCEEDED(listed->GetDesc1(&desc)))
            NGL_log_callback("DX11: %d - %s", static_cast<int>(i), Narrow(desc.Description, 128).c_str());
        else
            NGL_log_callback("DX11: Can not query adapter %d", static_cast<int>(i));
        SafeRelease(listed);
    }
    IDXGIAdapter1* selected = nullptr;
    DXGI_ADAPTER_DESC1 desc{};
    if (SUCCEEDED(adapter->QueryInterface(IID_IDXGIAdapter1, reinterpret_cast<void**>(&selected))) &&
        SUCCEEDED(selected->GetDesc1(&desc)))
        NGL_log_callback("DX11: Selected: %s", Narrow(desc.Description, 128).c_str());
    else
        NGL_log_callback("DX11: Can not query the selected adapter!");
    SafeRelease(selected);
    release();
}

// Both interfaces are optional and a failure is only logged. The device offers ID3D11Debug only
// when it was created with the debug layer. If just the info queue is missing, m_debug stays set
// and the destructor still reports live objects.
void D3D11_instance::EnableDebugLayer()
{
    if (FAILED(m_device->QueryInterface(IID_ID3D11Debug, reinterpret_cast<void**>(&m_debug)))) {
        m_debug = nullptr;
        NGL_log_callback("DX11: Can not query ID3D11Debug interface!");
        return;
    }
    if (FAILED(m_debug->QueryInterface(IID_ID3D11InfoQueue, reinterpret_cast<void**>(&m_info_queue)))) {
        m_info_queue = nullptr;
        NGL_log_callback("DX11: Can not query ID3D11InfoQueue interface!");
        return;
    }
    m_info_queue->SetBreakOnSeverity(D3D11_MESSAGE_SEVERITY_CORRUPTION, TRUE);
    m_info_queue->SetBreakOnSeverity(D3D11_MESSAGE_SEVERITY_ERROR, TRUE);
    m_info_queue->SetBreakOnSeverity(D3D11_MESSAGE_SEVERITY_WARNING, TRUE);
    // Storage filtering drops this message before it is kept, so giving an object new private
    // data, such as another debug name, does not trigger the break on warnings set above.
    D3D11_MESSAGE_ID denied[] = {D3D11_MESSAGE_ID_SETPRIVATEDATA_CHANGINGPARAMS};
    D3D11_INFO_QUEUE_FILTER filter{};
    filter.DenyList.NumIDs = 1;
    filter.DenyList.pIDList = denied;
    m_info_queue->AddStorageFilterEntries(&filter);
    NGL_log_callback("DX11: Validation layer is enabled!");
}

void D3D11_instance::CreateScreenTexture()
{
    auto screen = std::make_unique<D3D11_texture>();
    m_back_buffer->GetDesc(&screen->m_desc);
    // The instance and the texture record both hold this pointer, and each gives up a reference of
    // its own. The view below gets no extra reference, which is why the destructor clears m_rtvs
    // of texture 0.
    m_back_buffer->AddRef();
    screen->m_texture = m_back_buffer;
    screen->m_rtvs.push_back(m_back_buffer_view);
    screen->m_descriptor.m_name = "screen_texture";
    screen->m_descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
    screen->m_descriptor.m_width = screen->m_desc.Width;
    screen->m_descriptor.m_height = screen->m_desc.Height;
    screen->m_descriptor.m_is_renderable = true;
    screen->m_is_color = true;
    screen->m_subresource_count = 1;
    m_textures.Append(std::move(screen));
}

void D3D11_instance::SetProperties()
{
    // The values are positional and follow the property numbering, so a new property needs its
    // value at the same place. A list that is too short is filled up with zeros without a compile
    // error.
    static const int32_t kIntegers[NGL_PROPERTY_COUNT] = {
        NGL_DIRECT3D_11, 11, 0, 0, 0, 0, NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, NGL_ZERO_TO_ONE,
        1, 1, 0, 1, 0, 1, 1, 0, 0, 16, 16384, 16384, 1024, 1024, 64, 1024, 2147483647,
        0, 1, 1, 0, 8888, 0};
    std::memcpy(m_integers, kIntegers, sizeof m_integers);
    for (std::string& text : m_strings)
        text.clear();
    m_strings[NGL_API] = "Direct3D";
    char version[32];
    std::snprintf(version, sizeof version, "%d.%d", 0, 0);
    m_strings[NGL_VERSION] = version;
    m_strings[NGL_SYSTEM_COLOR_FORMAT] = "unorm";
}

ID3D11SamplerState* D3D11_instance::Sampler(const D3D11_SAMPLER_DESC& desc)
{
    for (const auto& entry : m_samplers) {
        // The description consists of 4-byte fields without padding, so comparing bytes compares
        // values. The search is linear, and the returned pointer is the cache's own reference,
        // which callers must not release.
        if (std::memcmp(&entry.first, &desc, sizeof desc) == 0)
            return entry.second;
    }
    ID3D11SamplerState* sampler = nullptr;
    Check(m_device->CreateSamplerState(&desc, &sampler));
    m_samplers.emplace_back(desc, sampler);
    return sampler;
}

void Flush()
{
    if (D3D11_instance* instance = Instance())
        instance->m_context->Flush();
}

void Finish()
{
    D3D11_instance* instance = Instance();
    if (!instance || !instance->m_event_query)
        return;
    // The event is reached once the GPU has completed everything issued before this End.
    instance->m_context->End(instance->m_event_query);
    // Busy wait: S_FALSE means not finished yet. Flag 0 lets GetData flush the context, without
    // which queued commands might not be submitted and the loop could spin on. An error code also
    // ends the loop.
    while (instance->m_context->GetData(instance->m_event_query, nullptr, 0, 0) == S_FALSE) {
    }
}

}  // namespace D3D11
