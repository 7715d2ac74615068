/*
 * Keeps the host context in one unowned pointer; the device and context getters use it without a
 * null check, while the two size getters answer 0 for null.
 */
#include "dx11tests/device_access.h"

namespace ORQ {
namespace {
DXGraphicsContext* hostContext = nullptr;
}

ID3D11Device* GetD3DDevice() { return hostContext->device(); }

ID3D11DeviceContext* GetD3DContext() { return hostContext->deviceContext(); }

DXGraphicsContext* GetGraphicsContext() { return hostContext; }

float GetBackBufferWidth() { return hostContext ? hostContext->viewport()->Width : 0.0f; }

float GetBackBufferHeight() { return hostContext ? hostContext->viewport()->Height : 0.0f; }

void StoreGraphicsContext(DXGraphicsContext* context) { hostContext = context; }

} // namespace ORQ
