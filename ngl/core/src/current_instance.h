// Kept by CreateContext's side; written only by NGL_instance's constructor and destructor.
#pragma once

#include "ngl/ngl_backend.h"

namespace ngl {

void SetCurrentInstance(Backend backend, NGL_instance* instance);

}  // namespace ngl
