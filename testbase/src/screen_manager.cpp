/*
 * Chooses how frames reach the window and holds what the screen managers share: the blit job's
 * description, its shader callback and the clearing of the window. BlitJob ties LoadBlitShader to
 * a job, and the callback compiles the sources for the orientation being drawn. A compile failure
 * is kept in the manager's error_, which the owner has to ask for after warm-up.
 */
#include "testbase/screen_manager.h"

#include <algorithm>

#include "ngl/ngl_table.h"
#include "testbase/blit_shader.h"
#include "testbase/offscreen_manager.h"
#include "testbase/onscreen_manager.h"
#include "testbase/test_settings.h"
#include "testbase/virtual_resolution_manager.h"
#include "qxc/os.h"

namespace ORQ {

namespace {

const char* const kClearScreenJob = "screen_manager_clear_screen_job";

void Log(const char* line) {
    if (QXC::g_os) {
        QXC::g_os->Log("%s", line);
    }
}

} // namespace

// The user pointer comes back as m_user_data in LoadBlitShader, which casts it to
// ScreenManagerComponent. It must therefore be a manager that outlives the job, or null when no
// one is to receive an error.
NGL_job_descriptor ScreenManagerComponent::BlitJob(const char* name, uint32_t texture, NGL_load_action load, void* user) {
    NGL_job_descriptor job;
    job.m_kind = 0;
    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(texture);
    attachment.m_load_action = load;
    attachment.m_store_action = NGL_STORE_KEEP;
    job.m_attachments.push_back(attachment);
    job.m_subpasses.push_back({name, {NGL_COLOR_ATTACHMENT}});
    job.m_load_shader_callback = &ScreenManagerComponent::LoadBlitShader;
    job.m_user_data = user;
    return job;
}

// Nothing is drawn between Begin and End, because the clear happens as the job's load action.
// Texture 0 stands for the window.
void ScreenManagerComponent::CreateClearJob() {
    const uint32_t job = GenJob(BlitJob(kClearScreenJob, 0, NGL_LOAD_CLEAR, nullptr));
    BeginCommandBuffer(commandBuffer_);
    Begin(job, commandBuffer_);
    End(job);
    EndCommandBuffer(commandBuffer_);
    SubmitCommandBuffer(commandBuffer_);
}

// shaderCode is the orientation code that was passed to DrawQuad, so each orientation in use is
// compiled as a shader of its own.
void ScreenManagerComponent::LoadBlitShader(const NGL_job_descriptor& job, uint32_t /*subpass*/, uint32_t shaderCode,
                                            NGL_shader_source* sources, std::vector<NGL_shader_uniform>& uniforms) {
    uniforms.resize(1);
    // Has to match the sampler's name in kBlitFragmentSource.
    uniforms[0].m_name = "tex";
    const int32_t api = GetInteger(NGL_API);
    sources[NGL_VERTEX_SHADER].m_source_data = BlitVertexSource(shaderCode);
    sources[NGL_FRAGMENT_SHADER].m_source_data = kBlitFragmentSource;
    const QXC::QXC_Status status = CompileBlitStages(api, sources, uniforms);
    if (status != QXC::QXC_OK) {
        // The callback returns nothing, so the manager is the only place where the failure can be
        // kept.
        if (auto* manager = static_cast<ScreenManagerComponent*>(job.m_user_data)) {
            manager->error_ = status;
        }
    }
}

std::unique_ptr<ScreenManagerComponent> CreateScreenManager(ComponentOwner& owner, const TestSettings& settings,
                                                            int32_t windowWidth, int32_t windowHeight) {
    // In mode 0 the test's virtual resolution takes precedence, then the origin decides whether
    // drawing straight into the window is possible. The origin query needs the graphics context to
    // exist.
    switch (settings.GetScreenMode()) {
    case 0:
        if (settings.virtual_resolution) {
            Log("Using VirtualResolutionManager");
            return std::make_unique<VirtualResolutionManagerComponent>(&owner, settings, windowWidth, windowHeight);
        }
        if (GetInteger(NGL_ORIGIN) == NGL_ORIGIN_UPPER_LEFT) {
            // Such a back end keeps clip y -1 in a target's first row, which its swap chain shows
            // at the top: a frame drawn straight into the window would be upside down. It renders
            // at the window's size and the blit turns it upright.
            Log("Using VirtualResolutionManager at the window's size");
            TestSettings windowSized = settings;
            // The longer side becomes the width even in a portrait window: 1080 x 1920 renders at
            // 1920 x 1080, and the blit rotates it. The change is made on a copy, so the test's
            // own settings keep their size.
            windowSized.test_width = std::max(windowWidth, windowHeight);
            windowSized.test_height = std::min(windowWidth, windowHeight);
            return std::make_unique<VirtualResolutionManagerComponent>(&owner, windowSized, windowWidth, windowHeight);
        }
        Log("Using OnScreenManager");
        return std::make_unique<OnScreenManagerComponent>(&owner, windowWidth, windowHeight);
    case 1:
        Log("Using OffScreenManager");
        return std::make_unique<OffScreenManagerComponent>(&owner, settings, windowWidth, windowHeight);
    // An unknown screen mode gives null, which the caller has to treat as a failed init.
    default: return nullptr;
    }
}

} // namespace ORQ
