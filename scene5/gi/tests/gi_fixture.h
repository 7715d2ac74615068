// What the global-illumination tests share: the scene's common header and the five GI shaders
// copied from the source tree into a temporary data folder, and small scene pieces (a GI mesh,
// lights, probes) built without a scene.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qxc/env_probe.h"
#include "qxc/light_shape.h"
#include "qxc/testing/data_folder.h"
#include "scene5/light.h"
#include "scene5/mesh.h"
#include "scene5/mesh3.h"
#include "scene5/testing/scene_shader_files.h"

namespace VTRL::testing {

inline const char* const kGiShaderFiles[] = {
    "deferred_irradiance_volumes/m_envprobe_uv_refresh.shader",
    "deferred_irradiance_volumes/m_envprobe_lightmap_atlas_transfer.shader",
    "deferred_irradiance_volumes/m_envprobe_generate_sh_compute.shader",
    "deferred_irradiance_volumes/m_direct_light_evaluation.shader",
    "deferred_irradiance_volumes/m_envprobe_visualize.shader",
};

inline void CopyGiShaders(const QXC::Testing::DataFolder& folder)
{
    std::vector<std::string> files(std::begin(kGiShaderFiles), std::end(kGiShaderFiles));
    files.push_back("common.h");
    Testing::CopySceneShaders(folder, files);
}

// A light of the shape's type (0 directional, 1 omni, 2 spot) with its shader constants set.
struct TestLight
{
    explicit TestLight(int32_t type) : shape("shape"), light(nullptr, "light", nullptr, nullptr)
    {
        shape.lightType = type;
        light.shape = &shape;
        light.light_pos = QXC::Vector4(0.0f, 2.0f, 0.0f, 1.0f);
        light.light_dir = QXC::Vector4(0.0f, -1.0f, 0.0f, 10.0f);
        light.light_color = QXC::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
        light.attenuation_parameters = QXC::Vector4(0.01f, 0.0f, 0.0f, 0.0f);
    }
    QXC::LightShape shape;
    Light light;
};

// A GI mesh node over its geometry.
struct TestMesh
{
    TestMesh() : node("gi_mesh", nullptr, nullptr), geometry("gi_mesh") { node.geometry = &geometry; }
    Mesh node;
    Mesh3 geometry;
};

// The floor y = 0 from -half to half in x and z, facing up, lightmap coordinates 0..1.
inline void MakeFloor(Mesh3& geometry, float half)
{
    geometry.positions = {{-half, 0.0f, -half}, {half, 0.0f, -half}, {half, 0.0f, half}, {-half, 0.0f, half}};
    geometry.normals.assign(4, QXC::Vector3(0.0f, 1.0f, 0.0f));
    geometry.texCoords[0] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    geometry.indexBuffers[0] = {0, 2, 1, 0, 3, 2};
}

inline std::vector<std::unique_ptr<QXC::EnvProbe>> MakeProbes(size_t count)
{
    std::vector<std::unique_ptr<QXC::EnvProbe>> probes;
    for (size_t i = 0; i < count; ++i) {
        auto probe = std::make_unique<QXC::EnvProbe>();
        probe->samplingPosition = QXC::Vector3(float(i), 1.0f, 0.0f);
        probe->position = probe->samplingPosition;
        probe->halfExtent = QXC::Vector3(1.0f, 1.0f, 1.0f);
        probes.push_back(std::move(probe));
    }
    return probes;
}

inline std::vector<QXC::EnvProbe*> Pointers(const std::vector<std::unique_ptr<QXC::EnvProbe>>& probes)
{
    std::vector<QXC::EnvProbe*> pointers;
    for (const auto& probe : probes)
        pointers.push_back(probe.get());
    return pointers;
}

}  // namespace VTRL::testing
