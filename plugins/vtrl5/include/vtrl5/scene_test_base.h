#pragma once
// A graphics test that drives a scene of the scene engine: creates it, hands it the settings and
// the surface, loads and initialises it, animates and renders it every frame, lets a person at the
// keyboard fly the free camera and change the animation speed, and picks the texture format.
// The scene lives from the first command-buffer update of init until terminate or the
// destructor, and is always deleted before the test base releases its components and context.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testbase/test_base_gfx.h"

namespace ORQ {
class InputComponent;
class TimeComponent;
}

namespace VTRL {

class SceneBase;

class SceneTestBase : public ORQ::TestBaseGFX {
public:
    // Key codes of the input component.
    static constexpr int kKeyLeftShift = 340;
    static constexpr int kKeyLeftControl = 341;
    static constexpr int kKeyW = 87;
    static constexpr int kKeyS = 83;
    static constexpr int kKeyA = 65;
    static constexpr int kKeyD = 68;
    static constexpr int kKeyQ = 81;
    static constexpr int kKeyE = 69;
    static constexpr int kKeyR = 82;
    static constexpr int kKeyTab = 258;
    static constexpr int kKeyF4 = 293;
    static constexpr int kKeyF5 = 294;
    static constexpr int kKeyF6 = 295;
    static constexpr int kKeyF7 = 296;
    static constexpr int kKeyF8 = 297;
    static constexpr int kKeyF9 = 298;
    // The button that turns the camera while held.
    static constexpr int kTurnButton = 1;
    // Mouse turns below this are ignored.
    static constexpr float kMinTurn = 0.1f;

    SceneTestBase();
    // Deletes the scene, then the test base releases the rest; the host is not touched.
    ~SceneTestBase() override;

    // Deletes the scene with the host context current, then the test base's terminate.
    bool terminate() override;

    NGL_statistics* GetPipelineStatistics() override;
    VTRL::CcTrack* GetCcTrack() override;
    // Hands the scene the surface and the settings, then loads it ("Loading scene: %s") and
    // initialises it ("Init scene..."); the first failing status is returned as it stands.
    QXC::QXC_Status InitScene() override;
    // The scene's warm-up between the warming-up flags; the scene's animation time is 0 after.
    QXC::QXC_Status WarmUp() override;
    // Camera input, then the scene time: advanced by the test clock's step × animation speed
    // (never below 0), or set to the clock when it went back; then the scene's Animate.
    void Update() override;
    // The current render target's index, then the scene's Render.
    void Render() override;
    // Moves and turns the free camera and changes the animation speed; see the source for keys.
    void HandleCameraInput(ORQ::InputComponent* input, float frameTimeSeconds) override;
    void CreateScene(uint32_t& buffersPerFrame, uint32_t& framesInRotation) override;
    void SetCommandBuffers(const std::vector<uint32_t>& ids) override;
    uint32_t GetLastCommandBuffer() override;

    // The scene this test creates; owned by the test from then on.
    virtual std::unique_ptr<SceneBase> NewScene() = 0;
    // Null before CreateScene and after terminate.
    virtual SceneBase* GetScene() { return scene_.get(); }
    // The settings' texture type; exactly "Auto" is resolved from the graphics layer's
    // compression support and API.
    virtual std::string GetTextureFormat();

    bool IsAnimationPaused() const { return animationPaused_; }

protected:
    // The graphics layer's API id and the compressed formats it supports (each counts above 0).
    struct TextureSupport {
        int32_t api = -1;
        bool astc = false;
        bool etc2 = false;
        bool dxt = false;
    };
    static TextureSupport QueryTextureSupport();

    float mouseTurnSpeed_ = 3.0f;
    float mouseShiftFactor_ = 1.0f;
    float mouseControlFactor_ = 0.1f;
    float keyMoveSpeed_ = 20.0f;
    float keyShiftFactor_ = 1.0f;
    float keyControlFactor_ = 0.05f;
    std::unique_ptr<SceneBase> scene_;
    ORQ::TimeComponent* timeComponent_ = nullptr;    // in the component list
    ORQ::InputComponent* inputComponent_ = nullptr;  // in the component list
    bool animationPaused_ = false;
    float animationSpeed_ = 1.0f;
    uint32_t lastAnimationTimeMs_ = 0;

private:
    void DeleteScene();

    // Platform clock at the previous frame of the current drag; none before the first drag.
    std::optional<double> lastDragMs_;
};

} // namespace VTRL
