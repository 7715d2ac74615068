#pragma once
// Test support: a scene modelled on the scene engine's newest scene. It sets the scene version,
// registers material (3), light (2), emitter (9) and mesh (0) factories, supplies texture and
// geometry factories and creates the animation camera. Types 6 to 8 stay unregistered.

#include <cstdint>
#include <set>
#include <string>

#include "qxc/scene_handler.h"
#include "qxc/testing/recording_geometry_factory.h"
#include "qxc/testing/recording_scene_factories.h"
#include "qxc/testing/recording_texture_factory.h"

namespace QXC::Testing {

class TestScene : public SceneHandler {
public:
    explicit TestScene(std::int32_t version = 8);

    TextureFactory* GetTextureFactory() override { return &textureFactory; }
    Mesh3Factory* GetMesh3Factory() override { return &geometryFactory; }
    // 0 for a tier in knownTiers, else logs "Unknown tier level: %s" and returns 25.
    QXC_Status ApplyTierSettings() override;

    // The empty tier stands for a scene without one.
    std::set<std::string> knownTiers{"", "low", "medium", "high"};
    RecordingTextureFactory textureFactory;
    RecordingGeometryFactory geometryFactory;
    RecordingMaterialFactory materialFactory;
    RecordingLightFactory lightFactory;
    RecordingMeshFactory meshFactory;
    RecordingEmitterFactory emitterFactory{OBJECT_EMITTER_9};
};

} // namespace QXC::Testing
