// The frame rate of the newest scene's frame: the authored test scene at 640 x 360 with the high
// tier's effects, warmed up, then a fixed number of animation frames on OpenGL 4.5 (llvmpipe) and
// Vulkan (lavapipe). Prints frames per second per API as the median of several runs with their
// spread and the Vulkan to OpenGL ratio, then, from one more run that calls Finish after every
// stage, the wall-clock time of each stage per frame. One line per API and pass, "key=value"
// fields, so that runs can be compared. Needs an X display (run under xvfb-run).
//
// With --statistics: the workload of the shipped scene instead, read from the tree's test-data
// mirror as the harness reads it, per tier (scene5_normal/scene_5.xml, scene5_high/scene_5.xml)
// and API, at 1920 x 1080 with the texture set the product picks, from the graphics layer's
// pipeline statistics (statistics_report.h has the figures).
//
//   scene5_fps [frames] [runs] [opengl|vulkan|both]
//   scene5_fps --statistics [frames] [opengl|vulkan|both] [normal|high|both]
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ngl/context_descriptor/ContextDescriptor.h>
#include <ngl/testing/host/GlTestContext.h>
#include <ngl/testing/host/VulkanTestWindow.h>

#include "ngl/gl/gl_backend.h"
#include "ngl/ngl_table.h"
#include "ngl/vulkan/vk_backend.h"
#include "qxc/file.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shader_factory.h"
#include "statistics_report.h"
#include "ngl/transitions/transitions.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;
// Animation time added per measured frame, whatever the frame really took: the default 100 frames
// cover 4000 ms of animation on either API, so both draw the same moments.
constexpr uint32_t kFrameMs = 40;

// The log function unless Count replaces it; it discards the graphics layer's messages, so
// printing them does not enter the measured times.
void Quiet(const char* /*format*/, ...) {}

// The graphics layer's error lines, so that a statistics run shows what it could not count.
void ErrorsOnly(const char* format, ...)
{
    // Longer messages are cut to 2047 characters by vsnprintf, and the search below sees only what
    // is left.
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Leaving out the first letter lets one search match both "Error" and "error".
    if (std::strstr(text, "rror"))
        std::fprintf(stderr, "%s\n", text);
}

// The double representation keeps fractions of a millisecond, which a cast to
// std::chrono::milliseconds would cut off; stages can be far shorter than one.
double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The pipeline that, when timing, waits for the GPU after each stage and books the time since
// the previous mark to the stage.
class TimedPipeline : public VTRL::Scene5Pipeline
{
public:
    // Off during warm-up and the frame-rate runs, so that the hook below returns before its Finish
    // and does not stall them.
    bool timing = false;
    // Sums over all timed frames, keyed by stage name; a stage recorded several times adds to one
    // entry. The map sorts by name, so stage_order keeps the order in which stages were first
    // seen.
    std::map<std::string, double> stage_ms;
    std::vector<std::string> stage_order;
    // End of the last booked interval. Measure sets it at the start of a timed frame, Frame moves
    // it past Animate, and each recorded stage moves it on, so consecutive intervals leave no gap.
    Clock::time_point mark;

protected:
    void OnStageRecorded(const char* stage) override
    {
        if (!timing)
            return;
        // Frame books the Animate time without touching the order, so the first stage to arrive
        // puts that name in front of itself.
        if (stage_order.empty())
            stage_order.push_back("Animate");
        ::Finish();
        // Read after Finish, so the interval includes the GPU work that Finish waited for.
        const Clock::time_point now = Clock::now();
        if (stage_ms.find(stage) == stage_ms.end())
            stage_order.push_back(stage);
        // A new entry starts at 0.0, so the first sighting of a stage needs no separate case.
        stage_ms[stage] += Milliseconds(now - mark);
        mark = now;
    }
};

struct ApiResult
{
    // One value per run, in run order; empty when the scene could not be loaded or no context was
    // made, so check ok before using it.
    std::vector<double> fps;
    std::vector<std::pair<std::string, double>> stage_ms_per_frame;
    bool ok = false;
};

