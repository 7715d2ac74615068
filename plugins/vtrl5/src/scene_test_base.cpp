/*
 * Carries one scene through a test's life. CreateScene must come first, because most other methods
 * use scene_ without a null check. InitScene looks up the components and hands over the settings
 * before the scene loads and initialises. In each frame Update takes input first, then moves the
 * scene's animation time, and Render passes on the current target. The speed and pause flag that
 * HandleCameraInput changes are read later in the same Update.
 */
#include "vtrl5/scene_test_base.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ngl/ngl_table.h"
#include "testbase/input_component.h"
#include "testbase/screen_manager.h"
#include "testbase/time_component.h"
#include "qxc/os.h"
#include "scene5/scene_base.h"
#include "testfw/GraphicsContext.h"

namespace VTRL {

namespace {

// Process with every capability.
constexpr uint32_t kFullCapability = 0xffffffffu;
// Mouse turns are in degrees × 160 / 360 of the turn value.
constexpr float kTurnDegrees = 360.0f / 160.0f;

template <typename... Args>
void PlatformLog(const char* format, Args... args) {
    // Without a platform object the message is dropped, so callers need no check of their own.
    if (QXC::g_os) {
        QXC::g_os->Log(format, args...);
    }
}

} // namespace

SceneTestBase::SceneTestBase() = default;

// The host may be gone by now: the scene and the rest go without touching it.
SceneTestBase::~SceneTestBase() { DeleteScene(); }

bool SceneTestBase::terminate() {
    // The scene's graphics objects go with the host context current; the test base releases it.
    if (scene_ && ctx_) {
        ctx_->makeCurrent();
    }
    DeleteScene();
    return ORQ::TestBaseGFX::terminate();
}

// The component pointers are borrowed, so they are cleared and not deleted. A second call, as when
// the destructor follows terminate, finds everything null already.
void SceneTestBase::DeleteScene() {
    scene_.reset();
    timeComponent_ = nullptr;
    inputComponent_ = nullptr;
}

// The pointer leads into the scene itself, so it must not be kept past DeleteScene.
NGL_statistics* SceneTestBase::GetPipelineStatistics() { return scene_ ? &scene_->m_pipeline_statistics : nullptr; }

CcTrack* SceneTestBase::GetCcTrack() { return scene_ ? scene_->GetCcTrack() : nullptr; }

void SceneTestBase::CreateScene(uint32_t& buffersPerFrame, uint32_t& framesInRotation) {
    // NewScene is virtual: the derived test chooses the scene, which then answers the buffer
    // counts through the two references.
    scene_ = NewScene();
    scene_->GetCommandBufferConfiguration(buffersPerFrame, framesInRotation);
}

void SceneTestBase::SetCommandBuffers(const std::vector<uint32_t>& ids) { scene_->SetCommandBuffers(ids); }

uint32_t SceneTestBase::GetLastCommandBuffer() { return scene_->GetLastCommandBuffer(); }

QXC::QXC_Status SceneTestBase::InitScene() {
    // Either lookup may give null. Update then skips the input or takes a frame time of 0.
    timeComponent_ = dynamic_cast<ORQ::TimeComponent*>(GetComponent(ORQ::TimeComponent::kName));
    inputComponent_ = dynamic_cast<ORQ::InputComponent*>(GetComponent(ORQ::InputComponent::kName));

    const auto width = static_cast<uint32_t>(surfaceWidth_);
    const auto height = static_cast<uint32_t>(surfaceHeight_);
    // The longer side is always passed as the width: a 1080 by 1920 surface becomes 1920 by 1080
    // with portrait mode on. A square surface counts as landscape.
    scene_->SetViewportSize(0, 0, static_cast<int32_t>(std::max(width, height)),
                            static_cast<int32_t>(std::min(width, height)));
    scene_->SetPortraitMode(height > width);
    scene_->SetForceHighp(settings_.force_highp);
    scene_->m_single_frame = settings_.single_frame;
    scene_->m_wg_sizes = settings_.wg_sizes;
    scene_->SetTextureType(GetTextureFormat());
    scene_->m_render_targets = screenManager_->GetRenderTargets();
    scene_->m_particle_save_frames.insert(scene_->m_particle_save_frames.end(),
                                          settings_.particle_save_frame_list.begin(),
                                          settings_.particle_save_frame_list.end());
    scene_->m_gi_use_texture_sh_atlas = settings_.gi_use_texture_sh_atlas;
    scene_->m_adaptation_mode = settings_.adaptation_mode;
    scene_->m_hdr_save_luminance_values = settings_.hdr_save_luminance_values;

    PlatformLog("Loading scene: %s", settings_.scenefile.c_str());
    // Init is reached only when loading succeeded.
    if (const QXC::QXC_Status status = scene_->Process(kFullCapability, settings_.scenefile);
        status != QXC::QXC_OK) {
        return status;
    }
    PlatformLog("Init scene...");
    return scene_->Init();
}

QXC::QXC_Status SceneTestBase::WarmUp() {
    scene_->SetWarmingUp(true);
    const QXC::QXC_Status status = scene_->WarmUp();
    // Cleared before the status is returned, so a failed warm-up does not leave the flag set.
    scene_->SetWarmingUp(false);
    scene_->animationTimeMs = 0;
    return status;
}

void SceneTestBase::Update() {
    if (inputComponent_ && inputComponent_->IsReady()) {
        // Without a time component the frame time is 0: movement keys then move by nothing, while
        // the single-press keys still work.
        const float frameMs = timeComponent_ ? static_cast<float>(timeComponent_->GetFrameTime()) : 0.0f;
        HandleCameraInput(inputComponent_, frameMs / 1000.0f);
    }
    if (!animationPaused_) {
        const auto now = static_cast<uint32_t>(GetAnimationTime());
        if (lastAnimationTimeMs_ <= now) {
            // With the clock going from 1000 to 1040, speed 1.25 and scene time 500, the new time
            // is 40 × 1.25 + 500 = 550. At speed -2 a scene time of 50 would give -30; it is held
            // at 0 because a negative float cannot be converted to an unsigned integer.
            const float advanced = static_cast<float>(now - lastAnimationTimeMs_) * animationSpeed_ +
                                   static_cast<float>(scene_->animationTimeMs);
            scene_->animationTimeMs = static_cast<uint32_t>(std::max(advanced, 0.0f));
        } else {
            scene_->animationTimeMs = now;
        }
    }
    // Also updated while paused, so resuming advances by one frame's step and not by the length of
    // the pause.
    lastAnimationTimeMs_ = static_cast<uint32_t>(GetAnimationTime());
    scene_->Animate();
}

void SceneTestBase::Render() {
    // The scene takes the texture itself: the manager answers its place in the list, and an
    // off-screen run alternates between two textures that the mosaic reads in turn.
    const std::vector<uint32_t>& targets = screenManager_->GetRenderTargets();
    const uint32_t index = screenManager_->GetRenderTarget();
    // An index outside the list selects target 0.
    scene_->m_current_render_target = index < targets.size() ? targets[index] : 0;
    scene_->Render();
}

void SceneTestBase::HandleCameraInput(ORQ::InputComponent* input, float frameTimeSeconds) {
    const bool shift = input->IsKeyDown(kKeyLeftShift);
    const bool control = input->IsKeyDown(kKeyLeftControl);
    // At the default speed of 20, a 16 ms frame moves 0.32, or 0.016 with control held. The
    // default shift factor of 1 changes nothing.
    float step = frameTimeSeconds * keyMoveSpeed_;
    if (shift) {
        step *= keyShiftFactor_;
    }
    if (control) {
        step *= keyControlFactor_;
    }

    bool moved = false;
    // Applies one movement key and notes that it was held, which the mouse code below needs.
    // Opposite keys are both applied.
    const auto move = [&](int key, void (QXC::SceneHandler::*action)(float), float distance) {
        if (input->IsKeyDown(key)) {
            (scene_.get()->*action)(distance);
            moved = true;
        }
    };
    move(kKeyW, &QXC::SceneHandler::FreeCameraMoveForward, step);
    move(kKeyS, &QXC::SceneHandler::FreeCameraMoveForward, -step);
    move(kKeyA, &QXC::SceneHandler::FreeCameraStrafe, -step);
    move(kKeyD, &QXC::SceneHandler::FreeCameraStrafe, step);
    move(kKeyQ, &QXC::SceneHandler::FreeCameraMoveUp, step);
    move(kKeyE, &QXC::SceneHandler::FreeCameraMoveUp, -step);

    if (input->IsMouseButtonDown(kTurnButton)) {
        const int32_t dx = input->GetMouseX() - input->GetPrevMouseX();
        const int32_t dy = input->GetMouseY() - input->GetPrevMouseY();
        const double nowMs = QXC::g_os ? QXC::g_os->GetTimeMs() : 0.0;
        // A new drag starts its own clock, so a pause between drags never turns the camera.
        if (input->IsMouseButtonPressed(kTurnButton) || !lastDragMs_) {
            lastDragMs_ = nowMs;
        }
        // Zero in the first frame of a drag, and without a platform clock, so neither turns the
        // camera. Later, 10 pixels over 16 ms at speed 3 give 0.48.
        const float dt = static_cast<float>((nowMs - *lastDragMs_) / 1000.0);
        lastDragMs_ = nowMs;
        float turnX = static_cast<float>(dx) * dt * mouseTurnSpeed_;
        float turnY = static_cast<float>(dy) * dt * mouseTurnSpeed_;
        // Shift and control scale the turn only when no movement key is held; otherwise they act
        // on the movement step alone.
        if (!moved) {
            if (shift) {
                turnX *= mouseShiftFactor_;
                turnY *= mouseShiftFactor_;
            }
            if (control) {
                turnX *= mouseControlFactor_;
                turnY *= mouseControlFactor_;
            }
        }
        // The threshold applies before the conversion to degrees: 0.48 passes and turns by 0.48 ×
        // 2.25 = 1.08, while with control held 0.048 is ignored.
        if (std::fabs(turnX) > kMinTurn && dx != 0) {
            scene_->FreeCameraYaw(turnX * kTurnDegrees);
        }
        if (std::fabs(turnY) > kMinTurn && dy != 0) {
            scene_->FreeCameraPitch(turnY * kTurnDegrees);
        }
    }

    if (input->IsKeyPressed(kKeyR)) {
        scene_->ReloadShaders();
    }
    if (input->IsKeyPressed(kKeyTab)) {
        scene_->ToggleFreeCamera(nullptr);
    }
    if (input->IsKeyPressed(kKeyF4)) {
        animationSpeed_ = -2.0f;
    }
    // The 0.25 steps have no limit, so the speed can pass below zero and play the scene backwards:
    // five presses from 1.0 give -0.25.
    if (input->IsKeyPressed(kKeyF5)) {
        animationSpeed_ -= 0.25f;
    }
    if (input->IsKeyPressed(kKeyF6)) {
        animationPaused_ = !animationPaused_;
    }
    if (input->IsKeyPressed(kKeyF7)) {
        animationSpeed_ = 1.0f;
    }
    if (input->IsKeyPressed(kKeyF8)) {
        animationSpeed_ += 0.25f;
    }
    if (input->IsKeyPressed(kKeyF9)) {
        animationSpeed_ = 2.0f;
    }
}

SceneTestBase::TextureSupport SceneTestBase::QueryTextureSupport() {
    TextureSupport support;
    support.api = GetInteger(NGL_API);
    support.astc = GetInteger(NGL_TEXTURE_COMPRESSION_ASTC) > 0;
    support.etc2 = GetInteger(NGL_TEXTURE_COMPRESSION_ETC2) > 0;
    support.dxt = GetInteger(NGL_TEXTURE_COMPRESSION_DXT) > 0;
    return support;
}

// Any value other than "Auto" is returned unchecked, even if the graphics layer does not support
// it.
std::string SceneTestBase::GetTextureFormat() {
    if (settings_.texture_type != "Auto") {
        return settings_.texture_type;
    }
    const TextureSupport support = QueryTextureSupport();
    switch (support.api) {
    case NGL_OPENGL_ES:
    case NGL_METAL_A:
        // ASTC is preferred over ETC2, with "888" when neither is supported.
        return support.astc ? "ASTC" : support.etc2 ? "ETC2" : "888";
    case NGL_OPENGL:
    case NGL_DIRECT3D_11:
    case NGL_DIRECT3D_12:
    case NGL_METAL_B:
        return support.dxt ? "DXT5" : "888";
    // Vulkan ends here too; Vtrl5 overrides this method to resolve it.
    default:
        return "888";
    }
}

} // namespace VTRL
