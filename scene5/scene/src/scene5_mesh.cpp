/*
 * Derives a mesh's emissive strength, fire time and fade from its material, its parent light and
 * the camera. Emissive strength is settled in steps, each overriding the last: the material's
 * value, its animation track, then the light carrying a fire.
 */
#include "scene5/scene5_mesh.h"

#include <algorithm>
#include <cmath>

#include "qxc/camera.h"
#include "qxc/keyframe_node.h"
#include "qxc/light.h"
#include "qxc/material.h"

namespace VTRL {

Scene5Mesh::Scene5Mesh(const std::string& name, QXC::Node* parent, QXC::Object* user_data) : Mesh(name, parent, user_data) {}

Scene5Mesh::~Scene5Mesh() = default;

void Scene5Mesh::Update(uint32_t time_ms, const QXC::Camera& camera)
{
    const QXC::Material& material = *currentMaterial;
    emissive_intensity = material.emissiveIntensity;
    if (material.emissiveAnimation) {
        float track_time = static_cast<float>(time_ms) / 1000.0f;
        float start = 0.0f;
        // The track works on a vector; the intensity travels in x and starts from the material's
        // value.
        QXC::Vector4 value(emissive_intensity, 0.0f, 0.0f, 0.0f);
        QXC::EvaluateTrack(value, material.emissiveAnimation, track_time, start, false);
        emissive_intensity = value.x;
    }
    if (material.materialType == QXC::MATERIAL_FIRE) {
        // The 64-bit sum lets a negative offset go below zero without wrapping; 2000 ms plus 157
        // gives 2.157 s.
        fire_time = static_cast<float>(static_cast<int64_t>(time_ms) + time_offset_ms) / 1000.0f;
        // The fire burns under the light that carries it; without one the material's value stays.
        if (parent && parent->GetType() == QXC::OBJECT_LIGHT) {
            const float light_intensity = static_cast<const QXC::Light*>(parent)->intensity;
            // An intensity of 1.5 gives 0.5, 3 or more gives 1; zero and negative values pass
            // through.
            emissive_intensity = light_intensity > 0.0f ? std::min(light_intensity / 3.0f, 1.0f) : light_intensity;
        }
    }
    dither_fade = -1.0f;
    if (material.dithered) {
        const QXC::Vector3 offset = box.GetCenter() - camera.eye;
        const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        // Start 10 and interval 2 give 0.5 at distance 11 and -0.5 at 9. The floor of 0.01
        // prevents division by zero.
        dither_fade = (distance - material.ditherStartDistance) / std::max(material.ditherInterval, 0.01f);
    }
}

}  // namespace VTRL
