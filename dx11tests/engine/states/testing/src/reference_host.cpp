/*
 * Describes a simulated machine with one adapter and one window, builds the graphics context on
 * it, and keeps that context registered with the library until destruction.
 */
#include "dx11tests/testing/reference_host.h"

#include <d3dref/system.h>

#include "dx11tests/device_access.h"

namespace dx11testing {
namespace {
constexpr unsigned long kWindow = 7;

void describeMachine(D3D_FEATURE_LEVEL maxLevel, UINT width, UINT height) {
    d3dref::resetSystem();
    d3dref::AdapterDesc adapter;
    adapter.maxFeatureLevel = maxLevel;
    d3dref::SystemDesc system;
    system.adapters = {adapter};
    d3dref::setSystem(system);
    d3dref::setWindowClientSize(kWindow, width, height);
}
} // namespace

// The comma expression describes the machine before context_ is constructed with the window
// number; the constructor body would be too late.
ReferenceHost::ReferenceHost(D3D_FEATURE_LEVEL maxLevel, UINT width, UINT height)
    : context_((describeMachine(maxLevel, width, height), kWindow)) {
    // On failure nothing is stored and inspection_ stays null, so check isValid() first.
    if (!context_.init("", false)) return;
    ORQ::StoreGraphicsContext(&context_);
    ID3D11ReferenceInspection* inspection = nullptr;
    if (SUCCEEDED(device()->QueryInterface(IID_ID3D11ReferenceInspection, reinterpret_cast<void**>(&inspection)))) {
        inspection_ = inspection;
        inspection_->Release();  // the device's reference covers it
    }
}

ReferenceHost::~ReferenceHost() {
    // Cleared while context_ still exists, since members are destroyed after this body.
    ORQ::StoreGraphicsContext(nullptr);
    d3dref::resetSystem();
}

} // namespace dx11testing
