#pragma once
// The newest scene's test: creates the scene-5 pipeline, resolves "Auto" texture types for
// Vulkan too, and adds two keys: U switches the scene's own free camera, H force-highp.

#include <memory>
#include <string>

#include "vtrl5/scene_test_base.h"

namespace VTRL {

class Vtrl5 : public SceneTestBase {
public:
    static constexpr int kKeyU = 85;
    static constexpr int kKeyH = 72;

    // A VTRL::Scene5Pipeline.
    std::unique_ptr<SceneBase> NewScene() override;
    // As the scene test's, except that Vulkan answers "DXT5", "ASTC" or "ETC2" by support.
    std::string GetTextureFormat() override;
    // The scene test's keys, then U and H, each once per press.
    void HandleCameraInput(ORQ::InputComponent* input, float frameTimeSeconds) override;
};

// The test as the plug-in exports it, before its network reports.
template <typename Test>
class VantrelA : public Test {};

} // namespace VTRL
