/*
 * Switches the process from one graphics context to the next and holds the lifetime of the
 * platform object. SetGraphicsContext retires a stored context, stores the new one and installs a
 * fresh state stack with the starting state. ReleaseDeviceState does the retiring alone, and
 * DestroyGlobals goes through it before it lets the platform object go. The back-buffer operations
 * fetch the stored context's views at each call, so they need a stored context; binding and
 * clearing colour also need an installed state stack.
 */
#include "dx11tests/device_globals.h"

#include <d3d11_1.h>

#include <mutex>
#include <utility>

#include <qxc/file.h>
#include <qxc/os.h>
#include <qxc/os_impl.h>

#include "dx11tests/buffer_pool.h"
#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_access.h"
#include "dx11tests/shader.h"
#include "dx11tests/uvq_buffer.h"

namespace ORQ {
namespace {

// The platform pointer changes only under this lock, and a cancel reads it only under it: a cancel
// sets the flag on a live object or finds none. Reads on the test thread, which alone changes the
// pointer, need no lock.
std::mutex platformMutex;

// Grows by one per retired context, so two differing readings mean that a context was retired in
// between.
std::uint64_t retireCount = 0;

// Null selects QXC::OSImpl; a change takes effect at the next CreateGlobals.
PlatformFactory platformFactory = nullptr;

// Waits until the GPU has finished everything sent so far. A query that cannot be made leaves a
// plain flush; a GetData error (device removed) ends the wait instead of spinning on it.
void DrainGpu() {
    ID3D11Query* query = nullptr;
    D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
    if (FAILED(GetD3DDevice()->CreateQuery(&desc, &query))) query = nullptr;
    ID3D11DeviceContext* context = GetD3DContext();
    // An event query has no Begin; End marks the point in the command stream that the GPU must
    // reach.
    if (query) context->End(query);
    // Submits the End as well, so the polling below can pass DONOTFLUSH and still see the query
    // complete.
    context->Flush();
    if (!query) return;
    HRESULT result = context->GetData(query, nullptr, 0, 0);
    while (result == S_FALSE) result = context->GetData(query, nullptr, 0, D3D11_ASYNC_GETDATA_DONOTFLUSH);
    query->Release();
}

// Both callers run this while the old context is still stored. Caches and pools go first, then
// ClearState drops the bindings that can keep their objects alive, and the drain comes last
// because Direct3D 11 may defer destruction until a flush.
void RetireContext() {
    ID3D11RenderTargetView* noView = nullptr;
    GetD3DContext()->OMSetRenderTargets(1, &noView, nullptr);
    Shader::ClearCache();
    VboPool::DeleteInstance();
    IndexBufferPool::DeleteInstance();
    GetD3DContext()->ClearState();
    DrainGpu();
    ++retireCount;
}

// Resets depth to the far end, so that with the LESS test nearer fragments pass; stencil is left
// alone.
void ClearHostDepth() {
    GetD3DContext()->ClearDepthStencilView(GetGraphicsContext()->depthStencilView(), D3D11_CLEAR_DEPTH, 1.0f, 0);
}

} // namespace

void SetPlatformFactory(PlatformFactory factory) { platformFactory = factory; }

bool CreateGlobals(const char* dataPath, const char* writePath) {
    QXC::OS* platform = platformFactory != nullptr ? platformFactory() : QXC::OSImpl::Create("");
    {
        std::lock_guard<std::mutex> lock(platformMutex);
        QXC::g_os = platform;
    }
    QXC::File::ClearDataPaths();
    QXC::File::SetWorkingDirectory(dataPath);
    QXC::File::SetWritePath(writePath);
    UVQ::InstallBufferFactories();
    return true;
}

void DestroyGlobals() {
    ReleaseDeviceState();
    QXC::OS* platform = nullptr;
    {
        std::lock_guard<std::mutex> lock(platformMutex);
        // After the exchange no cancel can reach the object, so the release can run outside the
        // lock.
        platform = std::exchange(QXC::g_os, nullptr);
    }
    QXC::OS::Release(&platform);
}

void InterruptPlatform() {
    std::lock_guard<std::mutex> lock(platformMutex);
    if (QXC::g_os) QXC::g_os->SetInterrupted();
}

bool SetGraphicsContext(DXGraphicsContext* context) {
    if (!context) {
        ReleaseDeviceState();
        return false;
    }
    // Handing in the context that is already stored retires it too.
    if (GetGraphicsContext()) RetireContext();
    StoreGraphicsContext(context);
    auto* stack = new D3DStateStack();
    stack->SetBlendEnable(false);
    stack->SetDepthFunc(D3D11_COMPARISON_LESS);
    stack->SetDepthWrite(D3D11_DEPTH_WRITE_MASK_ALL);
    stack->SetFrontFace(1);
    stack->SetCullMode(D3D11_CULL_NONE);
    stack->SetDepthRange(0.0f, 1.0f);
    D3DStateStack::Install(stack);
    return true;
}

void ReleaseDeviceState() {
    if (!GetGraphicsContext()) return;
    RetireContext();
    StoreGraphicsContext(nullptr);
}

std::uint64_t GetRetireCount() { return retireCount; }

void BindBackBuffer() {
    DXGraphicsContext* host = GetGraphicsContext();
    ID3D11RenderTargetView* view = host->renderTargetView();
    GetD3DContext()->OMSetRenderTargets(1, &view, host->depthStencilView());
    const D3D11_VIEWPORT viewport = *host->viewport();
    D3DStateStack::Instance()->SetViewport(&viewport);
}

void ClearBackBuffer(float red, float green, float blue, float alpha) {
    // The clear itself ignores blend state; this leaves blending off for the draws that follow.
    D3DStateStack::Instance()->SetBlendEnable(false);
    const float color[4] = {red, green, blue, alpha};
    GetD3DContext()->ClearRenderTargetView(GetGraphicsContext()->renderTargetView(), color);
    ClearHostDepth();
}

void ClearBackBufferBlack() { ClearBackBuffer(0.0f, 0.0f, 0.0f, 1.0f); }

void DiscardBackBufferColor() {
    DiscardView(GetGraphicsContext()->renderTargetView());
    ClearHostDepth();
}

void DiscardBackBufferDepth() { DiscardView(GetGraphicsContext()->depthStencilView()); }

void DiscardView(ID3D11View* view) {
    ID3D11DeviceContext1* context = nullptr;
    // DiscardView needs the 11.1 context interface; without it the discard is skipped.
    if (FAILED(GetD3DContext()->QueryInterface(IID_ID3D11DeviceContext1, reinterpret_cast<void**>(&context)))) return;
    context->DiscardView(view);
    context->Release();
}

} // namespace ORQ