// Measures one API. Run times the test scene and Count gathers statistics of the shipped one; both
// hand their work to WithContext, which builds the environment and context around it and takes
// them down again.
class Runner
{
public:
    Runner(NGL_api api, int frames, int runs) : m_api(api), m_frames(frames), m_runs(runs) {}

    ApiResult Run()
    {
        ApiResult result;
        result.ok = WithContext([&] { return Measure(result); });
        return result;
    }

    // The statistics of frames spread evenly over the play time of the tier's scene file in the
    // tree's test-data mirror, read as the harness reads it.
    VTRL::Bench::Workload Count(const char* scene_file, uint32_t play_time_ms)
    {
        // These four members are read while WithContext prepares the paths and the host, so they
        // have to be set before that call.
        m_width = VTRL::Bench::kStatisticsWidth;
        m_height = VTRL::Bench::kStatisticsHeight;
        m_log = ErrorsOnly;
        m_shipped = true;
        VTRL::Bench::Workload workload;
        // CountFrames replaces the whole workload on success, and its return value is stored in
        // measured afterwards. After a failure the figures stay at zero and measured is false.
        workload.measured = WithContext([&] { return CountFrames(workload, scene_file, play_time_ms); });
        return workload;
    }

private:
    // Runs work between set-up and tear-down of the global state: transitions, OS object, data
    // paths and graphics context. The result is false if no context could be made or work fails;
    // the clean-up after the host applies in both cases, so the next Runner in the process starts
    // afresh.
    template <typename Work>
    bool WithContext(Work work)
    {
        bool ok = false;
        VTRL::Transitions::Release();
        QXC::Testing::RecordingOS::Install();
        // Lives until this function returns, so the write path set from it stays valid for as long
        // as work runs.
        QXC::Testing::DataFolder folder;
        QXC::File::ClearDataPaths();
        QXC::File::SetWritePath(folder.Path().string());
        // The shipped scene is read from the mirror alone, while the test scene needs the
        // generated scenes as working directory and the shader and scene5 folders as additional
        // data paths.
        if (m_shipped) {
            QXC::File::SetWorkingDirectory(VANTREL_TEST_DATA_MIRROR "/data/scene5/");
        } else {
            QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
            QXC::File::AddDataPath(VANTREL_SHADER_DATA_PATH);
            QXC::File::AddDataPath("scene5");
        }
        std::unique_ptr<GraphicsContext> host = CreateHost();
        if (host) {
            ok = work();
            // The factory goes while the context still exists, and the context goes before the
            // window or GL host that it was created on.
            VTRL::ShaderFactory::DestroyInstance();
            ::DestroyContext();
        }
        host.reset();
        VTRL::Transitions::Release();
        QXC::OS::Release(&QXC::g_os);
        return ok;
    }

    // Makes the window or GL host for the API and creates the graphics context on it. Null means
    // that no context was created; otherwise the caller has to call DestroyContext before letting
    // go of the host.
    std::unique_ptr<GraphicsContext> CreateHost()
    {
        NGL_context_descriptor descriptor;
        std::unique_ptr<GraphicsContext> host;
        if (m_api == NGL_OPENGL) {
            OGL4::RegisterOpenGLBackend();
            auto context = std::make_unique<testfw::host::GlTestContext>(m_width, m_height);
            descriptor.m_api = NGL_OPENGL;
            descriptor.m_major_version = 4;
            descriptor.m_minor_version = 5;
            descriptor.m_system_width = m_width;
            descriptor.m_system_height = m_height;
            descriptor.m_log_function = m_log;
            host = std::move(context);
        } else {
            VULKAN::RegisterVulkanBackend();
            auto window = std::make_unique<testfw::host::VulkanTestWindow>(m_width, m_height);
            testfw::host::ContextSettings settings;
            settings.framebuffer_width = m_width;
            settings.framebuffer_height = m_height;
            settings.log_function = m_log;
            // An invalid window skips the fill and falls through to the validity check below,
            // which returns null for either API.
            if (window->isValid() && !testfw::host::FillContextDescriptor(*window, settings, descriptor))
                return nullptr;
            host = std::move(window);
        }
        // The order matters: CreateContext is tried only on a valid host.
        if (!host->isValid() || !::CreateContext(descriptor))
            return nullptr;
        return host;
    }

