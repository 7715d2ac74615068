// Real benchmark runs through the service: the newest test library vtrl_5 renders the authored
// scene set on llvmpipe (OpenGL) and lavapipe (Vulkan) under an X server. The scene set comes from
// the test-data mirror of a real community service, which also takes the begin and end reports;
// results land in a temporary results database. The headless user interface answers
// "testStarting" with a host context as the main window would: a hidden window with an OpenGL 4.5
// core context, or a plain X11 window for Vulkan.
//
// GLFW belongs to the first thread that uses it, here the command thread of the service a test
// makes: only one test of this program makes OpenGL contexts.

#include "ServiceFixture.h"

#include <cursors/Cursor.h>
#include <records/Session.h>
#include <ngl/testing/host/GlTestContext.h>
#include <ngl/testing/host/VulkanTestWindow.h>
#include <testfw/result.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace benchsvc_test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320;
constexpr int kHeight = 180;
// Animation time of one run: a real-time run lasts about this long at any frame rate.
constexpr int kPlayTimeMs = 3000;
// A whole session: each run's warm-up (shader compiles, work-group size searches) takes about a
// minute on a software renderer in the sanitizer build, and longer on a loaded machine.
constexpr auto kSessionTimeout = std::chrono::seconds(720);

// The host context of an OpenGL test, made, used and released on the service's command thread,
// so that every GLFW call of the process stays on that one thread. Counts the swaps.
class CommandThreadGlHost : public GraphicsContext {
public:
    void create(int width, int height) { gl_ = std::make_unique<testfw::host::GlTestContext>(width, height); }
    void release() { gl_.reset(); }

    bool isValid() override { return gl_ && gl_->isValid(); }
    bool makeCurrent() override { return gl_ && gl_->makeCurrent(); }
    bool doneCurrent() override { return gl_ && gl_->doneCurrent(); }
    bool swapBuffers() override {
        const bool swapped = gl_ && gl_->swapBuffers();
        std::lock_guard lock(swapMutex_);
        ++swaps;
        swapped_.notify_all();
        return swapped;
    }
    int type() override { return CONTEXT_GL; }
    int majorVersion() override { return gl_ ? gl_->majorVersion() : 0; }
    int minorVersion() override { return gl_ ? gl_->minorVersion() : 0; }
    bool hasFlag(int flag) override { return gl_ && gl_->hasFlag(flag); }

    // Waits until the test has swapped `count` times; false when it did not within the time.
    bool waitForSwaps(int count, std::chrono::seconds timeout) {
        std::unique_lock lock(swapMutex_);
        return swapped_.wait_for(lock, timeout, [&] { return swaps.load() >= count; });
    }

    std::atomic<int> swaps{0};

private:
    std::unique_ptr<testfw::host::GlTestContext> gl_;
    std::mutex swapMutex_;
    std::condition_variable swapped_;
};

// The host window of a Vulkan test; counts the swaps.
class CountingVulkanWindow : public testfw::host::VulkanTestWindow {
public:
    CountingVulkanWindow() : VulkanTestWindow(kWidth, kHeight) {}
    bool swapBuffers() override {
        ++swaps;
        return VulkanTestWindow::swapBuffers();
    }
    std::atomic<int> swaps{0};
};

struct TgaImage {
    std::size_t width = 0;
    std::size_t height = 0;
    // Red, green and blue of each pixel.
    std::vector<std::array<std::uint8_t, 3>> pixels;
};

// An uncompressed 24- or 32-bit TGA file that holds all its pixels; 0 × 0 and no pixels otherwise.
TgaImage readTga(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TgaImage image;
    if (bytes.size() < 18 || bytes[2] != 2) {
        return image;
    }
    const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::size_t width = byte(12) | (byte(13) << 8);
    const std::size_t height = byte(14) | (byte(15) << 8);
    const std::size_t pixelBytes = byte(16) / 8;
    const std::size_t start = 18 + byte(0);
    if (pixelBytes < 3 || bytes.size() < start + width * height * pixelBytes) {
        return image;
    }
    image.width = width;
    image.height = height;
    for (std::size_t i = 0; i < width * height; ++i) {
        const std::size_t at = start + i * pixelBytes;
        image.pixels.push_back({byte(at + 2), byte(at + 1), byte(at)});
    }
    return image;
}

// How much an image varies: its distinct colours, the spread of its luminance (0-255) between
// the 5th and the 95th percentile of the pixels, and the share of pixels clipped to white.
struct ImageSpread {
    std::size_t colours = 0;
    double luminanceSpread = 0.0;
    double clippedWhite = 0.0;
};

