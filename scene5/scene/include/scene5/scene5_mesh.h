// The newest scene's mesh node: a VTRL::Mesh with the per-frame shading values that the draws
// hand to the shaders ("emissive_intensity", "fire_time", "dither_value"). Recomputed by the
// main mesh filter each time it examines the mesh. Used from the test thread only.
#pragma once

#include <cstdint>
#include <string>

#include "scene5/mesh.h"

namespace QXC {
class Camera;
}

namespace VTRL {

class Scene5Mesh : public Mesh
{
public:
    Scene5Mesh(const std::string& name, QXC::Node* parent, QXC::Object* user_data);
    ~Scene5Mesh() override;

    // Recomputes the three per-frame values from the current material at animation time
    // `time_ms` seen from `camera`.
    void Update(uint32_t time_ms, const QXC::Camera& camera);

    float emissive_intensity = 0.0f;
    // Seconds, for fire materials.
    float fire_time = 0.0f;
    // Added to the animation time of fire materials.
    int32_t time_offset_ms = 0;
    // Below 0 no fade, 1 or more fully faded.
    float dither_fade = -1.0f;
};

}  // namespace VTRL
