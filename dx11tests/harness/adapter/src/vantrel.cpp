// The adapter's set-up: the description and its settings, the context check, the process-wide
// objects, the test's initialisation and warm-up, cancellation and release, the result.

#include "dx11tests/vantrel.h"

#include <exception>
#include <string>
#include <vector>

#include <hexrt/log.h>
#include <hexrt/require.h>
#include <qxc/os.h>
#include <testfw/DXGraphicsContext.h>
#include <testfw/GraphicsContext.h>
#include <testfw/raw_config_reader.h>

#include "dx11tests/device_globals.h"
#include "dx11tests/notification_manager.h"
#include "dx11tests/shader.h"
#include "dx11tests/status_names.h"

namespace {

// The device id up to its last ';', or the whole id when it has none.
std::string VendorOf(const std::string& deviceId) {
    // Only the last field is cut: "A;B;C" gives "A;B". An empty id has no ';' and comes back
    // empty.
    const std::size_t separator = deviceId.rfind(';');
    return separator == std::string::npos ? deviceId : deviceId.substr(0, separator);
}

// The wall time is in seconds, and the cast cuts the fraction off: 0.0169 s gives 16, not 17.
std::int32_t Milliseconds(const hexrt::cpu_timer& clock) {
    return static_cast<std::int32_t>(clock.elapsed().wall * 1000.0);
}

} // namespace

// The load time counts from construction until InitializeTest stops this clock, so it covers the
// set-up and the warm-up frames.
Vantrel::Vantrel() { loadClock_.start(); }

Vantrel::~Vantrel() {
    Release();
    hexrt::log::Logger::log(hexrt::log::Info, "Vantrel::terminate");
}

// May come before the destructor, which calls Release again; the pointers are empty by then and
// the second call does nothing.
bool Vantrel::terminate() {
    Release();
    hexrt::log::Logger::log(hexrt::log::Info, "Vantrel::terminate");
    return true;
}

// The test first: it borrows the setup record and its descriptor.
void Vantrel::Release() {
    test_.reset();
    setup_.reset();
    fpsLog_.reset();
}

// May run on any thread: reads only atomics, and the platform object is reached under the device
// globals' lock, so a cancel racing DestroyGlobals never touches a released object.
void Vantrel::cancel() {
    // The setting takes effect once InitializeTestEnvironment has copied it; a cancel that comes
    // before that is still recorded.
    if (neverCancel_) return;
    // The flag is set before the interrupt, so code that stops because of the interrupt already
    // finds the run cancelled.
    cancelled_ = true;
    onCancel();
}

void Vantrel::onCancel() { ORQ::InterruptPlatform(); }

// Derived adapters override this hook. The base returns no test, which InitializeTest reports as a
// failure. The setup passed in belongs to the adapter, and Release keeps it until the test is
// gone.
std::unique_ptr<ORQ::TestBase> Vantrel::CreateTest(ORQ::GlobalsSetup& /*setup*/) { return nullptr; }

// The environment comes first because setup_ exists only after it. A null test is not checked here
// but in InitializeTest, which then also takes the globals down.
bool Vantrel::SetUpTest() {
    if (!InitializeTestEnvironment()) return false;
    test_ = CreateTest(*setup_);
    return InitializeTest();
}

