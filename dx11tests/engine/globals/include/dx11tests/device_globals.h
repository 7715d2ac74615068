#pragma once
// The process-wide objects of the Direct3D 11 library around the host's context: the stored
// context with its state stack, the platform object and file roots, the buffer factories, and the
// operations on the host's back buffer. The test adapter calls SetGraphicsContext,
// Shader::SetShaderDirectory and CreateGlobals when a test starts and DestroyGlobals when it ends.
// Test thread only, except InterruptPlatform.

#include <d3d11.h>

#include <cstdint>

#include <testfw/DXGraphicsContext.h>

namespace QXC {
class OS;
}

namespace ORQ {

// For tests: CreateGlobals makes its platform object with this function instead of
// QXC::OSImpl::Create; null (the default) restores that. The object is released as any other.
using PlatformFactory = QXC::OS* (*)();
void SetPlatformFactory(PlatformFactory factory);

// Creates the platform object (QXC::g_os) with an empty tag, resets the data paths, sets the read
// root to dataPath and the write directory to writePath, and installs the Direct3D buffer
// factories. Always true.
bool CreateGlobals(const char* dataPath, const char* writePath);
// ReleaseDeviceState, then releases the platform object. The state stack stays until the next
// SetGraphicsContext.
void DestroyGlobals();
// Sets the platform object's interrupt flag; nothing when there is none. Safe from any thread:
// CreateGlobals and DestroyGlobals publish and withdraw the object under the same lock, so the
// object cannot be released while its flag is set. While a cancel can come, nothing else may
// replace QXC::g_os.
void InterruptPlatform();

// Retires the stored context (when there is one), stores `context` and makes a new state stack
// current with the library's defaults: blending off, depth test LESS with writes, clockwise front
// faces, no culling, depth range 0 to 1; true. Null retires the stored context and stores none,
// as ReleaseDeviceState, and answers false; the state stack stays as it was.
bool SetGraphicsContext(DXGraphicsContext* context);
// Retires the stored context and clears it; nothing when none is stored. Retiring unbinds the
// render targets, drops the shader caches and both buffer pools, clears the context's state and
// waits for the GPU to finish what was sent.
void ReleaseDeviceState();
// How many contexts have been retired in this process. Objects that keep shaders or pool entries
// across frames compare it with the count they saw when they made them.
std::uint64_t GetRetireCount();

// Binds the host's render-target and depth-stencil views and the host's full-window viewport.
void BindBackBuffer();
// Switches blending off, clears the host's colour to the values and its depth to 1.
void ClearBackBuffer(float red, float green, float blue, float alpha);
void ClearBackBufferBlack();
// Discards the host's colour and clears its depth to 1.
void DiscardBackBufferColor();
void DiscardBackBufferDepth();

// DiscardView of the immediate context's ID3D11DeviceContext1 interface (which the host context
// must have; nothing without it).
void DiscardView(ID3D11View* view);

} // namespace ORQ
