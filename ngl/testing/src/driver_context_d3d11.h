// The reference-device host behind a DriverContext of the Direct3D 11 back end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ngl/ngl.h"

namespace ngl::testing {

struct ReferenceHost;

// The host and the back end's context on it; null when either cannot be made.
ReferenceHost* CreateReferenceContext(int width, int height, NGL_log_function log);
// Every message the device raised so far.
std::vector<std::string> ReferenceDeviceMessages(const ReferenceHost& reference);
// After DestroyContext.
void DestroyReferenceHost(ReferenceHost* reference);
// As DriverContext::BuildRenderer, on the Direct3D 11 back end.
bool BuildReferenceRenderer(uint32_t job, uint32_t subpass, uint32_t shader_code,
                            const std::vector<uint32_t>& vertex_buffers);

}  // namespace ngl::testing
