#pragma once
// The forward-lit frame of the earlier scenes (engine "Engine2"): shadow maps, planar
// reflections, the visible buckets, reflective surfaces, shadow receivers and, with motion blur
// on, the velocity pass and the full-screen composite. Test thread only.

#include <dx11tests/uvq_scene.h>

class UVQ_Scene_27 : public UVQ_Scene {
public:
    UVQ_Scene_27() = default;
    ~UVQ_Scene_27() override = default;

    void RenderFrame() override;
};
