/*
 * Supplies the scene, its texture type for "Auto" on Vulkan and two extra keys, and leaves the
 * rest to the base class.
 */
#include "vtrl5/vtrl5.h"

#include "ngl/ngl_enums.h"
#include "testbase/input_component.h"
#include "scene5/scene5_pipeline.h"

namespace VTRL {

std::unique_ptr<SceneBase> Vtrl5::NewScene() { return std::make_unique<Scene5Pipeline>(); }

std::string Vtrl5::GetTextureFormat() {
    if (settings_.texture_type != "Auto") {
        return settings_.texture_type;
    }
    const TextureSupport support = QueryTextureSupport();
    if (support.api != NGL_VULKAN) {
        return SceneTestBase::GetTextureFormat();
    }
    // The first supported type wins: a device with ASTC and ETC2 but no DXT gets ASTC, and one
    // with none of them gets 888.
    return support.dxt ? "DXT5" : support.astc ? "ASTC" : support.etc2 ? "ETC2" : "888";
}

void Vtrl5::HandleCameraInput(ORQ::InputComponent* input, float frameTimeSeconds) {
    SceneTestBase::HandleCameraInput(input, frameTimeSeconds);
    if (input->IsKeyPressed(kKeyU)) {
        if (auto* scene = dynamic_cast<Scene5*>(GetScene())) {
            scene->EnableFreeCamera(!scene->IsFreeCameraEnabled());
        }
    }
    if (input->IsKeyPressed(kKeyH)) {
        GetScene()->SetForceHighp(!GetScene()->IsForceHighp());
    }
}

} // namespace VTRL
