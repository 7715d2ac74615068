// Test support: a scene over VTRL::SceneBase with the engine's factories, a chosen command-buffer
// configuration and a note of every scene operation the harness calls, for call-order tests.
// Its one render task begins each of the frame's command buffers, ends and submits all but the
// last, and leaves the last begun for the harness, as the newest scene's pipeline does.
//
//   VTRL::Testing::TestScene scene;
//   scene.Init();
//   EXPECT_EQ(scene.events, (std::vector<std::string>{"Init"}));
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene5/light_factory.h"
#include "scene5/material_factory.h"
#include "scene5/mesh3.h"
#include "scene5/particle_system_factory.h"
#include "scene5/scene5_mesh_factory.h"
#include "scene5/scene_base.h"
#include "scene5/texture_factory.h"

namespace VTRL::Testing {

class TestScene : public SceneBase
{
public:
    // Scene version 8; mesh (0), light (2), material (3) and particle-system (9) factories.
    explicit TestScene(int32_t scene_version = 8);

    QXC::TextureFactory* GetTextureFactory() override { return &texture_factory; }
    QXC::Mesh3Factory* GetMesh3Factory() override { return &mesh3_factory; }

    // Notes "Init", runs the base Init, finalises the scheduler and marks the scene initialised.
    QXC::QXC_Status Init() override;
    void ReloadShaders() override;
    void Animate() override;
    void Render() override;
    void SetPortraitMode(bool portrait) override;
    void SetViewportSize(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void GetCommandBufferConfiguration(uint32_t& count, uint32_t& sets) override;
    void SetCommandBuffers(const std::vector<uint32_t>& ids) override;
    // The last id of the frame; 0 before any.
    uint32_t GetLastCommandBuffer() override;
    // Notes "WarmUp" with the warming-up flag as it stands.
    QXC::QXC_Status WarmUp() override;
    std::unique_ptr<Scheduler> CreateScheduler() override;

    uint32_t buffers_per_frame = 3;
    uint32_t frames_in_rotation = 3;
    QXC::QXC_Status init_status = QXC::QXC_OK;
    // One text per call, for example "SetViewportSize 0 0 1920 1080", "SetPortraitMode 1",
    // "SetCommandBuffers 3 4 5", "Animate 40", "Render", "ReloadShaders", "WarmUp 1".
    std::vector<std::string> events;
    int reload_count = 0;
    std::vector<uint32_t> command_buffers;

    VTRL::TextureFactory texture_factory;
    VTRL::Mesh3Factory mesh3_factory;
    Scene5MeshFactory mesh_factory;
    LightFactory light_factory{this};
    ParticleSystemFactory particle_system_factory{nullptr};
    VTRL::MaterialFactory material_factory;
};

}  // namespace VTRL::Testing