ImageSpread spreadOf(const TgaImage& image) {
    ImageSpread spread;
    if (image.pixels.empty()) {
        return spread;
    }
    std::set<std::array<std::uint8_t, 3>> colours;
    std::vector<double> luminance;
    std::size_t white = 0;
    for (const auto& p : image.pixels) {
        colours.insert(p);
        luminance.push_back(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]);
        white += std::min({p[0], p[1], p[2]}) >= 250 ? 1 : 0;
    }
    std::sort(luminance.begin(), luminance.end());
    const std::size_t n = luminance.size();
    spread.colours = colours.size();
    spread.luminanceSpread = luminance[n * 95 / 100] - luminance[n * 5 / 100];
    spread.clippedWhite = static_cast<double>(white) / static_cast<double>(n);
    return spread;
}

// Standard error, where the graphics layer's log goes, written to a file while the object lives;
// the text is passed on to standard error when the capture ends.
class StderrCapture {
public:
    explicit StderrCapture(std::string path) : path_(std::move(path)) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file >= 0) {
            dup2(file, STDERR_FILENO);
            close(file);
        }
    }
    ~StderrCapture() { end(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture; its lines.
    std::vector<std::string> end() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
        std::vector<std::string> lines;
        std::ifstream file(path_);
        for (std::string line; std::getline(file, line);) {
            std::fprintf(stderr, "%s\n", line.c_str());
            lines.push_back(line);
        }
        return lines;
    }

private:
    std::string path_;
    int saved_ = -1;
};

// What the validation layer reported above its debug and information messages.
// One warning is known and left, as in the scene's frame tests: the test scene's transparent
// material draws with the G-buffer shader, whose further outputs the forward job has no
// attachments for.
std::vector<std::string> validationReports(const std::vector<std::string>& lines) {
    std::vector<std::string> reports;
    for (const std::string& line : lines) {
        const bool quiet = line.find("[ DEBUG ]") != std::string::npos || line.find("[ INFO ]") != std::string::npos;
        const bool unconsumedOutput = line.find("Shader-OutputNotConsumed") != std::string::npos &&
                                      line.find("with no matching attachment") != std::string::npos;
        if (line.find("Validation layer:") != std::string::npos && !quiet && !unconsumedOutput) {
            reports.push_back(line);
        }
    }
    return reports;
}

class SceneRunEndToEndTest : public ServiceTest {
protected:
    SceneRunEndToEndTest() {
        community_ = std::make_unique<linkmoor::testing::ConnectedCommunity>(
            linkmoor::testing::CommunityOptions{
                .mirrorDir = SCENE_MIRROR, .configJson = {}, .packedMirrorDir = SCENE_MIRROR "-packed"});
        dataDir_ = community_->appDataDir();
        // The real test library beside the shared libraries it was built against.
        pluginDir_ = VTRL5_PLUGIN_DIR;
        makeSystemInfo_ = softwareRendererDevice;
        adjustDescriptor_ = [](tfw::Descriptor& descriptor) {
            descriptor.raw_config["play_time"] = kPlayTimeMs;
            descriptor.raw_config["query_interval_ms"] = 500;
            descriptor.raw_config["screenshot_frames"] = "1000";
            if (descriptor.env.graphics.versions.front().type == tfw::ApiDefinition::VULKAN) {
                descriptor.raw_config["validation_layer"] = true;
            }
            if (descriptor.test_id == "gl_5_high") {
                descriptor.raw_config["scenefile"] = "no_such_scene/scene_5.xml";
            }
        };
        driver_.onEvent("askSynchronization", [](BenchmarkService& s) { s.acceptSynchronization(); });
        driver_.onEvent("testStarting", [this](BenchmarkService& s) { startHost(s); });
        driver_.onEvent("testLoaded", [](BenchmarkService& s) { s.runTest(); });
    }

    ~SceneRunEndToEndTest() override {
        if (skipper_.joinable()) {
            skipper_.join();
        }
        // The OpenGL contexts go on the thread that made them, before the service stops.
        if (service_) {
            onCommandThread([this] {
                for (auto& host : glHosts_) {
                    host->release();
                }
            });
        }
        destroyService();
        keepOutput();
    }

