// The newest scene's shader reload (key 'H', a render-switch change, force-highp): the shader
// list is collected again, possibly into a new factory, so every holder of shader codes takes
// new ones from it before anything draws; then the jobs drop their renderers and the effect
// objects reload.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qxc/status.h"

namespace QXC {
class Material;
}

namespace VTRL {

class ShaderFactory;

struct ShaderReloadSteps
{
    // The scene's CollectShaders; leaves the process-wide factory in place.
    std::function<void()> collect_shaders;
    // The scene's materials; those of the engine (VTRL::Material) are initialised again.
    std::vector<QXC::Material*> materials;
    // One per effect object that keeps shader codes: registers its descriptors again with the
    // factory and keeps the new codes.
    std::vector<std::function<void(ShaderFactory&)>> shader_registrations;
    // The jobs the scene owns; their renderers are deleted and rebuilt at the next draw.
    std::vector<uint32_t> jobs;
    // The reload operation of every effect object that exists.
    std::vector<std::function<void()>> effect_reloads;
};

// Runs the steps in the order of the fields. A material that fails to initialise is logged as
// "Can not init material: %s"; the reload goes on and the first such status is returned, else 0.
QXC::QXC_Status ReloadShaders(const ShaderReloadSteps& steps);

}  // namespace VTRL