// A null context, or one that cannot be made current, raises a requirement exception; a bad
// description, a wrong context type or failed globals are logged and return false.
bool Vantrel::InitializeTestEnvironment() {
    if (ctx_ == nullptr) {
        hexrt::require_exception_core("ctx_ != NULL", __FILE__, __LINE__, "Vantrel::InitializeTestEnvironment");
    }
    if (!ctx_->makeCurrent()) {
        hexrt::require_exception_core("ctx_->makeCurrent()", __FILE__, __LINE__,
                                      "Vantrel::InitializeTestEnvironment");
    }
    // False only for text that is no description; a missing required setting is merely logged by
    // ReadConfig, and the set-up goes on with defaults.
    if (!ParseConfig(config(), descriptor_)) return false;
    neverCancel_ = descriptor_.neverCancel;
    setup_ = std::make_unique<ORQ::GlobalsSetup>(ctx_, nullptr, std::string());

    // Both the reported type and the class are checked, since SetGraphicsContext is handed the DX
    // class itself. This comes before CreateGlobals, so a mismatch leaves no globals behind.
    auto* dxContext = dynamic_cast<DXGraphicsContext*>(ctx_);
    if (ctx_->type() != GraphicsContext::CONTEXT_DX11 || dxContext == nullptr) {
        hexrt::log::Logger::log(hexrt::log::Info,
                                "Application's context mismatched! Test built with HAVE_DX. Supported context is %s",
                                ctx_->type());
        return false;
    }
    ORQ::SetGraphicsContext(dxContext);
    Shader::SetShaderDirectory("");
    // The setup keeps the address, not a copy, so the fsaa change further down still reaches the
    // test.
    setup_->SetDescriptor(&descriptor_);
    setup_->SetTestId(testId_);
    if (!ORQ::CreateGlobals(readPath_.c_str(), writePath_.c_str())) {
        hexrt::log::Logger::log(hexrt::log::Info, "ORQ::CreateGlobals failed!");
        return false;
    }

    vendor_ = VendorOf(deviceId_);
    renderer_ = "Direct3D";
    graphicsVersion_ = "Direct3D 11";
    hexrt::log::Logger::log(hexrt::log::Info, "OpenGL Vendor:           %s", vendor_);
    hexrt::log::Logger::log(hexrt::log::Info, "OpenGL Renderer:         %s", renderer_);
    hexrt::log::Logger::log(hexrt::log::Info, "OpenGL Graphics Version: %s", graphicsVersion_);

    samples_ = ORQ::RunSamples();
    hasTemperature_ = false;
    hasGpuClock_ = false;
    if (QXC::g_os != nullptr) {
        std::int32_t cores = QXC::g_os->GetCpuCoreCount();
        // Only core 0 is probed. Eight cores whose first one reports a clock of 0 are recorded as
        // 0 cores.
        if (cores < 0 || (cores > 0 && QXC::g_os->GetCpuFrequency(0) < 1)) cores = 0;
        samples_.clockCoreCount = cores;
        // A temperature has to be above 0 to count as available, whereas a GPU clock of 0 does
        // count and only a negative one does not.
        hasTemperature_ = QXC::g_os->GetTemperature() > 0.0f;
        hasGpuClock_ = QXC::g_os->GetGpuFrequency() >= 0;
    }
    intervalMinimum_ = intervalMaximum_ = intervalSum_ = intervalCount_ = 0;
    progress_ = 0.0f;
    loopCounter_ = 0;

    fpsLog_.reset();
    fpsLogOn_ = descriptor_.reportIntervalMs >= 1 && !descriptor_.reportFile.empty();
    if (fpsLogOn_) {
        fpsLog_ = std::make_unique<VantrelFpsLog>();
        fpsLog_->SetFileName(descriptor_.reportFile);
        fpsLog_->SetInterval(descriptor_.reportIntervalMs);
    }
    if (descriptor_.engine == "Engine3" && descriptor_.fsaa > 0) descriptor_.SetFsaa(0);
    return true;
}

bool Vantrel::ParseConfig(const std::string& config, ORQ::TestDescriptor& descriptor) {
    tfw::Descriptor description;
    configCopy_ = config;
    std::string error;
    if (!description.fromJSONString(config, &error)) {
        hexrt::log::Logger::log(hexrt::log::Error, "failed to parse config: %s", error);
        return false;
    }
    // ReadConfig uses testId_ and the window size, so these members are filled before it is
    // called.
    testId_ = description.test_id;
    readPath_ = description.env.read_path;
    writePath_ = description.env.write_path;
    windowWidth_ = description.env.width;
    windowHeight_ = description.env.height;
    descriptor.SetFullscreen(description.env.graphics.fullscreen ? 1 : 0);
    ReadConfig(description, descriptor);
    // Read outside ReadConfig, so a missing required setting there does not keep it from being
    // applied. A fraction is cut: 250.9 gives 250.
    queryIntervalMs_ = tfw::RawConfigReader(description).Int("query_interval_ms", queryIntervalMs_);
    batteryTest_ = testId_.find("battery") != std::string::npos;
    deviceId_ = description.env.graphics.deviceid;
    return true;
}

