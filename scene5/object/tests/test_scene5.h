// A Scene5 for the tests: three command buffers per frame over three frames, a pipeline that
// only begins the frame's last command buffer and counts its runs, and an Init that runs the
// scene base's and marks the scene initialised, as the pipeline's Init will at its end.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ngl/ngl_table.h"
#include "scene5/scene5.h"
#include "scene5/scheduler.h"
#include "scene5/testing/scene_driver.h"

namespace VTRL::testing {

class TestScene5 : public Scene5
{
public:
    QXC::QXC_Status Init() override
    {
        if (const QXC::QXC_Status status = SceneBase::Init(); status != QXC::QXC_OK)
            return status;
        GetScheduler()->Finalize();
        SetInitialized(true);
        return QXC::QXC_OK;
    }
    void GetCommandBufferConfiguration(uint32_t& count, uint32_t& sets) override
    {
        count = 3;
        sets = 3;
    }
    void SetCommandBuffers(const std::vector<uint32_t>& ids) override
    {
        command_buffers = ids;
        m_first_command_buffer = ids.front();
    }
    uint32_t GetLastCommandBuffer() override { return command_buffers.back(); }
    void ExecutePipeline() override
    {
        ++pipeline_runs;
        ::BeginCommandBuffer(command_buffers.back());
    }
    void GetFrameTargets(UniformValues& /*values*/) override {}
    // What the shader list is collected with.
    SceneShaderSettings Settings() const { return ShaderSettings(); }

    std::vector<uint32_t> command_buffers;
    int pipeline_runs = 0;
};

// A driver over a TestScene5 with a scene settings file of the "high" tier; 'U' switches the
// scene's own free camera.
struct Scene5Fixture
{
    explicit Scene5Fixture(Testing::HarnessSettings settings = {})
        : driver(
              [this] {
                  auto created = std::make_unique<TestScene5>();
                  scene = created.get();
                  return created;
              },
              std::move(settings))
    {
        driver.Data().Write("scene.xml", "<ORQ_SCENE_SETTINGS><tier>high</tier></ORQ_SCENE_SETTINGS>");
        driver.toggle_free_camera = [](SceneBase& base) {
            auto& scene5 = static_cast<Scene5&>(base);
            scene5.EnableFreeCamera(!scene5.IsFreeCameraEnabled());
        };
    }

    TestScene5* scene = nullptr;
    Testing::SceneDriver driver;
};

}  // namespace VTRL::testing
