/*
 * Runs a light's fields through one sequence of serializer calls that serves both loading and
 * saving, then derives the box-light flag from the resulting values.
 */
#include "qxc/light_shape.h"

#include <algorithm>

namespace QXC {

void LightShape::Serialize(JsonSerializer& serializer) {
    if (serializer.writing) {
        // Clamps the member itself, not a copy, so saving also narrows the light in memory.
        fovDeg = std::min(fovDeg, kMaxSavedFovDeg);
    }
    serializer.SerializeColor("light_color", color);
    serializer.Serialize("light_intensity", intensity);
    serializer.Serialize("light_radius", radius);
    serializer.Serialize("light_type", lightType);
    serializer.Serialize("light_fov", fovDeg);
    serializer.Serialize("light_attenuation", attenuation);
    serializer.Serialize("light_fov_attenuation", fovAttenuation);
    serializer.Serialize("light_shape_name", shapeName);
    serializer.Serialize("light_has_fire", hasFire);
    serializer.Serialize("light_glow", glow);
    serializer.Serialize("light_width", width);
    serializer.Serialize("light_height", height);
    serializer.Serialize("light_depth", depth);
    serializer.Serialize("light_cast_shadow", castShadow);
    // Not serialized, so it must be derived after the fields above are read. One zero dimension is
    // enough to make it false.
    isBoxLight = width > 0.0f && height > 0.0f && depth > 0.0f && lightType == 0;
}

} // namespace QXC
