// The clock of the scene test and its debug keys.
#include <algorithm>
#include <cstdio>

#include <qxc/actor.h>
#include <qxc/node.h>

#include "dx11tests/engine2.h"

namespace {

// Key codes of the test base's key flags (printable keys by their upper-case ASCII code).
constexpr int kKeyTab = 258;
constexpr int kKeyRight = 262;
constexpr int kKeyLeft = 263;
constexpr int kKeyDown = 264;
constexpr int kKeyUp = 265;
constexpr int kKeyPageUp = 266;
constexpr int kKeyPageDown = 267;
constexpr int kKeyF4 = 293;
constexpr int kKeyF5 = 294;
constexpr int kKeyF6 = 295;
constexpr int kKeyF7 = 296;
constexpr int kKeyF8 = 297;
constexpr int kKeyF9 = 298;
constexpr int kKeyF10 = 299;
constexpr int kKeyLeftShift = 340;
constexpr int kKeyLeftControl = 341;

// Applied once per frame while a key is held, whatever the frame's length.
constexpr float kTessellationStep = 0.1f;
// Where F10 puts the clock, ms.
constexpr double kJumpTimeMs = 4152.0;
// Four presses of F5 bring the speed from 1.0 to 0; a fifth makes the clock run backwards.
constexpr double kSpeedStep = 0.25;
// Step of a frame whose time did not advance, ms.
constexpr double kIdleStepMs = 10.0;

} // namespace

// Runs before the scene is animated, so what it reads from the scene is the previous frame's
// state. The clock advances before its keys are looked at, so a new speed or pause acts on the
// normal advance from the next frame.
int Engine2::HandleControls(int timeMs) {
    TimeControl& time = timeControl_;
    UVQ_Scene& scene = *scene_;
    const auto held = [this](int key) { return input_.keys[key] != 0; };
    const auto pressed = [this](int key) { return input_.keys[key] != 0 && input_.previousKeys[key] == 0; };
    const auto adjustCliffs = [&scene](float value) {
        for (const char* pattern : kCliffMaterials) scene.AdjustTessellationFactor(pattern, value, false);
    };

    // When the run restarts, say from 1000 to 10, the difference is held at 0.
    const double deltaMs = std::max(0.0, static_cast<double>(timeMs) - time.previousTimeMs);
    // Lets the free camera move while the run's time stands still.
    const double stepMs = deltaMs != 0.0 ? deltaMs : kIdleStepMs;
    const double cameraSpeed = (held(kKeyLeftShift) ? 30.0 : 2.0) * (held(kKeyLeftControl) ? 0.1 : 1.0);
    time.freeCameraSpeed = cameraSpeed;

    if (pressed('2') && !scene.actors.empty() && !scene.actors[0]->meshes.empty()) {
        // Elements 12 to 14 hold the translation, as the last Animate left it.
        const QXC::Matrix4x4& world = scene.actors[0]->meshes[0]->worldTransforms[0];
        const QXC::Vector3 position(world[12], world[13], world[14]);
        scene.freeCameraEye = QXC::Vector3(position.x, position.y + 5.0f, position.z + 5.0f);
        scene.freeCameraTarget = position;
    }
    if (pressed('5')) scene.SetRenderBits(!scene.GetRenderBits());
    if (held('8')) scene.AdjustTessellationFactor(kCarMaterials, -kTessellationStep, false);
    if (held('9')) scene.AdjustTessellationFactor(kCarMaterials, kTessellationStep, false);
    if (held('6')) adjustCliffs(-kTessellationStep);
    if (held('7')) adjustCliffs(kTessellationStep);
    if (pressed('4')) scene.tessellation = !scene.tessellation;

    // While paused, previousTimeMs still moves on in animate, so the paused time is dropped and
    // the clock resumes where it stopped.
    if (!time.paused) {
        // A restarted loop starts the clock again at its time.
        time.clockMs = timeMs < time.previousTimeMs ? timeMs : time.clockMs + deltaMs * time.speed;
    }
    // The clock has already gained one step, so taking two away runs it backwards at normal pace:
    // 1000, then 1100 - 200 = 900. When paused it goes back at double pace.
    if (held(kKeyF4)) time.clockMs -= 2.0 * deltaMs * time.speed;
    if (pressed(kKeyF5)) time.speed -= kSpeedStep;
    if (pressed(kKeyF6)) time.paused = !time.paused;
    if (pressed(kKeyF7)) time.speed = 1.0;
    if (pressed(kKeyF8)) time.speed += kSpeedStep;
    // Follows the speed keys and uses their result: 100 ms with F8 and F9 together give 100 + 2 ×
    // 100 × 1.25 = 350.
    if (held(kKeyF9)) time.clockMs += 2.0 * deltaMs * time.speed;
    if (held(kKeyF10)) time.clockMs = kJumpTimeMs;

    if (pressed(kKeyTab)) scene.ToggleFreeCamera(nullptr);
    const auto step = [stepMs](double factor) { return static_cast<float>(stepMs * factor); };
    // 100 ms at the plain speed of 2 move the camera by 100 × 0.01 × 2 = 2.
    if (held('W')) scene.FreeCameraMoveForward(step(0.01 * cameraSpeed));
    if (held('S')) scene.FreeCameraMoveForward(step(-0.01 * cameraSpeed));
    if (held('A')) scene.FreeCameraStrafe(step(-0.01 * cameraSpeed));
    if (held('D')) scene.FreeCameraStrafe(step(0.01 * cameraSpeed));
    if (held(kKeyUp)) scene.FreeCameraPitch(step(-0.15));
    if (held(kKeyDown)) scene.FreeCameraPitch(step(0.15));
    // Control slows the turn to 0.2, but shift does not hasten it, as the factor stops at 1. Pitch
    // ignores both keys.
    if (held(kKeyLeft)) scene.FreeCameraYaw(step(-0.15 * std::min(cameraSpeed, 1.0)));
    if (held(kKeyRight)) scene.FreeCameraYaw(step(0.15 * std::min(cameraSpeed, 1.0)));
    if (held(kKeyPageUp)) scene.FreeCameraMoveUp(step(0.01));
    if (held(kKeyPageDown)) scene.FreeCameraMoveUp(step(-0.01));

    if (pressed('R')) scene.CreateShaders();
    if (pressed('L')) scene.ReloadLights();
    if (pressed('I')) scene.ImportFromDirectory(false);
    if (pressed('J')) scene.ImportFromDirectory(true);
    if (pressed('M')) scene.SaveFreeCamera();
    // Replaces the time after the advance, so this frame shows exactly the saved moment.
    if (pressed('O')) time.clockMs = scene.LoadFreeCamera();
    if (pressed('P')) scene.motionBlur = !scene.motionBlur;
    if (pressed('B')) {
        scene.bloom = !scene.bloom;
        std::printf("Bloom: %s\n", scene.bloom ? "enabled" : "disabled");
    }

    // Wound back (F4, a negative speed) the clock stops at the start of the animation.
    time.clockMs = std::max(0.0, time.clockMs);
    // The fraction stays in clockMs, so slow speeds lose no time: steps of 0.5 ms give 0, 1, 1, 2.
    return static_cast<int>(time.clockMs);
}
