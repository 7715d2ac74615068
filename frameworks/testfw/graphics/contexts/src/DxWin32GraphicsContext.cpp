/*
 * Builds and runs a Direct3D 11 device with a two-buffer swap chain on one window. init() picks an
 * adapter, creates the device, then passes the back buffer from createSwapChain() to
 * createRenderTargets(); after that, swapBuffers() presents and resize() replaces the buffers and
 * views. Failures are recorded by leaving a member pointer null, which isValid() reads, so error
 * paths must release and clear what they abandon. The interface pointers are owned by hand, one
 * reference each. setFormat() has to come before init() to have a say in the swap chain.
 */
#include "testfw/contexts/DxWin32GraphicsContext.h"

#include <cstdint>
#include <iterator>

#include <hexrt/log.h>

namespace {

// Takes the pointer by reference so that it is null afterwards, which makes a second call harmless
// and lets isValid() see the loss. Null is accepted, so cleanup code can run after a partial
// setup.
template <class T>
void releaseAndClear(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

// Logs a failed call; true when `result` is a success.
bool succeeded(HRESULT result, const char* call) {
    if (SUCCEEDED(result))
        return true;
    // The cast gives the %x conversion the unsigned value it expects; E_INVALIDARG, for instance,
    // prints as 0x80070057.
    hexrt::log::Logger::log(hexrt::log::Error, "DxWin32GraphicsContext: %s failed: 0x%08x", call,
                            static_cast<unsigned>(result));
    return false;
}

struct ColourRow {
    int red, green, blue, alpha;
    DXGI_FORMAT format;
};
// Matched on red, green and blue; a row with format 0 ends the table.
const ColourRow kColourFormats[] = {
    {8, 8, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM},
    {0, 0, 0, 0, DXGI_FORMAT_UNKNOWN},
};

struct DepthRow {
    int depth, stencil;
    DXGI_FORMAT format;
};
const DepthRow kDepthFormats[] = {
    {16, 0, DXGI_FORMAT_D16_UNORM},
    {24, 0, DXGI_FORMAT_D24_UNORM_S8_UINT},
    {0, 0, DXGI_FORMAT_UNKNOWN},
};

// Falls back to R8G8B8A8 when no row matches, so a request for 5, 6, 5 still gets a usable format
// and the result is never DXGI_FORMAT_UNKNOWN.
DXGI_FORMAT colourFormat(const GraphicsFormat& format) {
    for (const ColourRow* row = kColourFormats; row->format != DXGI_FORMAT_UNKNOWN; ++row)
        if (row->red == format.red && row->green == format.green && row->blue == format.blue)
            return row->format;
    return DXGI_FORMAT_R8G8B8A8_UNORM;
}

// Both numbers must match a row: 16 and 0 give D16, while 16 and 8 match nothing and fall back to
// D24S8. The common 24 and 8 also arrives there through the fallback. A depth of 0 gets a format
// too, but createRenderTargets() then makes no depth buffer.
DXGI_FORMAT depthFormat(const GraphicsFormat& format) {
    for (const DepthRow* row = kDepthFormats; row->format != DXGI_FORMAT_UNKNOWN; ++row)
        if (row->depth == format.depth && row->stencil == format.stencil)
            return row->format;
    return DXGI_FORMAT_D24_UNORM_S8_UINT;
}

void translateFeatureLevel(D3D_FEATURE_LEVEL level, int& major, int& minor) {
    switch (level) {
    case D3D_FEATURE_LEVEL_11_1: major = 11; minor = 1; return;
    case D3D_FEATURE_LEVEL_11_0: major = 11; minor = 0; return;
    case D3D_FEATURE_LEVEL_10_1: major = 10; minor = 1; return;
    case D3D_FEATURE_LEVEL_10_0: major = 10; minor = 0; return;
    case D3D_FEATURE_LEVEL_9_3: major = 9; minor = 3; return;
    case D3D_FEATURE_LEVEL_9_2: major = 9; minor = 2; return;
    case D3D_FEATURE_LEVEL_9_1: major = 9; minor = 1; return;
    default: major = 0; minor = 0; return;
    }
}

// Joins the two halves into one unsigned number: HighPart 1 and LowPart 2 give 4294967298. The
// high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
std::string luidText(const LUID& luid) {
    const uint64_t value = (static_cast<uint64_t>(static_cast<uint32_t>(luid.HighPart)) << 32) | luid.LowPart;
    return std::to_string(value);
}

} // namespace

DxWin32GraphicsContext::DxWin32GraphicsContext(unsigned long window) : window_(window) {}

DxWin32GraphicsContext::~DxWin32GraphicsContext() {
    // Unbinding comes first because the immediate context holds its own references to bound views
    // and would keep them alive past the releases below. After a failed or absent init() some of
    // these pointers are null, which each step accepts.
    unbindRenderTargets();
    releaseAndClear(renderTargetView_);
    releaseAndClear(depthStencilView_);
    releaseAndClear(depthTexture_);
    releaseAndClear(swapChain_);
    releaseAndClear(device_);
    releaseAndClear(immediateContext_);
}

bool DxWin32GraphicsContext::init(const std::string& deviceId, bool vsync) {
    vsync_ = vsync;
    viewport_ = D3D11_VIEWPORT{};

    IDXGIFactory2* factory = nullptr;
    if (!succeeded(CreateDXGIFactory1(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(&factory)), "CreateDXGIFactory1"))
        return false;
    IDXGIAdapter1* adapter = findAdapter(factory, deviceId);
    // The adapter, if one was found, holds its own reference, so the factory is not needed beyond
    // the lookup.
    factory->Release();

    // Tried in this order, so the list must stay sorted from highest to lowest for the device to
    // get the best level available.
    static const D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3, D3D_FEATURE_LEVEL_9_2,
                                                D3D_FEATURE_LEVEL_9_1};
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    D3D_FEATURE_LEVEL level{};
    // Direct3D 11 rejects an explicit adapter combined with the HARDWARE driver type, so a found
    // adapter needs UNKNOWN; HARDWARE with a null adapter selects the default one.
    const HRESULT created = D3D11CreateDevice(adapter, adapter ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE, nullptr,
                                              D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels, static_cast<UINT>(std::size(kLevels)),
                                              D3D11_SDK_VERSION, &device, &level, &context);
    releaseAndClear(adapter);
    if (!succeeded(created, "D3D11CreateDevice"))
        return false;
    translateFeatureLevel(level, featureMajor_, featureMinor_);

