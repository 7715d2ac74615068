/*
 * Turns the function table's free functions into calls on the current instance, and builds and
 * tears down that instance. Registration stores a creator; the creator makes the instance, whose
 * constructor fills the table and whose Init builds device, queue, heaps, resources and system
 * buffers in order of dependence. After that a call looks up the instance and, where it carries a
 * number, the job or command context behind it, and does nothing or returns an empty result when
 * there is no instance or job. A command buffer is begun, recorded, ended and submitted;
 * submission yields the fence value by which its context and bind-heap segments are retired.
 */
#include "d3d12_backend.h"

#include "ngl/d3d12/d3d12_backend.h"
#include "ngl/ngl_shared_slots.h"
#include "ngl/ngl_table.h"

namespace D3D12_backend {

namespace {

// Init asks for context 8, the last of these nine, so numbers 0 to 8 exist before the first frame;
// higher numbers are created when first used.
constexpr uint32_t kInitialContexts = 9;
constexpr size_t kMaxDescriptionText = 1023;

void BeginCommandBuffer(uint32_t command_buffer)
{
    if (D3D12_backend* instance = Instance()) {
        instance->GetCommandContext(command_buffer).Begin();
        // The view bind heap is shared by all command buffers. The segment opened here is handed
        // over with a fence value in SubmitCommandBuffer, so each begin needs its submit.
        instance->m_heaps->m_view_bind_heap.BeginSegment();
    }
}

void EndCommandBuffer(uint32_t command_buffer)
{
    if (D3D12_backend* instance = Instance())
        instance->GetCommandContext(command_buffer).End();
}

void SubmitCommandBuffer(uint32_t command_buffer)
{
    if (D3D12_backend* instance = Instance()) {
        D3D12_command_context& context = instance->GetCommandContext(command_buffer);
        // Submit comes first because its fence value marks when the GPU is done with this work.
        // The context and the heap segments are both tagged with that same value, so neither is
        // reused on a different schedule from the other.
        const uint64_t fence_value = context.Submit();
        context.Retire(fence_value);
        instance->m_heaps->m_view_bind_heap.SubmitSegments(fence_value);
        instance->m_resources->ReleaseRetired();
    }
}

const char* GetString(NGL_property property)
{
    // The adapter and renderer texts are returned as pointers into the instance's own strings, so
    // they last no longer than the instance. Without a described adapter, code 3 gives the initial
    // "Direct3D 12".
    D3D12_backend* instance = Instance();
    if (!instance)
        return nullptr;
    switch (static_cast<int32_t>(property)) {
    case 3: return instance->m_adapter_text.c_str();
    case 4: return instance->m_renderer_text.c_str();
    case 29: return "unorm";
    case 30: return "";
    default: return nullptr;
    }
}

int32_t GetInteger(NGL_property property)
{
    // Codes without a case give 0, so a caller can't tell an unknown code from a true zero. Code
    // 29 is also answered by GetString, as text instead of a number.
    switch (static_cast<int32_t>(property)) {
    case 0: return NGL_DIRECT3D_12;
    case 1: return 12;
    case 6: return 2;
    case 8:
    case 9:
    case 11:
    case 13:
    case 14: return 1;
    case 17: return 16;
    case 18:
    case 19: return 16384;
    case 20:
    case 21: return 1024;
    case 22: return 64;
    case 23: return 1024;
    case 24: return 16384;
    case 26:
    case 27: return 1;
    case 29: return 8888;
    default: return 0;
    }
}

// End of frame and window changes belong to the system buffers; other codes belong to the job.
void CustomAction(uint32_t id, int32_t action)
{
    D3D12_backend* instance = Instance();
    if (!instance)
        return;
    if (action == NGL_ACTION_END_FRAME) {
        // The frame is presented before retired resources are released. The id plays no part in
        // this action or in the window change.
        instance->m_system_buffers->Present();
        instance->m_resources->ReleaseRetired();
    } else if (action == NGL_ACTION_WINDOW_CHANGED) {
        instance->m_system_buffers->Resize();
    } else if (D3D12_job* job = instance->m_jobs.Find(id)) {
        job->CustomAction(action);
    }
}

D3D12_job* FindJob(uint32_t id)
{
    D3D12_backend* instance = Instance();
    return instance ? instance->m_jobs.Find(id) : nullptr;
}

D3D12_graphics_job* FindGraphicsJob(uint32_t id)
{
    D3D12_job* job = FindJob(id);
    // The static downcast rests on m_compute agreeing with the class GenJob created. A compute
    // job's id gives null here, so NextSubpass and Draw ignore it.
    return job && !job->m_compute ? static_cast<D3D12_graphics_job*>(job) : nullptr;
}

uint32_t GenJob(const NGL_job_descriptor& descriptor)
{
    D3D12_backend* instance = Instance();
    if (!instance)
        return NGL_REFUSED_ID;
    std::unique_ptr<D3D12_job> job;
    // Kind 0 makes a graphics job and every other value a compute job. The job list takes
    // ownership, and the id it returns is what the later calls look up.
    if (descriptor.m_kind == 0)
        job = std::make_unique<D3D12_graphics_job>(*instance, descriptor);
    else
        job = std::make_unique<D3D12_compute_job>(*instance, descriptor);
    return instance->m_jobs.Append(std::move(job));
}

void Begin(uint32_t id, uint32_t command_buffer)
{
    // A job is found only through a current instance, so Instance() needs no second null test
    // here. The command context may be created by this call if its number is new.
    if (D3D12_job* job = FindJob(id))
        job->Begin(Instance()->GetCommandContext(command_buffer));
}

void NextSubpass(uint32_t id)
{
    if (D3D12_graphics_job* job = FindGraphicsJob(id))
        job->NextSubpass();
}

void End(uint32_t id)
{
    if (D3D12_job* job = FindJob(id))
        job->End();
}

void Draw(uint32_t id, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
          const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** values)
{
    if (D3D12_graphics_job* job = FindGraphicsJob(id))
        job->Draw(primitive, shader_code, vertex_buffer_count, vertex_buffers, index_buffer, cull, values);
}

bool Dispatch(uint32_t id, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** values)
{
    D3D12_job* job = FindJob(id);
    // The tests run left to right, so the downcast is reached only for an existing compute job. An
    // unknown id or a graphics job returns false.
    return job && job->m_compute && static_cast<D3D12_compute_job*>(job)->Dispatch(shader_code, x, y, z, values);
}

void DeleteRenderers(uint32_t id)
{
    if (D3D12_job* job = FindJob(id))
        job->DeleteRenderers();
}

bool GenTexture(uint32_t& texture, NGL_texture_descriptor& descriptor, std::vector<std::vector<uint8_t>>* data)
{
    D3D12_backend* instance = Instance();
    return instance && instance->m_resources->GenTexture(texture, descriptor, data);
}

bool GenVertexBuffer(uint32_t& buffer, const NGL_vertex_descriptor& layout, uint32_t vertex_count, const void* data)
{
    D3D12_backend* instance = Instance();
    return instance && instance->m_resources->GenVertexBuffer(buffer, layout, vertex_count, data);
}

bool GenIndexBuffer(uint32_t& buffer, NGL_format format, uint32_t index_count, const void* data)
{
    D3D12_backend* instance = Instance();
    return instance && instance->m_resources->GenIndexBuffer(buffer, format, index_count, data);
}

bool GetTextureContent(uint32_t texture, uint32_t level, uint32_t layer, uint32_t face, NGL_format format,
                       NGL_resource_state state, uint32_t* width, uint32_t* height, std::vector<uint8_t>* data)
{
    D3D12_backend* instance = Instance();
    return instance && instance->m_resources->GetTextureContent(texture, level, layer, face, format, state, width, height, data);
}

void Barrier(uint32_t command_buffer, std::vector<NGL_texture_barrier>& textures, std::vector<NGL_buffer_barrier>& buffers)
{
    if (D3D12_backend* instance = Instance())
        instance->GetCommandContext(command_buffer).Barrier(*instance->m_resources, textures, buffers);
}

void Finish()
{
    if (D3D12_backend* instance = Instance()) {
        // The wait precedes the release, so resources are let go after the queue's submitted work
        // has completed.
        instance->m_queue->SignalAndWait();
        instance->m_resources->ReleaseRetired();
    }
}

// Slots 18 and 19 answer from constants and the adapter's texts, not from the property arrays.
ngl::Functions OwnFunctions()
{
    // Starts from the shared table and replaces entries one by one; an entry not assigned below
    // keeps its shared implementation.
    ngl::Functions own = ngl::SharedFunctions<D3D12_backend>();
    own.BeginCommandBuffer = BeginCommandBuffer;
    own.EndCommandBuffer = EndCommandBuffer;
    own.SubmitCommandBuffer = SubmitCommandBuffer;
    own.GetString = GetString;
    own.GetInteger = GetInteger;
    own.CustomAction = CustomAction;
    own.GenJob = GenJob;
    own.Begin = Begin;
    own.NextSubpass = NextSubpass;
    own.End = End;
    own.Draw = Draw;
    own.Dispatch = Dispatch;
    own.DeleteRenderers = DeleteRenderers;
    own.GenTexture = GenTexture;
    own.GenVertexBuffer = GenVertexBuffer;
    own.GenIndexBuffer = GenIndexBuffer;
    own.GetTextureContent = GetTextureContent;
    own.Barrier = Barrier;
    own.Finish = Finish;
    return own;
}

void AppendUtf8(std::string& text, uint32_t c)
{
    // The lead byte holds the top bits and each following byte six more. For example 0xe9 takes
    // the two-byte branch: 0xe9 >> 6 is 3, giving 0xc3, and the low six bits 0x29 give 0xa9.
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xc0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xe0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
    }
}

std::string LuidText(const LUID& luid)
{
    // HighPart is signed, so it goes through uint32_t first to keep a negative value from
    // spreading ones over the upper half. High 1 and low 2 give "4294967298".
    const uint64_t value = (uint64_t{static_cast<uint32_t>(luid.HighPart)} << 32) | luid.LowPart;
    return std::to_string(value);
}

}  // namespace