    // With VANTREL_RUN_OUTPUT set to a folder, the screenshots and the log of the run are copied
    // there before the temporary folders go.
    void keepOutput() {
        const char* output = std::getenv("VANTREL_RUN_OUTPUT");
        if (!output || !fs::is_directory(output)) {
            return;
        }
        for (const auto& entry : fs::directory_iterator(dataDir_)) {
            if (entry.path().extension() == ".tga") {
                fs::copy_file(entry.path(), fs::path(output) / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
            }
        }
        if (fs::exists(logPath())) {
            fs::copy_file(logPath(), fs::path(output) / "run.log", fs::copy_options::overwrite_existing);
        }
    }

    // Where the standard error of the run is captured.
    std::string logPath() const { return folder_.file("run.log"); }

    // The incompatibility text that the tests cursor shows for each test id.
    std::map<std::string, std::string> shownIncompatibilities() {
        Cursor* tests = nullptr;
        onUi([&tests](auto& s) { tests = s.getTests(); });
        EXPECT_TRUE(eventually([&tests](auto&) { return tests->getCount() > 0; }));
        std::map<std::string, std::string> shown;
        onUi([&](auto&) {
            const auto text = [tests](std::int32_t column) {
                const char* value = nullptr;
                std::size_t length = 0;
                tests->getString(column, &value, &length);
                return std::string(value, length);
            };
            for (std::int32_t row = 0; row < tests->getCount(); ++row) {
                tests->moveToPosition(row);
                const std::string testId = text(1);
                shown[testId] = text(4);
            }
            tests->release();
        });
        return shown;
    }

    // Runs the work on the command thread and waits for it.
    void onCommandThread(std::function<void()> work) {
        std::promise<void> done;
        service_->dispatch("hostContext", [&work, &done] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

    // Called on the user-interface thread for the announced test.
    void startHost(BenchmarkService& s) {
        const std::string testId = announced().back();
        GraphicsContext* context = nullptr;
        if (testId.rfind("vulkan_", 0) == 0) {
            vulkanHosts_.push_back(std::make_unique<CountingVulkanWindow>());
            context = vulkanHosts_.back().get();
        } else {
            glHosts_.push_back(std::make_unique<CommandThreadGlHost>());
            CommandThreadGlHost* host = glHosts_.back().get();
            CommandThreadGlHost* previous = glHosts_.size() > 1 ? glHosts_[glHosts_.size() - 2].get() : nullptr;
            service_->dispatch("hostContext", [host, previous] {
                if (previous) {
                    previous->release();
                }
                host->create(kWidth, kHeight);
            });
            context = host;
        }
        hosts_[testId] = context;
        s.loadTest(context, kWidth, kHeight);
    }

    // Starts the service with the scene set synchronised from the mirror and the small test size.
    void startWithSceneSet() {
        makeService(true);
        onUi([](BenchmarkServiceImpl& s) {
            s.setConfig(CONFIG_SYNC_ASSETS, "true");
            s.setCustomResolution(kWidth, kHeight);
        });
        startAndWaitIdle();
        for (const char* quality : {"scene5_normal", "scene5_high"}) {
            ASSERT_TRUE(fs::exists(folder_.path() + "/sync/data/scene5/" + quality + "/scene_5.xml"))
                << ::testing::PrintToString(driver_.events());
        }
    }

    // The groups of the one stored session, by the test id of their first result.
    std::map<std::string, tfw::ResultGroup> storedGroups() {
        std::map<std::string, tfw::ResultGroup> groups;
        const std::vector<Session> sessions = database_->loadSessions();
        EXPECT_EQ(sessions.size(), 1u);
        if (sessions.empty()) {
            return groups;
        }
        EXPECT_TRUE(sessions.front().isFinished());
        for (const tfw::ResultGroup& group : database_->loadResults(sessions.front().getId())) {
            EXPECT_EQ(group.configuration, "Software renderer");
            if (!group.results.empty()) {
                groups[group.results.front().test_id] = group;
            }
        }
        return groups;
    }

    // A completed run of the authored scene with the back end's own texts.
    void expectCompletedRun(const tfw::ResultGroup& group, const std::string& renderer) {
        ASSERT_EQ(group.results.size(), 1u);
        const tfw::Result& result = group.results.front();
        SCOPED_TRACE(result.test_id);
        EXPECT_EQ(result.status, tfw::Result::OK) << result.error_string;
        EXPECT_GT(result.score, 0.0);
        EXPECT_GT(result.gfx_result.fps, 0.0);
        EXPECT_GT(result.gfx_result.frame_count, 0);
        EXPECT_FALSE(result.gfx_result.vendor.empty());
        EXPECT_NE(result.gfx_result.renderer.find(renderer), std::string::npos) << result.gfx_result.renderer;
        EXPECT_FALSE(result.gfx_result.is_vsync_limited);
        EXPECT_TRUE(std::find(group.flags.begin(), group.flags.end(), "vsync") == group.flags.end());
        const auto chart = std::find_if(group.charts.begin(), group.charts.end(),
                                        [](const tfw::Chart& c) { return c.chart_id == "Frametimes"; });
        ASSERT_NE(chart, group.charts.end());
        // The first sample is dropped: the domain starts one sampling interval in.
        ASSERT_FALSE(chart->domain.values.empty());
        EXPECT_GE(chart->domain.values.front(), 0.5);
    }

    // On screen every frame swaps, besides the warm-up swap.
    void expectOnScreenSwaps(const tfw::ResultGroup& group, int swaps) {
        const int frames = group.results.front().gfx_result.frame_count;
        EXPECT_EQ(swaps, 1 + frames) << group.results.front().test_id << " frames " << frames;
    }

    // Off screen only the mosaic's showings swap, besides the warm-up swap: the run's first frame,
    // one per 100 tiles and the closing one unless the last frame began a new mosaic; on a loaded
    // machine the run can also pass the mosaic's showing interval of 5 s, at most once per interval
    // begun in its elapsed time.
    void expectOffScreenSwaps(const tfw::ResultGroup& group, int swaps) {
        const tfw::Result& result = group.results.front();
        const int frames = result.gfx_result.frame_count;
        const int showings = frames / 100 + (frames % 100 != 1 ? 1 : 0);
        const int intervals = (std::max(0, result.elapsed_time) + 4999) / 5000;
        EXPECT_GE(swaps, 2 + showings) << result.test_id << " frames " << frames;
        EXPECT_LE(swaps, 2 + showings + intervals)
            << result.test_id << " frames " << frames << ", elapsed " << result.elapsed_time << " ms";
    }

    void expectScreenshot(const std::string& testId) {
        const std::string path = dataDir_ + "/scr_" + testId + "_001000.tga";
        ASSERT_TRUE(fs::exists(path)) << path;
        const TgaImage image = readTga(path);
        EXPECT_EQ(image.width, static_cast<std::size_t>(kWidth)) << path;
        EXPECT_EQ(image.height, static_cast<std::size_t>(kHeight)) << path;
        // The frame shows the lit room: many colours, dark and bright parts, and most of it
        // exposed below white.
        const ImageSpread spread = spreadOf(image);
        EXPECT_GE(spread.colours, 500u) << path;
        EXPECT_GE(spread.luminanceSpread, 40.0) << path;
        EXPECT_LT(spread.clippedWhite, 0.25) << path;
    }

    // Begin and end report of each test id, in run order.
    void expectReports(const std::vector<std::string>& testIds) {
        const auto reports = community_->storedReports();
        ASSERT_EQ(reports.size(), 2 * testIds.size());
        for (std::size_t i = 0; i < testIds.size(); ++i) {
            SCOPED_TRACE(testIds[i]);
            EXPECT_EQ(reports[2 * i].first, "begin");
            tfw::Descriptor begun;
            ASSERT_TRUE(begun.fromJSONString(reports[2 * i].second));
            EXPECT_EQ(begun.test_id, testIds[i]);
            EXPECT_EQ(reports[2 * i + 1].first, "end");
            tfw::ResultGroup ended;
            ASSERT_TRUE(ended.fromJSONString(reports[2 * i + 1].second));
            EXPECT_EQ(ended.results.at(0).test_id, testIds[i]);
        }
    }

    int swapsOf(const std::string& testId) {
        GraphicsContext* host = hosts_.at(testId);
        if (auto* gl = dynamic_cast<CommandThreadGlHost*>(host)) {
            return gl->swaps;
        }
        return dynamic_cast<CountingVulkanWindow*>(host)->swaps;
    }

    std::unique_ptr<linkmoor::testing::ConnectedCommunity> community_;
    std::vector<std::unique_ptr<CommandThreadGlHost>> glHosts_;
    std::vector<std::unique_ptr<CountingVulkanWindow>> vulkanHosts_;
    std::map<std::string, GraphicsContext*> hosts_;
    std::thread skipper_;
};

// The two interfaces' sessions are suites of their own, so that ctest runs them side by side.
class OpenGLSceneRunEndToEndTest : public SceneRunEndToEndTest {};
class VulkanSceneRunEndToEndTest : public SceneRunEndToEndTest {};

// One session of the four OpenGL tests: gl_5_high names a scene file that is not there, gl_5_high_off
// is skipped while it runs, and both gl_5_normal runs complete. Direct3D tests are never started.
TEST_F(OpenGLSceneRunEndToEndTest, RunsOnLlvmpipeStoreTheirResults) {
    startWithSceneSet();
    std::map<std::string, std::string> shown = shownIncompatibilities();
    for (const char* testId : {"dx_5_normal", "dx_5_high_off", "dx12_5_normal", "dx12_5_high_off"}) {
        EXPECT_EQ(shown[testId], "ApiNotSupported") << testId;
    }
    for (const char* testId : {"gl_5_normal", "gl_5_normal_off", "vulkan_5_normal", "vulkan_5_normal_off"}) {
        ASSERT_EQ(shown.count(testId), 1u) << testId;
        EXPECT_EQ(shown[testId], "") << testId;
    }
    StderrCapture log(logPath());
    // Skip is pressed once the second test has shown its first rendered frame: off screen, the
    // swap after the warm-up's.
    driver_.onEvent("testLoaded", [this](BenchmarkService& s) {
        s.runTest();
        if (driver_.count("testLoaded") == 1) {
            CommandThreadGlHost* host = glHosts_.back().get();
            skipper_ = std::thread([this, host] {
                EXPECT_TRUE(host->waitForSwaps(2, kSessionTimeout)) << "the skipped test rendered no frame";
                onUi([](auto& service) { service.skipTest(); });
            });
        }
    });
    runSelected({"gl_5_high", "gl_5_high_off", "gl_5_normal", "gl_5_normal_off", "dx_5_normal", "dx12_5_normal"});
    ASSERT_TRUE(driver_.waitFor("testsFinished", kSessionTimeout)) << ::testing::PrintToString(driver_.events());
    EXPECT_EQ(announced(),
              (std::vector<std::string>{"gl_5_high", "gl_5_high_off", "gl_5_normal", "gl_5_normal_off"}));

    std::map<std::string, tfw::ResultGroup> groups = storedGroups();
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups["gl_5_high"].results.front().status, tfw::Result::FAILED);
    EXPECT_EQ(groups["gl_5_high"].results.front().error_string, "INIT_FAILED");
    EXPECT_EQ(groups["gl_5_high_off"].results.front().status, tfw::Result::CANCELLED);
    expectCompletedRun(groups["gl_5_normal"], "llvmpipe");
    expectCompletedRun(groups["gl_5_normal_off"], "llvmpipe");
    expectOnScreenSwaps(groups["gl_5_normal"], swapsOf("gl_5_normal"));
    expectOffScreenSwaps(groups["gl_5_normal_off"], swapsOf("gl_5_normal_off"));
    expectScreenshot("gl_5_normal");
    expectReports({"gl_5_high", "gl_5_high_off", "gl_5_normal", "gl_5_normal_off"});
}

// vulkan_5_normal on screen and off screen with the validation layer on, which reports nothing.
TEST_F(VulkanSceneRunEndToEndTest, RunsOnLavapipeStoreTheirResults) {
    // lavapipe keeps a few bytes past vkDestroyDevice; kept loaded, the driver stays nameable in
    // leak reports, where the sanitizer suppressions list it.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    startWithSceneSet();
    StderrCapture log(logPath());
    runSelected({"vulkan_5_normal", "vulkan_5_normal_off"});
    const bool finished = driver_.waitFor("testsFinished", kSessionTimeout);
    const std::vector<std::string> lines = log.end();
    ASSERT_TRUE(finished) << ::testing::PrintToString(driver_.events());
    EXPECT_EQ(validationReports(lines), std::vector<std::string>{});
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Log: validation_layers_is_enabled 1"), 2);
    EXPECT_EQ(announced(), (std::vector<std::string>{"vulkan_5_normal", "vulkan_5_normal_off"}));
    std::map<std::string, tfw::ResultGroup> groups = storedGroups();
    ASSERT_EQ(groups.size(), 2u);
    expectCompletedRun(groups["vulkan_5_normal"], "llvmpipe");
    expectCompletedRun(groups["vulkan_5_normal_off"], "llvmpipe");
    expectOnScreenSwaps(groups["vulkan_5_normal"], swapsOf("vulkan_5_normal"));
    expectOffScreenSwaps(groups["vulkan_5_normal_off"], swapsOf("vulkan_5_normal_off"));
    expectScreenshot("vulkan_5_normal");
    expectReports({"vulkan_5_normal", "vulkan_5_normal_off"});
}

} // namespace
} // namespace benchsvc_test
