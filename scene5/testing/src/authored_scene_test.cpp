/*
 * Lets a test watch the draws and dispatches of a loaded scene by swapping the global Draw and
 * Dispatch pointers for wrappers. Each wrapper calls the test's hook, then the function it
 * replaced. Load installs them once the driver has loaded, RunFrame renders a frame, and TearDown
 * restores the pointers before destroying the driver. Hooks and saved pointers are file globals,
 * so one scene can be loaded at a time.
 */
#include "scene5/testing/authored_scene_test.h"

#include <stdexcept>

#include "qxc/file.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::Testing {
namespace {

DrawHook g_draw_hook = nullptr;
DispatchHook g_dispatch_hook = nullptr;
// Non-null also marks a loaded, hooked scene, which Load and TearDown test.
NGL_Draw_fn g_next_draw = nullptr;
NGL_Dispatch_fn g_next_dispatch = nullptr;

void HookedDraw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values)
{
    g_draw_hook(job, primitive, shader_code, vertex_buffer_count, vertex_buffers, index_buffer, cull, uniform_values);
    g_next_draw(job, primitive, shader_code, vertex_buffer_count, vertex_buffers, index_buffer, cull, uniform_values);
}

bool HookedDispatch(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** uniform_values)
{
    g_dispatch_hook(job, shader_code, x, y, z, uniform_values);
    return g_next_dispatch(job, shader_code, x, y, z, uniform_values);
}

}  // namespace

HarnessSettings AuthoredSceneSettings(const std::string& scene_file)
{
    HarnessSettings settings;
    settings.scene_file = scene_file;
    settings.texture_format = "ETC2";
    settings.surface_width = 320;
    settings.surface_height = 180;
    return settings;
}

void AuthoredSceneTest::Load(SceneDriver::SceneFactory create_scene, const HarnessSettings& settings, DrawHook draw,
                             DispatchHook dispatch)
{
    if (g_next_draw)
        throw std::logic_error("a scene is loaded already");
    Transitions::Release();
    driver = std::make_unique<SceneDriver>(std::move(create_scene), settings);
    QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
    QXC::File::AddDataPath("scene5");
    // A failure returns here with nothing hooked, so TearDown leaves both pointers alone.
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    // Hooking after the load keeps warm-up draws from the hook, which must not be null.
    g_draw_hook = draw;
    g_next_draw = ::Draw;
    ::Draw = HookedDraw;
    // Without a dispatch hook, Dispatch stays untouched.
    if (dispatch) {
        g_dispatch_hook = dispatch;
        g_next_dispatch = ::Dispatch;
        ::Dispatch = HookedDispatch;
    }
}

void AuthoredSceneTest::TearDown()
{
    if (g_next_draw)
        ::Draw = g_next_draw;
    if (g_next_dispatch)
        ::Dispatch = g_next_dispatch;
    g_draw_hook = nullptr;
    g_dispatch_hook = nullptr;
    g_next_draw = nullptr;
    g_next_dispatch = nullptr;
    driver.reset();
    Transitions::Release();
}

void AuthoredSceneTest::RunFrame(int32_t elapsed_ms)
{
    // Afterwards the backend holds this frame's calls only.
    driver->Backend().ClearCalls();
    driver->Frame(elapsed_ms);
}

}  // namespace VTRL::Testing