    // Loads and warms up the test scene, times m_runs runs without interruption, then makes one
    // more run with stage timing. The rates come from the untimed stages because the extra Finish
    // calls would lower them.
    bool Measure(ApiResult& result)
    {
        auto scene = std::make_unique<TimedPipeline>();
        uint32_t count = 0, sets = 0;
        scene->GetCommandBufferConfiguration(count, sets);
        m_ids = {0, 1, 2};
        scene->SetCommandBuffers(m_ids);
        scene->SetViewportSize(0, 0, m_width, m_height);
        scene->SetTextureType("ETC2");
        // Loading comes before Init, and a failure of either leaves the result without figures;
        // the scene is then destroyed on return, still inside the context.
        if (scene->Process(0xffffffffu, "scene_5_high.xml") != QXC::QXC_OK)
            return false;
        if (scene->Init() != QXC::QXC_OK)
            return false;
        scene->SetWarmingUp(true);
        scene->WarmUp();
        scene->SetWarmingUp(false);
        // Shaders are built at their first draw: one frame before any clock runs.
        Frame(*scene, count, sets, 0);
        ::Finish();

        for (int run = 0; run < m_runs; ++run) {
            // Each run restarts the animation, so all runs draw the same times: 40, 80, 120 ms and
            // so on, since Frame advances the time before it animates.
            scene->animationTimeMs = 0;
            // The Finish before this point has emptied the GPU queue, so a run does not pay for
            // work left over from the previous one.
            const Clock::time_point start = Clock::now();
            for (int frame = 0; frame < m_frames; ++frame)
                Frame(*scene, count, sets, kFrameMs);
            ::Finish();
            // The clock is read after Finish, so submitted but unfinished frames cannot raise the
            // rate. 100 frames in 2000 ms give 100 / 2.0 = 50 frames per second.
            result.fps.push_back(m_frames / (Milliseconds(Clock::now() - start) / 1000.0));
        }

        scene->animationTimeMs = 0;
        scene->timing = true;
        for (int frame = 0; frame < m_frames; ++frame) {
            ::Finish();
            // Set after Finish, so that waiting for earlier work is not booked to Animate.
            scene->mark = Clock::now();
            Frame(*scene, count, sets, kFrameMs);
            ::Finish();
            // Books what remains since the last stage's mark: the tail of Render, ending and
            // submitting the command buffer, and the wait for the GPU.
            scene->stage_ms["submit and finish"] += Milliseconds(Clock::now() - scene->mark);
        }
        scene->stage_order.push_back("submit and finish");
        // Turns the sums into averages per frame: 250 ms over 100 frames is reported as 2.5 ms.
        for (const std::string& stage : scene->stage_order)
            result.stage_ms_per_frame.emplace_back(stage, scene->stage_ms[stage] / m_frames);
        // The scene has to go before WithContext destroys the shader factory and the context.
        scene.reset();
        return true;
    }

