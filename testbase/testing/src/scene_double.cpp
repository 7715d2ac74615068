/*
 * Plays a scene for the graphics test base without drawing: each scene operation adds its name to
 * an optional event list, answers with the value the test has set and, in Render, advances the
 * fake clock. The hooks run inside InitScene and Render, after the note is written, so a test can
 * step in halfway through a call.
 */
#include "testbase/testing/scene_double.h"

#include <cstdarg>
#include <cstdio>

#include "testbase/screen_manager.h"
#include "testbase/time_component.h"
#include "testbase/testing/fake_host.h"

namespace orq_testing {

void ForwardingPlatform::Log(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Arguments taken through an ellipsis cannot be handed on to another such function, so the
    // text is formatted first. It goes through "%s" so that a percent sign in it is not read as a
    // format again.
    target_.Log("%s", text);
}

SceneDouble::SceneDouble(TestPlatform& platform, std::vector<std::string>* events) : events_(events) {
    // The platform is captured by reference and must still exist when the base calls this.
    createPlatform_ = [&platform] { return new ForwardingPlatform(platform); };
}

QXC::QXC_Status SceneDouble::InitScene() {
    Note("InitScene");
    if (onInitScene) {
        onInitScene(*this);
    }
    return initSceneStatus;
}

QXC::QXC_Status SceneDouble::WarmUp() {
    Note("WarmUp");
    if (breakBlitShader) {
        NGL_job_descriptor job;
        // The job carries the screen manager, which is where the shader error ends up; WarmUp
        // itself still reports success.
        job.m_user_data = screenManager_;
        NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
        std::vector<NGL_shader_uniform> uniforms;
        ORQ::ScreenManagerComponent::LoadBlitShader(job, 0, 4, sources, uniforms);  // reaches #error
    }
    return QXC::QXC_OK;
}

void SceneDouble::Update() { Note("Update"); }

void SceneDouble::Render() {
    Note("Render");
    // The time is spent before the hook runs, so onRender sees the clock at the end of the frame's
    // work.
    TestPlatform::AdvanceMs(frameMs);
    if (onRender) {
        onRender(*this);
    }
}

void SceneDouble::CreateScene(uint32_t& perFrame, uint32_t& frames) {
    Note("CreateScene");
    perFrame = buffersPerFrame;
    frames = framesInRotation;
}

void SceneDouble::SetCommandBuffers(const std::vector<uint32_t>& ids) {
    std::string text = "SetCommandBuffers(";
    for (size_t i = 0; i < ids.size(); ++i) {
        // Ids 3 and 5 are noted as "SetCommandBuffers(3, 5)", an empty list as
        // "SetCommandBuffers()".
        text += (i ? ", " : "") + std::to_string(ids[i]);
    }
    Note(text + ")");
    commandBufferLists.push_back(ids);
}

ORQ::TestComponent* SceneDouble::GetComponent(const char* name) {
    if (hideClock && std::string(name) == ORQ::TimeComponent::kName) {
        return nullptr;
    }
    return ORQ::TestBaseGFX::GetComponent(name);
}

uint32_t SceneDouble::GetLastCommandBuffer() { return commandBuffers_.empty() ? 0 : commandBuffers_.back(); }

void SceneDouble::Note(const std::string& text) {
    if (events_) {
        events_->push_back(text);
    }
}

} // namespace orq_testing