    // Each successful query adds a reference, so the plain interfaces can be released straight
    // after. Both results are checked only after those releases, so neither failure leaks them.
    const HRESULT device1 = device->QueryInterface(__uuidof(ID3D11Device1), reinterpret_cast<void**>(&device_));
    const HRESULT context1 = context->QueryInterface(__uuidof(ID3D11DeviceContext1), reinterpret_cast<void**>(&immediateContext_));
    device->Release();
    context->Release();
    if (!succeeded(device1, "QueryInterface(ID3D11Device1)") || !succeeded(context1, "QueryInterface(ID3D11DeviceContext1)"))
        return false;

    ID3D11Texture2D* backBuffer = createSwapChain();
    if (!backBuffer)
        return false;
    createRenderTargets(backBuffer);
    // createRenderTargets() returns nothing, so its outcome is read from the members it set.
    return isValid();
}

bool DxWin32GraphicsContext::isValid() {
    // The depth view is left out because a format without depth legitimately has none.
    return device_ && immediateContext_ && swapChain_ && renderTargetView_;
}

bool DxWin32GraphicsContext::makeCurrent() { return isValid(); }

bool DxWin32GraphicsContext::doneCurrent() { return true; }

// Returns the adapter with one reference that the caller must release, or null. For "a;b;123" the
// text compared is "123"; an id with no ';' or with nothing after the last one gives null without
// enumerating. The comparison is on text, so leading zeros or spaces in the id prevent a match.
IDXGIAdapter1* DxWin32GraphicsContext::findAdapter(IDXGIFactory2* factory, const std::string& deviceId) {
    const size_t separator = deviceId.rfind(';');
    if (separator == std::string::npos || separator + 1 == deviceId.size())
        return nullptr;
    const std::string wanted = deviceId.substr(separator + 1);
    IDXGIAdapter1* adapter = nullptr;
    // Enumeration fails once the index passes the last adapter, which ends the loop. Adapters that
    // do not match are released before the next turn overwrites the pointer.
    for (UINT index = 0; SUCCEEDED(factory->EnumAdapters1(index, &adapter)); ++index) {
        DXGI_ADAPTER_DESC1 desc{};
        if (SUCCEEDED(adapter->GetDesc1(&desc)) && luidText(desc.AdapterLuid) == wanted)
            return adapter;
        releaseAndClear(adapter);
    }
    return nullptr;
}

