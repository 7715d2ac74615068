// Records the luminance files the newest scene plays back in its PREDEFINED adaptation mode:
// the authored scene runs in save mode on OpenGL (llvmpipe under an X server) with the harness's
// order (Init, warm-up, frames), one frame every step over its play time, and the scene writes
// "scene5_luminance_values_<tier>.bin" into the output folder when it is destroyed.
//
//   scene5_record_luminance <scenes folder> <shader data folder> <output folder> [tier ...]
//
// The scenes folder holds "scene5/scene_5_<tier>.xml" (the generated authored scene); the tiers
// default to "normal" and "high". Record again whenever what the frame shows changes.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <ngl/testing/host/GlTestContext.h>

#include "ngl/gl/gl_backend.h"
#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "qxc/os.h"
#include "qxc/testing/recording_os.h"
#include "scene5/hdr_processor.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shader_factory.h"
#include "ngl/transitions/transitions.h"

namespace {

using VTRL::RenderSwitches;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;
// The frame time of the recorded frames; playback finds a value only at these times.
constexpr int32_t kStepMs = 40;
constexpr int32_t kAdaptationPredefined = 2;

// One tier's run; false when the scene cannot be loaded or run.
bool Record(const std::string& tier)
{
    testfw::host::GlTestContext context(kWidth, kHeight);
    if (!context.isValid()) {
        std::fprintf(stderr, "no OpenGL context; run under an X server (xvfb-run)\n");
        return false;
    }
    OGL4::RegisterOpenGLBackend();
    NGL_context_descriptor descriptor;
    descriptor.m_api = NGL_OPENGL;
    descriptor.m_major_version = 4;
    descriptor.m_minor_version = 5;
    descriptor.m_system_width = kWidth;
    descriptor.m_system_height = kHeight;
    if (!::CreateContext(descriptor)) {
        std::fprintf(stderr, "no graphics context\n");
        return false;
    }
    VTRL::Transitions::Release();
    bool ok = true;
    {
        auto scene = std::make_unique<VTRL::Scene5Pipeline>();
        uint32_t count = 0, sets = 0;
        scene->GetCommandBufferConfiguration(count, sets);
        std::vector<uint32_t> ids;
        for (uint32_t id = 0; id < count; ++id)
            ids.push_back(id);
        scene->SetCommandBuffers(ids);
        scene->SetViewportSize(0, 0, kWidth, kHeight);
        scene->SetTextureType("ETC2");
        scene->m_adaptation_mode = kAdaptationPredefined;
        scene->m_hdr_save_luminance_values = true;
        const std::string file = "scene_5_" + tier + ".xml";
        ok = scene->Process(0xffffffffu, file.c_str()) == QXC::QXC_OK;
        if (ok) {
            scene->SetRenderSwitch(RenderSwitches::kFilmicTonemapper, true);
            ok = scene->Init() == QXC::QXC_OK;
        }
        if (ok) {
            scene->SetWarmingUp(true);
            scene->WarmUp();
            scene->SetWarmingUp(false);
            for (int32_t time = kStepMs; time <= scene->playTime; time += kStepMs) {
                for (uint32_t& id : ids)
                    id = (id + count) % (count * sets);
                scene->SetCommandBuffers(ids);
                scene->animationTimeMs = static_cast<uint32_t>(time);
                scene->Animate();
                scene->Render();
                ::EndCommandBuffer(scene->GetLastCommandBuffer());
                ::SubmitCommandBuffer(scene->GetLastCommandBuffer());
            }
            ::Finish();
        }
        // The scene writes its file as it goes.
        scene.reset();
    }
    VTRL::ShaderFactory::DestroyInstance();
    ::DestroyContext();
    VTRL::Transitions::Release();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <scenes folder> <shader data folder> <output folder> [tier ...]\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path scenes = fs::absolute(argv[1]);
    const fs::path shaders = fs::absolute(argv[2]);
    const fs::path output = fs::absolute(argv[3]);
    std::vector<std::string> tiers(argv + 4, argv + argc);
    if (tiers.empty())
        tiers = {"normal", "high"};
    std::error_code error;
    fs::create_directories(output, error);

    int status = 0;
    for (const std::string& tier : tiers) {
        QXC::Testing::RecordingOS* os = QXC::Testing::RecordingOS::Install();
        QXC::File::ClearDataPaths();
        QXC::File::SetWritePath(output.string() + "/");
        QXC::File::SetWorkingDirectory(scenes.string() + "/");
        QXC::File::AddDataPath(fs::relative(shaders, scenes).string() + "/");
        QXC::File::AddDataPath("scene5/");
        const bool ok = Record(tier);
        for (const std::string& line : os->Lines()) {
            if (line.find("uminance") != std::string::npos || line.find("Can not") != std::string::npos)
                std::printf("%s: %s%s", tier.c_str(), line.c_str(), line.empty() || line.back() != '\n' ? "\n" : "");
        }
        QXC::OS::Release(&QXC::g_os);
        const fs::path written = output / VTRL::HDRProcessor::LuminanceFileName(tier);
        if (!ok || !fs::exists(written)) {
            std::fprintf(stderr, "%s: no luminance file written\n", tier.c_str());
            status = 1;
        } else {
            std::printf("%s: %s, %ju bytes\n", tier.c_str(), written.c_str(),
                        static_cast<uintmax_t>(fs::file_size(written)));
        }
    }
    return status;
}
