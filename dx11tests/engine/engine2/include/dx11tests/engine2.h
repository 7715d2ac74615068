#pragma once
// The scene test of the Direct3D 11 library: one scene, chosen by the description's engine name
// ("Engine2" exactly: the forward 2.7 frame, anything else: the deferred 3.0 scene), loaded with
// its GPU resources by init, animated by a clock that follows the run's time, drawn once per
// frame. It also carries the interactive debug controls (free camera, clock, live reloads) that
// react to the key flags of the test base; nothing sets those flags in a run. Test thread only.

#include <memory>

#include <qxc/status.h>

#include "dx11tests/globals_setup.h"
#include "dx11tests/test_base.h"
#include "dx11tests/uvq_scene.h"

class Engine2 : public ORQ::TestBase {
public:
    // The clock and its controls, shared by every Engine2 of the process and reset by init.
    struct TimeControl {
        // The time argument of the previous animate, ms.
        int previousTimeMs = 0;
        double clockMs = 0.0;
        double speed = 1.0;
        bool paused = false;
        // Set from the modifier keys every frame.
        double freeCameraSpeed = 1.0;
    };

    // The setup record and its descriptor are borrowed. The scene is created at once, not
    // loaded; a failed allocation leaves none (init then answers 10).
    explicit Engine2(ORQ::GlobalsSetup* setup);
    ~Engine2() override;

    // Clock and controls, then the scene animated at the clock. False once the animation time
    // reaches the play time (the description's, or the scene's own when that is negative).
    bool animate(int timeMs) override;
    // Always true. The scene takes the new size only on screen (mode 0), which also writes it into
    // the descriptor.
    bool resize(int width, int height) override;
    // 0: the scene's render switch, 1: its tessellation switch; others ignored.
    void setFeature(int feature, bool on) override;
    // Kind 0: the car materials, 1: the two cliff materials; their tessellation factor becomes
    // 64 × factor, held to 1..64. Others ignored.
    void setDisplacementScale(int kind, float factor) override;
    // Elapsed run time in ms ("msec") with a frame step of 0 or more, else frames rendered
    // ("frames").
    float getScore() override;
    const char* getUnit() override;
    bool hidesFrameRate() override { return false; }
    int reservedCount() override { return 0; }
    bool reservedFlag() override { return false; }
    // Deletes the scene; nothing when it is already gone.
    void freeResources() override;
    // The scene's counters of the last frame: indices, triangles, draw calls.
    unsigned getVertexCount() override;
    unsigned getPrimitiveCount() override;
    unsigned getDrawCalls() override;
    int getTextureCount() override;
    int getSamplesPassed() override;
    int getInstructionCount() override;
    // Covered over total pixels, 0 when none is covered.
    float getPixelCoverage() override;

    // Null after freeResources.
    UVQ_Scene* GetScene() const { return scene_.get(); }
    static const TimeControl& GetTimeControl();

protected:
    // With a scene of the caller's choice (null: none).
    Engine2(ORQ::GlobalsSetup* setup, std::unique_ptr<UVQ_Scene> scene);

    // The scene loaded in order: texture type, z-prepass, size, tessellation, files, GPU
    // resources. 14 for an unsupported texture type (nothing loaded); the status of a failed
    // step; a QXC::IOException gives 3, memory exhaustion 10, any other exception 4, each logged.
    QXC::QXC_Status init() override;
    void render() override;

private:
    // Materials whose tessellation factor the displacement scale and the debug keys change.
    static constexpr const char* kCarMaterials = "vtrl4_car_disp";
    static constexpr const char* kCliffMaterials[] = {"vtrl4_cliff1_disp", "vtrl4_cliff2_disp"};

    // The clock update and the debug keys of this frame; returns the animation time, the clock
    // truncated to whole ms.
    int HandleControls(int timeMs);

    static TimeControl timeControl_;
    std::unique_ptr<UVQ_Scene> scene_;
};