    // Renders m_frames frames across the play time and averages their statistics. It reads no
    // clock, so there is neither a warm-up nor a timed stage here.
    bool CountFrames(VTRL::Bench::Workload& workload, const char* scene_file, uint32_t play_time_ms)
    {
        auto scene = std::make_unique<TimedPipeline>();
        uint32_t count = 0, sets = 0;
        scene->GetCommandBufferConfiguration(count, sets);
        m_ids = {0, 1, 2};
        scene->SetCommandBuffers(m_ids);
        scene->SetViewportSize(0, 0, m_width, m_height);
        // As the product picks it for the desktop interfaces.
        workload.texture_type = ::GetInteger(NGL_TEXTURE_COMPRESSION_DXT) > 0 ? "DXT5" : "888";
        // Falls back to ETC2 when the mirror has no image folder for the type chosen above.
        if (!std::filesystem::is_directory(VANTREL_TEST_DATA_MIRROR "/data/scene5/images_" + workload.texture_type))
            workload.texture_type = "ETC2";
        scene->SetTextureType(workload.texture_type.c_str());
        if (scene->Process(0xffffffffu, scene_file) != QXC::QXC_OK || scene->Init() != QXC::QXC_OK)
            return false;
        // Clears all flags first, so that the queries switched on are exactly those of
        // kCountedQueries, whatever the pipeline had set.
        std::fill(std::begin(scene->m_pipeline_statistics.m_query_flags),
                  std::end(scene->m_pipeline_statistics.m_query_flags), 0);
        for (const NGL_statistics_query query : VTRL::Bench::kCountedQueries)
            scene->m_pipeline_statistics.m_query_flags[query] = 1;
        // Integer division: 20000 ms over 20 frames gives 1000 ms, over 30 frames 666 ms. More
        // frames than milliseconds would give 0 and leave the animation standing still.
        const uint32_t step_ms = play_time_ms / uint32_t(m_frames);
        VTRL::Bench::WorkloadSum sum;
        for (int frame = 0; frame < m_frames; ++frame) {
            // The first half step puts the samples in the middle of their intervals: with 20
            // frames and an animation starting at 0 they fall at 500, 1500, ... 19500 ms, away
            // from both ends.
            Frame(*scene, count, sets, frame == 0 ? step_ms / 2 : step_ms);
            ::GetStatistic();
            sum.Add(scene->m_pipeline_statistics);
        }
        // PerFrame copies the texture type into a Workload of its own before this assignment
        // replaces the one that the argument refers to.
        workload = sum.PerFrame(workload.texture_type);
        scene.reset();
        return true;
    }

    // Draws one frame: rotates the command buffers, advances and animates the scene, records it
    // and submits it. It does not wait for the GPU; callers that need the work done call Finish.
    void Frame(TimedPipeline& scene, uint32_t count, uint32_t sets, uint32_t elapsed_ms)
    {
        // Moves the ids on to the next set and wraps after the last. With count 3 and sets 2, {0,
        // 1, 2} becomes {3, 4, 5} and then {0, 1, 2} again. Both values must be above zero, or the
        // modulo divides by zero.
        for (uint32_t& id : m_ids)
            id = (id + count) % (count * sets);
        scene.SetCommandBuffers(m_ids);
        scene.animationTimeMs += elapsed_ms;
        scene.Animate();
        if (scene.timing) {
            const Clock::time_point now = Clock::now();
            scene.stage_ms["Animate"] += Milliseconds(now - scene.mark);
            // Moved on before Render, so the first stage is not charged with the animation time.
            scene.mark = now;
        }
        scene.Render();
        ::EndCommandBuffer(scene.GetLastCommandBuffer());
        ::SubmitCommandBuffer(scene.GetLastCommandBuffer());
    }

    NGL_api m_api;
    int m_frames;
    int m_runs;
    int32_t m_width = kWidth;
    int32_t m_height = kHeight;
    NGL_log_function m_log = Quiet;
    bool m_shipped = false;
    // Command buffer ids of the current frame, carried over from frame to frame because Frame
    // derives the next ids from them.
    std::vector<uint32_t> m_ids;
};

// Takes a copy, so sorting leaves the caller's run order alone. {50, 60, 40} gives 50, {40, 50,
// 60, 70} gives 55, and an empty list gives 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0);
}

// The names serve as command-line values, as the api field of the output and as keys of the
// results, so a change here reaches all three.
const std::pair<const char*, NGL_api> kApis[] = {{"opengl", NGL_OPENGL}, {"vulkan", NGL_VULKAN}};

