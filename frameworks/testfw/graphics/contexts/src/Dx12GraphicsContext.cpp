/*
 * Keeps the client size recorded for the window in step with the context's lifetime.
 */
#include <testfw/contexts/Dx12GraphicsContext.h>

#include <d3dref/system.h>

namespace {

HWND handleOf(unsigned long window) { return static_cast<HWND>(window); }

} // namespace

Dx12GraphicsContext::Dx12GraphicsContext(unsigned long window, unsigned width, unsigned height, int major, int minor)
    : DxBareGraphicsContext(window, major, minor) {
    resize(width, height);
}

// Calls the recorder directly, because resize() ignores a zero side and would leave the record in
// place.
Dx12GraphicsContext::~Dx12GraphicsContext() { d3dref::setWindowClientSize(handleOf(window()), 0, 0); }

void Dx12GraphicsContext::resize(unsigned width, unsigned height) {
    if (width > 0 && height > 0) d3dref::setWindowClientSize(handleOf(window()), width, height);
}