ID3D11Texture2D* DxWin32GraphicsContext::createSwapChain() {
    IDXGIDevice1* dxgiDevice = nullptr;
    IDXGIAdapter* adapter = nullptr;
    IDXGIFactory2* factory = nullptr;
    // Each call uses the pointer made by the one before, so the && chain must stop at the first
    // failure. Going from the device to its adapter to its factory yields the factory the device
    // belongs to, which swap chain creation requires.
    bool ok = succeeded(device_->QueryInterface(__uuidof(IDXGIDevice1), reinterpret_cast<void**>(&dxgiDevice)),
                        "QueryInterface(IDXGIDevice1)") &&
              succeeded(dxgiDevice->GetAdapter(&adapter), "IDXGIDevice::GetAdapter") &&
              succeeded(adapter->GetParent(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(&factory)),
                        "IDXGIAdapter::GetParent(IDXGIFactory2)");
    if (ok) {
        DXGI_SWAP_CHAIN_DESC1 desc{};
        desc.Width = 0;  // the window's client size
        desc.Height = 0;
        desc.Format = colourFormat(format_);
        desc.Stereo = FALSE;
        // One sample whatever setFormat() asked for, since the flip swap effect does not allow
        // multisampled buffers.
        desc.SampleDesc = {1, 0};
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 2;
        desc.Scaling = DXGI_SCALING_STRETCH;
        desc.SwapEffect = vsync_ ? DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL : DXGI_SWAP_EFFECT_SEQUENTIAL;
        desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
        desc.Flags = 0;
        ok = succeeded(factory->CreateSwapChainForHwnd(device_, static_cast<HWND>(window_), &desc, nullptr, nullptr, &swapChain_),
                       "IDXGIFactory2::CreateSwapChainForHwnd") &&
             succeeded(dxgiDevice->SetMaximumFrameLatency(1), "IDXGIDevice1::SetMaximumFrameLatency");
    }
    releaseAndClear(factory);
    releaseAndClear(adapter);
    releaseAndClear(dxgiDevice);

    ID3D11Texture2D* backBuffer = nullptr;
    if (ok && !succeeded(swapChain_->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&backBuffer)),
                         "IDXGISwapChain::GetBuffer"))
        ok = false;
    // On failure the chain is dropped even if it was created, so the null result and isValid()
    // agree.
    if (!ok)
        releaseAndClear(swapChain_);
    return backBuffer;
}

void DxWin32GraphicsContext::createRenderTargets(ID3D11Texture2D* backBuffer) {
    const DXGI_FORMAT depth = depthFormat(format_);
    // Cleared up front so that a failure below leaves an empty viewport instead of the old size.
    // activeViewport_ changes only in setViewport().
    viewport_ = D3D11_VIEWPORT{};
    if (!backBuffer)
        return;

    D3D11_TEXTURE2D_DESC desc{};
    backBuffer->GetDesc(&desc);
    D3D11_RENDER_TARGET_VIEW_DESC viewDesc{};
    viewDesc.Format = desc.Format;
    viewDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    viewDesc.Texture2D.MipSlice = 0;
    const HRESULT viewMade = device_->CreateRenderTargetView(backBuffer, &viewDesc, &renderTargetView_);
    // The view holds its own reference to the texture, so the caller's reference is given up here
    // whether or not the view was made.
    backBuffer->Release();
    if (!succeeded(viewMade, "ID3D11Device::CreateRenderTargetView"))
        return;

    if (format_.depth > 0 && !createDepthBuffer(desc.Width, desc.Height, depth, true)) {
        // isValid() ignores the depth view, so the colour view is dropped to make the failure
        // visible.
        releaseAndClear(renderTargetView_);
        return;
    }
    setViewport(static_cast<float>(desc.Width), static_cast<float>(desc.Height));
}