D3D12_backend* Instance()
{
    return ngl::Current<D3D12_backend>();
}

std::string D3D12_AdapterDescriptionText(const DXGI_ADAPTER_DESC1& desc)
{
    constexpr size_t capacity = sizeof desc.Description / sizeof desc.Description[0];
    std::string text;
    // The capacity bound also ends the loop when the array is filled without a terminating zero.
    for (size_t i = 0; i < capacity && desc.Description[i] != 0; ++i) {
        uint32_t c = static_cast<uint32_t>(desc.Description[i]);
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < capacity) {
            const auto low = static_cast<uint32_t>(desc.Description[i + 1]);
            if (low >= 0xdc00 && low < 0xe000) {
                // Joins a surrogate pair into one code point: 0xd83d and 0xde00 give 0x10000 +
                // 0xf400 + 0x200 = 0x1f600. The extra increment skips the low half, which would
                // otherwise be encoded again.
                c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                ++i;
            }
        }
        // The character is appended to a copy, so one that would pass the limit is dropped whole
        // and the text never ends in the middle of a UTF-8 sequence.
        std::string next = text;
        AppendUtf8(next, c);
        if (next.size() > kMaxDescriptionText)
            break;
        text = std::move(next);
    }
    return text;
}

D3D12_backend::D3D12_backend() : NGL_instance(ngl::Backend::direct3d12)
{
    ngl::InstallFunctions(ngl::Backend::direct3d12, OwnFunctions());
}

