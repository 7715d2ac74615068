// The graphics test base's own cost per frame: runs the frame loop with an empty scene on the
// recording back end and compares its time per frame with an empty loop of the same frame count.
// Prints each run and the median, minimum and maximum over the runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ngl/testing/recording_backend.h"
#include "testbase/test_base_gfx.h"
#include "testbase/testing/empty_scene.h"
#include "testbase/testing/fake_host.h"
#include "testfw/descriptor.h"

namespace {

constexpr uint32_t kFrames = 20000;
constexpr int kRuns = 7;
constexpr double kFrameBudgetNs = 16.0e6;

// What a frame of the empty loop does: calls the empty scene operations through the virtual
// table, as the frame loop does, so that only the harness's own work differs.
__attribute__((noinline)) void EmptyFrame(ORQ::TestBaseGFX* volatile& scene) {
    scene->Update();
    scene->Render();
    asm volatile("" ::: "memory");
}

double NsPerFrame(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::nano>(duration).count() / kFrames;
}

std::string Config() {
    tfw::Descriptor descriptor;
    descriptor.test_id = "bench";
    descriptor.env.width = 64;
    descriptor.env.height = 64;
    descriptor.raw_config = hexrt::JsonValue::object();
    descriptor.raw_config["engine"] = "scene5";
    descriptor.raw_config["color_bpp"] = 24;
    descriptor.raw_config["depth_bpp"] = 24;
    descriptor.raw_config["stencil_bpp"] = 8;
    descriptor.raw_config["texture_type"] = "DXT1";
    descriptor.raw_config["play_time"] = 100000000;
    descriptor.raw_config["max_rendered_frames"] = static_cast<int>(kFrames);
    descriptor.raw_config["fps_log_window"] = 100000000;
    return descriptor.toJSONString(false);
}

} // namespace

int main() {
    std::vector<double> harness;
    std::vector<double> empty;
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        ngl::testing::RecordingBackend recorder;
        orq_testing::FakeHostContext host;
        orq_testing::EmptyScene scene;
        scene.setContext(&host);
        scene.setConfig(Config());
        if (!scene.init()) {
            std::fprintf(stderr, "init failed: %s\n", scene.result().c_str());
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        scene.run();
        const double harnessNs = NsPerFrame(std::chrono::steady_clock::now() - start);

        ORQ::TestBaseGFX* volatile target = &scene;
        const auto emptyStart = std::chrono::steady_clock::now();
        for (uint32_t frame = 0; frame < kFrames; ++frame) {
            EmptyFrame(target);
        }
        const double emptyNs = NsPerFrame(std::chrono::steady_clock::now() - emptyStart);
        scene.terminate();
        if (scene.GetFrameCount() != kFrames) {
            std::fprintf(stderr, "ran %u frames instead of %u\n", scene.GetFrameCount(), kFrames);
            return 1;
        }
        harness.push_back(harnessNs);
        empty.push_back(emptyNs);
        ratios.push_back(harnessNs / emptyNs);
        std::printf("run %d: harness %.0f ns/frame, empty loop %.1f ns/frame, ratio %.0f, %.4f%% of a 16 ms frame\n",
                    run + 1, harnessNs, emptyNs, harnessNs / emptyNs, 100.0 * harnessNs / kFrameBudgetNs);
    }
    const auto summary = [](const char* what, std::vector<double> values, double scale, const char* unit) {
        std::sort(values.begin(), values.end());
        std::printf("%s: median %.4f%s (min %.4f, max %.4f)\n", what, values[values.size() / 2] * scale, unit,
                    values.front() * scale, values.back() * scale);
    };
    std::printf("%u frames, %d runs; recording back end calls included in the harness time\n", kFrames, kRuns);
    summary("harness / empty loop", ratios, 1.0, "x");
    summary("harness share of a 16 ms frame", harness, 100.0 / kFrameBudgetNs, "%");
    summary("empty loop share of a 16 ms frame", empty, 100.0 / kFrameBudgetNs, "%");
    return 0;
}