// The settings are applied from top to bottom, and the first missing required one throws and ends
// the reading. Without "engine" the colour and depth bits are set, but fps_limit, play_time and
// all that follow keep their defaults. Moving a line therefore changes what survives.
void Vantrel::ReadConfig(const tfw::Descriptor& d, ORQ::TestDescriptor& descriptor) {
    const tfw::RawConfigReader read(d);
    descriptor.SetTestName(testId_);
    try {
        fpsLogWindowMs_ = read.Int("fps_log_window", 0);
        descriptor.SetBrightness(read.Float("brightness", -1.0f));
        descriptor.SetDebugBattery(read.Bool("debug_battery", false));
        descriptor.SetColorBpp(read.RequiredInt("color_bpp"));
        descriptor.SetDepthBpp(read.RequiredInt("depth_bpp"));
        descriptor.SetEndless(read.Bool("endless", false));
        descriptor.SetEngine(read.RequiredText("engine"));
        descriptor.SetFpsLimit(read.Float("fps_limit", -1.0f));
        descriptor.SetFrameStepTime(read.Int("frame_step_time", -1));
        descriptor.SetFsaa(read.Int("fsaa", 0));
        descriptor.SetMaxRenderedFrames(read.Int("max_rendered_frames", -1));
        descriptor.SetMinRamRequired(read.Int("min_ram_required", -1));
        descriptor.SetPlayTime(read.RequiredInt("play_time"));
        descriptor.SetForceHighp(read.Bool("force_highp", false));
        descriptor.SetTessellationEnabled(read.Bool("tessellation_enabled", true));
        descriptor.SetSceneFile(read.Text("scenefile"));
        descriptor.SetScreenMode(read.RequiredInt("screenmode"));
        descriptor.SetSingleFrame(read.Int("single_frame", -1));
        descriptor.SetStartAnimationTime(read.Int("start_animation_time", -1));
        descriptor.SetStencilBpp(read.RequiredInt("stencil_bpp"));
        descriptor.SetTextureType(read.RequiredText("texture_type"));
        descriptor.SetZPrepass(read.Bool("zprepass", false));
        descriptor.SetQmMetric(read.Text("qm_metric"));
        descriptor.SetQmReferenceFilename(read.Text("qm_reference_filename"));
        descriptor.SetQmSaveImage(read.Bool("qm_save_image", false));
        descriptor.SetLoopCount(read.Int("loop_count", 0));
        descriptor.SetBatteryChargeDrop(read.Int("battery_charge_drop", -1));
        descriptor.SetTestWidth(read.Int("test_width", 1920));
        descriptor.SetTestHeight(read.Int("test_height", 1080));
        descriptor.SetWindowWidth(windowWidth_).SetWindowHeight(windowHeight_);
        descriptor.SetVirtualResolution(read.Bool("virtual_resolution", false) ? 1 : 0);
        descriptor.ParseScreenshotFrames(read.Text("screenshot_frames"));
        descriptor.ParseParticleSaveFrames(read.Text("particle_save_frames"));
        descriptor.SetDisabledRenderBits(read.Int("disabled_render_bits", 0));
        descriptor.SetWarmupFrames(read.Int("warmup_frames", 0));
        descriptor.SetAdaptationMode(read.Int("adaptation_mode", 0));
        descriptor.SetWgSizes(read.Text("wg_sizes"));
        descriptor.SetQmCompareFrame(read.Int("qm_compare_frame", -1));
        descriptor.SetNeverCancel(read.Bool("never_cancel", false));
        descriptor.SetReportFile(read.Text("report_file"));
        descriptor.SetReportInterval(read.Int("report_interval", 0));
    } catch (const std::exception& error) {
        hexrt::log::Logger::log(hexrt::log::Error, "failed to parse descriptor: %s", error.what());
    }
}

