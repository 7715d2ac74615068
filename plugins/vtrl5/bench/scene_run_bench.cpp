// gl_5_normal's test object, the newest test over its real scene set, on OpenGL (llvmpipe) at a
// small fixed size for a fixed number of frames, against the same harness loop over a scene that
// does nothing for the same number of frames. Prints frames per second, the harness's own share
// of the frame time (empty-scene time per frame / scene time per frame) and the load time, each
// as the median of several runs with its spread, one "key=value" line per figure. Needs an X
// display (run under xvfb-run). A first, cold run is printed apart from the medians.
//
//   scene_run_bench [frames] [runs]   (default 100 frames, 5 runs)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include <unistd.h>

#include <ngl/testing/host/GlTestContext.h>

#include "hexrt/json.h"
#include "ngl/gl/gl_backend.h"
#include "testbase/test_base_gfx.h"
#include "testbase/testing/empty_scene.h"
#include "testfw/descriptor.h"
#include "ngl/transitions/transitions.h"
#include "vtrl5/vtrl5.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 320;
constexpr int kHeight = 180;

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The test object of gl_5_normal; notes when its first frame starts.
class TimedVtrl5 : public VTRL::Vtrl5 {
public:
    void Update() override {
        if (!firstFrame) {
            firstFrame = Clock::now();
        }
        Vtrl5::Update();
    }
    std::optional<Clock::time_point> firstFrame;
};

// gl_5_normal's shipped description at the bench size, on a fixed time step for a fixed number
// of frames, reading the test scene laid out as the service synchronises its scene set.
std::optional<std::string> Config(int frames, const std::string& writePath) {
    std::ifstream file(GL5_NORMAL_DESCRIPTION);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    tfw::Descriptor descriptor;
    std::string error;
    if (!descriptor.fromJSONString(text, &error)) {
        std::fprintf(stderr, "%s: %s\n", GL5_NORMAL_DESCRIPTION, error.c_str());
        return std::nullopt;
    }
    descriptor.env.width = kWidth;
    descriptor.env.height = kHeight;
    descriptor.env.read_path = std::string(SCENE_SET) + "/";
    descriptor.env.write_path = writePath + "/";
    descriptor.raw_config["play_time"] = 100000000;
    descriptor.raw_config["frame_step_time"] = 40;
    descriptor.raw_config["max_rendered_frames"] = frames;
    return descriptor.toJSONString(false);
}

struct Run {
    double msPerFrame = 0;
    double loadMs = 0;        // the harness's own load time: init up to the end of InitScene
    double firstFrameMs = 0;  // init up to the start of the first frame, warm-up included
};

// Inits, runs and terminates the test on the host; nullopt when it fails or runs short.
template <typename Test>
std::optional<Run> Measure(Test& test, GraphicsContext& host, const std::string& config, int frames) {
    VTRL::Transitions::Release();
    test.setContext(&host);
    test.setConfig(config);
    const Clock::time_point begin = Clock::now();
    if (!test.init()) {
        std::fprintf(stderr, "init failed: %s\n", test.result().c_str());
        test.terminate();
        return std::nullopt;
    }
    const Clock::time_point start = Clock::now();
    test.run();
    const Clock::time_point end = Clock::now();
    Run run;
    run.msPerFrame = Milliseconds(end - start) / frames;
    run.loadMs = test.GetLoadTime();
    if constexpr (std::is_same_v<Test, TimedVtrl5>) {
        run.firstFrameMs = test.firstFrame ? Milliseconds(*test.firstFrame - begin) : 0.0;
    }
    const bool complete = test.GetFrameCount() == static_cast<uint32_t>(frames);
    if (!complete) {
        std::fprintf(stderr, "ran %u frames instead of %d\n", test.GetFrameCount(), frames);
    }
    test.terminate();
    VTRL::Transitions::Release();
    return complete ? std::optional<Run>(run) : std::nullopt;
}

void Print(const char* key, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    std::printf("%s_median=%.3f %s_min=%.3f %s_max=%.3f runs=%zu\n", key, median, key, values.front(), key,
                values.back(), n);
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::filesystem::path write =
        std::filesystem::temp_directory_path() / ("scene_run_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(write);
    const std::optional<std::string> config = Config(frames, write.string());
    if (!config) {
        return 1;
    }
    OGL4::RegisterOpenGLBackend();
    testfw::host::GlTestContext host(kWidth, kHeight);
    if (!host.isValid()) {
        std::fprintf(stderr, "no OpenGL 4.5 context (needs an X display)\n");
        return 1;
    }

    std::vector<double> fps, share, sceneMs, emptyMs, loadMs, firstFrameMs;
    std::optional<Run> cold;
    int status = 0;
    // Run 0 meets cold driver caches (shaders compiled at first draw) and is printed on its own.
    for (int i = 0; i <= runs && status == 0; ++i) {
        TimedVtrl5 test;
        const std::optional<Run> scene = Measure(test, host, *config, frames);
        orq_testing::EmptyScene empty;
        const std::optional<Run> loop = scene ? Measure(empty, host, *config, frames) : std::nullopt;
        if (!scene || !loop) {
            status = 1;
            break;
        }
        if (i == 0) {
            cold = scene;
            continue;
        }
        fps.push_back(1000.0 / scene->msPerFrame);
        share.push_back(100.0 * loop->msPerFrame / scene->msPerFrame);
        sceneMs.push_back(scene->msPerFrame);
        emptyMs.push_back(loop->msPerFrame);
        loadMs.push_back(scene->loadMs);
        firstFrameMs.push_back(scene->firstFrameMs);
    }
    std::error_code ignored;
    std::filesystem::remove_all(write, ignored);
    if (status != 0) {
        return status;
    }
    std::printf("scene_run_bench: gl_5_normal on OpenGL at %dx%d, %d frames of 40 ms, %d runs after a cold one; "
                "harness share = empty-scene harness loop time / scene run time, same frames\n",
                kWidth, kHeight, frames, runs);
    std::printf("cold_fps=%.3f cold_load_ms=%.3f cold_init_to_first_frame_ms=%.3f\n", 1000.0 / cold->msPerFrame,
                cold->loadMs, cold->firstFrameMs);
    Print("fps", fps);
    Print("harness_share_percent", share);
    Print("scene_ms_per_frame", sceneMs);
    Print("empty_loop_ms_per_frame", emptyMs);
    Print("load_ms", loadMs);
    Print("init_to_first_frame_ms", firstFrameMs);
    return 0;
}
