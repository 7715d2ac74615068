/*
 * Sets up a scene that creates materials, lights, emitters and meshes through its own recording
 * factories, and accepts only the tiers listed in knownTiers.
 */
#include "qxc/testing/test_scene.h"

#include "qxc/camera.h"
#include "qxc/os.h"

namespace QXC::Testing {

TestScene::TestScene(std::int32_t version) {
    sceneVersion = version;
    animationCamera = new Camera;
    auto& factories = GetFactories();
    // These entries are addresses of members, valid only while this object lives.
    factories[OBJECT_MATERIAL] = &materialFactory;
    factories[OBJECT_LIGHT] = &lightFactory;
    factories[OBJECT_EMITTER_9] = &emitterFactory;
    factories[OBJECT_MESH_NODE] = &meshFactory;
}

QXC_Status TestScene::ApplyTierSettings() {
    if (knownTiers.count(tier)) {
        return QXC_OK;
    }
    if (g_os) {
        g_os->Log("Unknown tier level: %s", tier.c_str());
    }
    return QXC_INVALID_SCENE_VERSION;
}

} // namespace QXC::Testing