// Handles the statistics mode, where the flag occupies argv[1] and the other arguments start at
// argv[2]. Returns 2 for a wrong argument, 1 if any chosen tier and API could not be measured, and
// 0 otherwise.
int RunStatistics(int argc, char** argv)
{
    // atoi yields 0 for text that is not a number; the lower bound of 1 also keeps the step
    // division in CountFrames from dividing by zero.
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const std::string which = argc > 3 ? argv[3] : "both";
    const std::string tiers = argc > 4 ? argv[4] : "both";
    if ((which != "both" && which != "opengl" && which != "vulkan") ||
        (tiers != "both" && tiers != "normal" && tiers != "high")) {
        std::fprintf(stderr, "usage: scene5_fps --statistics [frames] [opengl|vulkan|both] [normal|high|both]\n");
        return 2;
    }
    std::printf("scene5_fps --statistics: shipped scene at %dx%d, %d frames spread over %u ms of animation, "
                "per-frame averages over all passes\n",
                VTRL::Bench::kStatisticsWidth, VTRL::Bench::kStatisticsHeight, frames, VTRL::Bench::kPlayTimeMs);
    const std::pair<const char*, const char*> kTiers[] = {{"normal", "scene5_normal/scene_5.xml"},
                                                          {"high", "scene5_high/scene_5.xml"}};
    int status = 0;
    for (const auto& [tier, file] : kTiers) {
        if (tiers != "both" && tiers != tier)
            continue;
        for (const auto& [name, api] : kApis) {
            if (which != "both" && which != name)
                continue;
            // A new Runner per combination, as Count changes its members. The run count of 1 only
            // fills the constructor; Count does not use it.
            const VTRL::Bench::Workload workload = Runner(api, frames, 1).Count(file, VTRL::Bench::kPlayTimeMs);
            if (!workload.measured) {
                std::printf("tier=%s api=%s not measured\n", tier, name);
                status = 1;
                continue;
            }
            VTRL::Bench::PrintWorkload(stdout, tier, name, workload);
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // lavapipe keeps a few bytes past vkDestroyDevice; kept loaded, the leak report can name it.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    if (argc > 1 && std::strcmp(argv[1], "--statistics") == 0)
        return RunStatistics(argc, argv);
    // At least one frame and one run, so the rate list of a successful measurement is never empty
    // and the minimum and maximum below can be dereferenced.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string which = argc > 3 ? argv[3] : "both";
    if (which != "both" && which != "opengl" && which != "vulkan") {
        std::fprintf(stderr, "usage: scene5_fps [frames] [runs] [opengl|vulkan|both]\n"
                             "       scene5_fps --statistics [frames] [opengl|vulkan|both] [normal|high|both]\n");
        return 2;
    }
    std::printf("scene5_fps: test scene at %dx%d, %d frames of %u ms after warm-up, %d runs per API\n", kWidth,
                kHeight, frames, kFrameMs, runs);
    std::map<std::string, ApiResult> results;
    for (const auto& [name, api] : kApis) {
        if (which != "both" && which != name)
            continue;
        results[name] = Runner(api, frames, runs).Run();
        const ApiResult& result = results[name];
        if (!result.ok) {
            std::printf("api=%s not measured\n", name);
            continue;
        }
        const auto [low, high] = std::minmax_element(result.fps.begin(), result.fps.end());
        std::printf("api=%s fps_median=%.2f fps_min=%.2f fps_max=%.2f runs=%d\n", name, Median(result.fps), *low,
                    *high, runs);
    }
    // The count checks come first because operator[] would insert an empty result for an API that
    // was not chosen. A ratio above 1 means Vulkan is faster: 90 against 60 frames per second
    // prints 1.500.
    if (results.count("opengl") && results.count("vulkan") && results["opengl"].ok && results["vulkan"].ok)
        std::printf("ratio vulkan_to_opengl_fps=%.3f\n", Median(results["vulkan"].fps) / Median(results["opengl"].fps));
    std::printf("passes: one more run with Finish after every stage; this serialises the CPU and GPU work, so "
                "the times add up to more than a frame of the runs above. On Vulkan the recorded stages run when "
                "the frame is submitted: their times are recording times and the GPU work is in \"submit and "
                "finish\".\n");
    for (const auto& [name, result] : results) {
        if (!result.ok)
            continue;
        for (const auto& [stage, ms] : result.stage_ms_per_frame)
            std::printf("api=%s pass=\"%s\" ms_per_frame=%.3f\n", name.c_str(), stage.c_str(), ms);
    }
    return 0;
}