bool Vantrel::InitializeTest() {
    // No result is built on this path, because BuildResult asks the test for its records.
    if (!test_) {
        hexrt::log::Logger::log(hexrt::log::Error, "Failed to create ORQ test");
        ORQ::DestroyGlobals();
        return false;
    }
    test_->setProgress(&progress_);

    std::unique_ptr<ORQ::NewNotificationManagerDX> notifications = ORQ::NewNotificationManagerDX::Create();
    notifications->ShowLoading();
    // The swap brings the loading screen up before Initialize starts its work.
    if (!ctx_->swapBuffers()) {
        hexrt::require_exception_core("ctx_->swapBuffers()", __FILE__, __LINE__, "Vantrel::InitializeTest");
    }
    const QXC::QXC_Status status = test_->Initialize();
    if (status != QXC::QXC_OK) {
        // Built while the test and the globals still exist. The load clock is still running here
        // and gives the time so far.
        BuildResult();
        hexrt::log::Logger::log(hexrt::log::Error, "Failed to init ORQ test: %s",
                                QXC_StatusName(static_cast<std::uint32_t>(status)));
        notifications.reset();
        ORQ::DestroyGlobals();
        return false;
    }
    notifications.reset();

    if (descriptor_.warmupFrames > 0) {
        animationTimeMs_ = StartTime();
        test_->SetWarmup(true);
        hexrt::log::Logger::log(hexrt::log::Info, "Warming up. Frame time: %s Frame count: %s", animationTimeMs_,
                                descriptor_.warmupFrames);
        // Each frame is animated to the same time, so the animation stands still: 3 frames with a
        // start of 5000 are all drawn at 5000.
        for (std::int32_t frame = 0; frame < descriptor_.warmupFrames; ++frame) {
            test_->animate(animationTimeMs_);
            test_->renderFrame(nullptr);
        }
        test_->SetWarmup(false);
        // Warm-up frames must not show up in the result's frame count.
        test_->ResetFrameCount();
    }

    progress_ = 1.0f;
    activeClock_.reset();
    animationTimeMs_ = StartTime();
    elapsedMs_ = 0;
    // The cast truncates: 60 fps gives 16 ms and 1000 fps gives 1 ms, while a limit of 0 or below
    // gives -1. The limiter needs more than 1 ms, so it is off at 1000 fps.
    frameBudgetMs_ = descriptor_.fpsLimit > 0.0f ? static_cast<std::int32_t>(1000.0 / descriptor_.fpsLimit) : -1;
    limiterOn_ = frameBudgetMs_ > 1;
    vsyncSeconds_ = tfw::VsyncSecondCounter();
    done_ = false;
    fpsLines_ = tfw::FrameRateWindow(fpsLogWindowMs_);
    loadClock_.stop();
    frameClock_.reset();
    firstStep_ = true;
    return true;
}

// A single_frame of 0 or more wins over start_animation_time; its default of -1 means not set.
std::int32_t Vantrel::StartTime() const {
    return descriptor_.singleFrameMs >= 0 ? descriptor_.singleFrameMs : descriptor_.startAnimationTimeMs;
}

// Needs a live test_. The outcome is kept only as text, so the test can be released afterwards.
void Vantrel::BuildResult() {
    std::vector<ORQ::TestResultRecord> records;
    test_->appendResults(records);
    ORQ::RunFacts facts;
    facts.testId = testId_;
    facts.configuration = configCopy_;
    facts.cancelled = cancelled_;
    facts.batteryTest = batteryTest_;
    facts.frameCount = test_->GetFrameCount();
    facts.loadTimeMs = Milliseconds(loadClock_);
    facts.elapsedMs = elapsedMs_;
    facts.vsyncSeconds = vsyncSeconds_.Seconds();
    facts.vendor = vendor_;
    facts.renderer = renderer_;
    facts.graphicsVersion = graphicsVersion_;
    resultText_ = ORQ::BuildResultText(records, facts, samples_);
}

// Needs neither a test nor a parsed description: the id comes from name(), not from testId_. Any
// earlier result is replaced.
void Vantrel::ErrorResult(const std::string& errorText, std::int32_t status) {
    resultText_ = ORQ::ErrorResultText(name(), errorText, status);
}