// Overwrites depthStencilView_, so an earlier view must be released before the call. With
// `described` false the view takes its format and range from the texture, which for this
// single-level texture covers the same data.
bool DxWin32GraphicsContext::createDepthBuffer(UINT width, UINT height, DXGI_FORMAT format, bool described) {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    if (!succeeded(device_->CreateTexture2D(&desc, nullptr, &depthTexture_), "ID3D11Device::CreateTexture2D (depth)"))
        return false;
    D3D11_DEPTH_STENCIL_VIEW_DESC viewDesc{};
    viewDesc.Format = format;
    viewDesc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    viewDesc.Flags = 0;
    viewDesc.Texture2D.MipSlice = 0;
    const HRESULT viewMade = device_->CreateDepthStencilView(depthTexture_, described ? &viewDesc : nullptr, &depthStencilView_);
    // The view keeps the texture alive, so the member is needed only between the two create calls.
    releaseAndClear(depthTexture_);
    return succeeded(viewMade, "ID3D11Device::CreateDepthStencilView");
}

void DxWin32GraphicsContext::setViewport(float width, float height) {
    // viewport() hands out a pointer to viewport_, which a caller can write to. The separate copy
    // is the one bound by swapBuffers() and resize(), so such writes do not affect it.
    viewport_ = D3D11_VIEWPORT{0.0f, 0.0f, width, height, 0.0f, 1.0f};
    activeViewport_ = viewport_;
}

void DxWin32GraphicsContext::unbindRenderTargets() {
    if (immediateContext_)
        immediateContext_->OMSetRenderTargets(0, nullptr, nullptr);
}

bool DxWin32GraphicsContext::swapBuffers() {
    if (!isValid())
        return false;
    // Zeroed parameters name no dirty or scrolled areas, so the whole frame is presented.
    const DXGI_PRESENT_PARAMETERS parameters{};
    const bool presented = succeeded(swapChain_->Present1(vsync_ ? 1 : 0, 0, &parameters), "IDXGISwapChain1::Present1");
    // Presenting with a flip swap effect unbinds the back buffer, so drawing the next frame
    // without this would reach no target. It is done after a failed present too.
    immediateContext_->OMSetRenderTargets(1, &renderTargetView_, depthStencilView_);
    immediateContext_->RSSetViewports(1, &activeViewport_);
    return presented;
}

void DxWin32GraphicsContext::resize(int width, int height) {
    // A swap chain exists only after the device and immediate context were made, so this one check
    // covers the uses of all three below.
    if (width < 1 || height < 1 || !swapChain_)
        return;
    // ResizeBuffers fails while references to the old buffers remain, so the binding and the views
    // have to go first. From here until the new view is made the context is not valid, and an
    // early return leaves it so. The swap chain is kept, so a later resize() can still recover.
    unbindRenderTargets();
    releaseAndClear(renderTargetView_);
    releaseAndClear(depthStencilView_);

    // The count of 2 matches createSwapChain(), and DXGI_FORMAT_UNKNOWN keeps the existing buffer
    // format.
    if (!succeeded(swapChain_->ResizeBuffers(2, static_cast<UINT>(width), static_cast<UINT>(height), DXGI_FORMAT_UNKNOWN, 0),
                   "IDXGISwapChain::ResizeBuffers"))
        return;
    ID3D11Texture2D* backBuffer = nullptr;
    if (!succeeded(swapChain_->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&backBuffer)),
                   "IDXGISwapChain::GetBuffer"))
        return;
    const HRESULT viewMade = device_->CreateRenderTargetView(backBuffer, nullptr, &renderTargetView_);
    backBuffer->Release();
    if (!succeeded(viewMade, "ID3D11Device::CreateRenderTargetView"))
        return;
    if (!createDepthBuffer(static_cast<UINT>(width), static_cast<UINT>(height), DXGI_FORMAT_D24_UNORM_S8_UINT, false)) {
        releaseAndClear(renderTargetView_);
        return;
    }
    immediateContext_->OMSetRenderTargets(1, &renderTargetView_, depthStencilView_);
    setViewport(static_cast<float>(width), static_cast<float>(height));
    immediateContext_->RSSetViewports(1, &activeViewport_);
}

void DxWin32GraphicsContext::setFormat(int red, int green, int blue, int alpha, int depth, int stencil, int samples) {
    // Nothing is rebuilt here; createSwapChain() and createRenderTargets() read the stored values,
    // while resize() does not.
    format_ = GraphicsFormat{red, green, blue, alpha, depth, stencil, samples, 0};
}
