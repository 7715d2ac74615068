// The newest scene's shader environment: shader directory, common header, the version header
// and defines of the current graphics API (read from the graphics layer), the origin and depth
// range, the sky encoding and the feature defines of the render switches.
#pragma once

#include <cstdint>

#include "scene5/render_switches.h"

namespace VTRL {

class ShaderFactory;

struct ShaderEnvironmentSettings
{
    RenderSwitches switches;
    bool force_highp = false;
    // The environment's sky encoding: 0 RGB, 1 RGBM, other RGBE.
    int32_t sky_format = 2;
};

// Resets the factory's environment and fills it anew, force-highp mode included. Needs a current
// graphics context.
void SetupShaderEnvironment(ShaderFactory& factory, const ShaderEnvironmentSettings& settings);

}  // namespace VTRL