D3D12_backend::~D3D12_backend()
{
    // The queue is null when Init raised before creating it. Otherwise the GPU must finish before
    // anything it may still use is released; an exception must not leave the destructor.
    if (m_queue) {
        try {
            m_queue->SignalAndWait();
        } catch (const std::exception&) {
            // Nothing more can complete; the queue's own wait below gives up the same way.
        }
    }
    m_jobs.DeleteAll();
    // The contexts belong to the queue, so these plain pointers are dropped before it goes.
    // Resetting by hand ends the queue before the buffers, resources and heaps its lists refer to,
    // an order that member destruction would not give. The device goes last because the others
    // were made from it.
    m_command_contexts.clear();
    m_upload_context = nullptr;
    m_queue.reset();
    m_system_buffers.reset();
    m_resources.reset();
    m_heaps.reset();
    m_device.Reset();
}

void D3D12_backend::ListAdapters(IDXGIFactory2* factory)
{
    NGL_log_callback("");
    NGL_log_callback("DX12 - Available adapters:");
    ComPtr<IDXGIAdapter1> adapter;
    for (UINT i = 0; factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
        DXGI_ADAPTER_DESC1 desc{};
        ThrowIfFailed(adapter->GetDesc1(&desc));
        NGL_log_callback("DX12 - %s", D3D12_AdapterDescriptionText(desc).c_str());
        adapter.Reset();
    }
    NGL_log_callback("");
}

ComPtr<IDXGIAdapter1> D3D12_backend::GetAdapter(IDXGIFactory2* factory, uint32_t number, DXGI_ADAPTER_DESC1& desc)
{
    ComPtr<IDXGIAdapter1> adapter;
    // A failed enumeration returns null instead of raising, and desc is then left untouched.
    if (FAILED(factory->EnumAdapters1(number, &adapter)))
        return nullptr;
    ThrowIfFailed(adapter->GetDesc1(&desc));
    return adapter;
}

ComPtr<IDXGIAdapter1> D3D12_backend::FindAdapter(IDXGIFactory2* factory, const std::string& text, DXGI_ADAPTER_DESC1& desc)
{
    // The last semicolon counts, so the text before it may contain others: "A;B;54321" selects
    // "54321". No semicolon, or nothing after it, gives null.
    const size_t semicolon = text.rfind(';');
    if (semicolon == std::string::npos || semicolon + 1 == text.size())
        return nullptr;
    const std::string selection = text.substr(semicolon + 1);
    ComPtr<IDXGIAdapter1> adapter;
    for (UINT i = 0; factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
        // desc is overwritten for every adapter tried. It describes the chosen one only when the
        // result is not null.
        ThrowIfFailed(adapter->GetDesc1(&desc));
        // The comparison is of text, not of numbers, so a selection with leading zeros or spaces
        // does not match.
        if (LuidText(desc.AdapterLuid) == selection)
            return adapter;
        adapter.Reset();
    }
    return nullptr;
}

