#pragma once
// The refusing device under its old names, for the tests that still include it from this folder
// (the 3.0 scene's); the double itself is dx11_device_testing's <dx11/testing/failing_device.h>.
// Both headers are header-only, so including this one needs no library.

#include "../../device/testing/include/dx11/testing/failing_device.h"
#include "../../device/testing/include/dx11/testing/substitute_context.h"

using dx11testing::FailingDevice;

// The host context with the failing device in place of its own.
class FailingDeviceContext : public dx11testing::SubstituteContext {
public:
    FailingDeviceContext(DXGraphicsContext& host, FailingDevice& device) : SubstituteContext(host, &device, nullptr) {}
};
