// The HLSL back end for the Direct3D 11 and 12 APIs. The generated text names its entry point
// "vertex_main", "fragment_main" or "compute_main", and declares every texture T with a
// sampler named T followed by "__qxs_sampler__" on the same register number.
#pragma once

#include "target_table.h"

const QXSTargetBackEnd& QXSHLSLBackEnd();
