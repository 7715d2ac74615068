/*
 * A scene that records the calls made on it as texts in events, so that tests can compare whole
 * call sequences. Each text is written before the base class is called, so anything the base calls
 * in turn is listed after its caller. Tests steer it through init_status, buffers_per_frame and
 * frames_in_rotation, which have to be set before the call that reads them.
 */
#include "scene5/testing/test_scene.h"

#include "ngl/ngl_table.h"
#include "qxc/object.h"
#include "scene5/scheduler.h"

namespace VTRL::Testing {

namespace {

// Joined("Resize", {0, 0, 64, 32}) gives "Resize 0 0 64 32"; without values the name stands alone.
std::string Joined(const std::string& name, const std::vector<int64_t>& values)
{
    std::string text = name;
    for (int64_t value : values)
        text += " " + std::to_string(value);
    return text;
}

}  // namespace

TestScene::TestScene(int32_t scene_version) : SceneBase(scene_version)
{
    auto& factories = GetFactories();
    factories[QXC::OBJECT_MESH_NODE] = &mesh_factory;
    factories[QXC::OBJECT_LIGHT] = &light_factory;
    factories[QXC::OBJECT_MATERIAL] = &material_factory;
    factories[QXC::OBJECT_EMITTER_9] = &particle_system_factory;
}

QXC::QXC_Status TestScene::Init()
{
    events.push_back("Init");
    // A failure of the base class wins over init_status and leaves the scheduler unfinalised.
    if (const QXC::QXC_Status status = SceneBase::Init(); status != QXC::QXC_OK)
        return status;
    GetScheduler()->Finalize();
    // With a failing init_status the base set-up has run, yet the scene does not become
    // initialised.
    if (init_status == QXC::QXC_OK)
        SetInitialized(true);
    return init_status;
}

void TestScene::ReloadShaders()
{
    events.push_back("ReloadShaders");
    ++reload_count;
}

void TestScene::Animate()
{
    events.push_back(Joined("Animate", {animationTimeMs}));
    SceneBase::Animate();
}

void TestScene::Render()
{
    events.push_back("Render");
    SceneBase::Render();
}

void TestScene::SetPortraitMode(bool portrait)
{
    events.push_back(Joined("SetPortraitMode", {portrait ? 1 : 0}));
    SceneBase::SetPortraitMode(portrait);
}

void TestScene::SetViewportSize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    events.push_back(Joined("SetViewportSize", {x, y, width, height}));
    SceneBase::SetViewportSize(x, y, width, height);
}

void TestScene::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    events.push_back(Joined("Resize", {x, y, width, height}));
    SceneBase::Resize(x, y, width, height);
}

void TestScene::GetCommandBufferConfiguration(uint32_t& count, uint32_t& sets)
{
    events.push_back("GetCommandBufferConfiguration");
    count = buffers_per_frame;
    sets = frames_in_rotation;
}

void TestScene::SetCommandBuffers(const std::vector<uint32_t>& ids)
{
    events.push_back(Joined("SetCommandBuffers", std::vector<int64_t>(ids.begin(), ids.end())));
    command_buffers = ids;
}

uint32_t TestScene::GetLastCommandBuffer()
{
    // With no buffers set the answer is 0, which is also the first id the driver hands out.
    return command_buffers.empty() ? 0 : command_buffers.back();
}

QXC::QXC_Status TestScene::WarmUp()
{
    // The flag is read before the base class runs, so the text shows the state the caller set up.
    events.push_back(Joined("WarmUp", {IsWarmingUp() ? 1 : 0}));
    return SceneBase::WarmUp();
}

std::unique_ptr<Scheduler> TestScene::CreateScheduler()
{
    auto scheduler = std::make_unique<SingleThreadedScheduler>();
    auto* task = new RenderTask;
    // The task captures this scene, so it must not run once the scene is gone.
    task->m_run = [this] {
        for (size_t i = 0; i < command_buffers.size(); ++i) {
            ::BeginCommandBuffer(command_buffers[i]);
            // All buffers but the last are ended and submitted here. With ids 3 4 5 the task
            // closes 3 and 4 and leaves 5 open for the caller, which gets it from
            // GetLastCommandBuffer.
            if (i + 1 < command_buffers.size()) {
                ::EndCommandBuffer(command_buffers[i]);
                ::SubmitCommandBuffer(command_buffers[i]);
            }
        }
    };
    scheduler->AddTask(task);
    return scheduler;
}

}  // namespace VTRL::Testing