void D3D12_backend::LogAdapter(const DXGI_ADAPTER_DESC1& desc)
{
    NGL_log_callback("DX12 - Adapter: %s", D3D12_AdapterDescriptionText(desc).c_str());
    // Shifting by 20 turns bytes into megabytes before the narrowing to int: 8589934592 bytes are
    // logged as 8192.
    NGL_log_callback("DX12 - Dedicated video memory: %dmb", static_cast<int>(desc.DedicatedVideoMemory >> 20));
    NGL_log_callback("DX12 - Dedicated system memory: %dmb", static_cast<int>(desc.DedicatedSystemMemory >> 20));
    NGL_log_callback("DX12 - Shared system memory: %dmb", static_cast<int>(desc.SharedSystemMemory >> 20));
    NGL_log_callback("");
}

bool D3D12_backend::Init(const NGL_context_descriptor& descriptor)
{
    m_context_descriptor = descriptor;
    m_window = descriptor.m_handles.empty() ? nullptr : descriptor.m_handles[0];
    m_system_width = descriptor.m_system_width;
    m_system_height = descriptor.m_system_height;
    m_no_fullscreen = descriptor.m_no_fullscreen;
    NGL_log_callback("DX12 - Create context...");

    ComPtr<IDXGIFactory2> factory;
    ThrowIfFailed(CreateDXGIFactory1(IID_PPV_ARGS(&factory)));
    ListAdapters(factory.Get());

    DXGI_ADAPTER_DESC1 desc{};
    // Empty text takes adapter 0; any other text must select an adapter by its LUID, with no
    // fallback to adapter 0 here.
    ComPtr<IDXGIAdapter1> adapter = descriptor.m_info.empty() ? GetAdapter(factory.Get(), 0, desc)
                                                              : FindAdapter(factory.Get(), descriptor.m_info, desc);
    if (!adapter)
        NGL_log_callback("Cannot find adapter matching the selected device ID.");
    // A missing adapter does not end Init: Direct3D takes a null adapter as a request for the
    // default one. The adapter text then keeps its initial value.
    ThrowIfFailed(D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&m_device)));
    if (adapter) {
        m_adapter_text = D3D12_AdapterDescriptionText(desc);
        NGL_log_callback("Selected adapter:");
        LogAdapter(desc);
        adapter.Reset();
    }

    m_queue = std::make_unique<D3D12_command_queue>(m_device.Get(), D3D12_COMMAND_LIST_TYPE_DIRECT);
    // The heaps need both the queue and this upload context, so these come first. The upload
    // context is kept apart from the numbered contexts and gets no bind heaps from
    // GetCommandContext.
    m_upload_context = &m_queue->CreateContext(false);
    m_heaps = std::make_unique<D3D12_descriptor_heaps>(m_device.Get(), *m_queue, *m_upload_context);
    m_resources = std::make_unique<D3D12_resource_manager>(*this);
    m_system_buffers = std::make_unique<D3D12_system_buffers>(*this, factory.Get(), *m_queue);
    factory.Reset();
    // Must follow the heaps and system buffers, because each new context is given pointers to
    // both.
    GetCommandContext(kInitialContexts - 1);
    return true;
}

D3D12_command_context& D3D12_backend::GetCommandContext(uint32_t command_buffer)
{
    // Fills the gap up to the number, since the index is the command buffer's number: with nine
    // contexts, asking for 11 creates 9, 10 and 11. The vector stores addresses of contexts the
    // queue owns, so the queue must keep them in place.
    while (m_command_contexts.size() <= command_buffer) {
        D3D12_command_context& context = m_queue->CreateContext(true);
        context.SetBindHeaps(m_heaps->m_view_bind_heap.Heap().Heap(), m_heaps->m_sampler_bind_heap.Heap().Heap());
        context.m_system_buffers = m_system_buffers.get();
        m_command_contexts.push_back(&context);
    }
    return *m_command_contexts[command_buffer];
}

namespace {

bool CreateContext(const NGL_context_descriptor& descriptor)
{
    // Owned from here on by the current-instance pointer: DestroyContext, or CreateContext when
    // initialisation fails or raises, deletes it.
    auto* instance = new D3D12_backend();
    return instance->Init(descriptor);
}

}  // namespace

void RegisterDirect3D12Backend()
{
    ngl::RegisterBackend(ngl::Backend::direct3d12, &CreateContext);
}

}  // namespace D3D12_backend
