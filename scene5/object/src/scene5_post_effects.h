// The post effects the scene owns beside the HDR object: the desktop or mobile bloom with the
// tone-mapping values its bright pass reads, the SSAO blur "ssao::blur", the transparency blur
// "transp::blur", the compute motion blur and the depth of field. Null where not created.
#pragma once

#include <memory>

#include "scene5/bloom.h"
#include "scene5/compute_motion_blur.h"
#include "scene5/dof.h"
#include "scene5/separable_blur.h"

namespace VTRL {

struct Scene5PostEffects
{
    // Refreshed from the HDR object before the bloom records.
    BloomToneMapping tone_mapping;
    std::unique_ptr<Bloom> bloom;
    std::unique_ptr<FragmentBlur> ssao_blur;
    std::unique_ptr<FragmentBlur> transparency_blur;
    std::unique_ptr<ComputeMotionBlur> motion_blur;
    std::unique_ptr<DOF> depth_of_field;
};

}  // namespace VTRL
