#pragma once
// The test host's Direct3D 12 context: a bare Direct3D 12 context whose window (an X11 window id,
// the first data member and the one Direct3D 12 handle a test library reads) is made known to the
// reference machine of platform/d3d with its client size, so that swap chains can be made on it.
// The record is forgotten again when the context goes.

#include <testfw/contexts/DxBareGraphicsContext.h>

class Dx12GraphicsContext : public DxBareGraphicsContext {
public:
    Dx12GraphicsContext(unsigned long window, unsigned width, unsigned height, int major = 12, int minor = 0);
    ~Dx12GraphicsContext() override;
    Dx12GraphicsContext(const Dx12GraphicsContext&) = delete;
    Dx12GraphicsContext& operator=(const Dx12GraphicsContext&) = delete;

    // The window's new client size; a side of 0 leaves the record as it is.
    void resize(unsigned width, unsigned height);
};
