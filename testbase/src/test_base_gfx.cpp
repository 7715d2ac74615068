/*
 * Runs a graphics test from its configuration to its result. init parses the descriptor, installs
 * the platform object, creates the graphics context and then the components, loads the scene and
 * warms up. run repeats a fixed frame sequence in which the component hooks surround updating,
 * rendering and presenting, until the run is marked finished. components_ owns the components, and
 * the separate pointers to some of them are only shortcuts. ReleaseAll takes everything down again
 * for both terminate and the destructor.
 */
#include "testbase/test_base_gfx.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "hexrt/log.h"
#include "hexrt/require.h"
#include "hexrt/timer.h"
#include "ngl/ngl_table.h"
#include "testbase/charts_component.h"
#include "testbase/input_component.h"
#include "testbase/screen_manager.h"
#include "testbase/screenshot_component.h"
#include "testbase/screenshot_file.h"
#include "testbase/time_component.h"
#include "testbase/vsync_component.h"
#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/image_files.h"
#include "qxc/math_utils.h"
#include "qxc/os_impl.h"
#include "testfw/GraphicsContext.h"
#include "ngl/context_descriptor/ContextDescriptor.h"
#include "testfw/descriptor.h"
#include "ngl/transitions/transitions.h"

// The requirement exception names the operation as "ORQ::TestBaseGFX::<function>".
#define ORQ_REQUIRE(expr, function)                                                                \
    ((expr) ? static_cast<void>(0)                                                                  \
            : ::hexrt::require_exception_core(#expr, __FILE__, __LINE__, "ORQ::TestBaseGFX::" function))

namespace ORQ {

namespace {

constexpr const char* kArchitecture = "linux-x86_64-gcc12";

// Plain text goes through "%s", so a percent sign in it is printed and not read as a format.
void PlatformLog(const char* text) {
    if (QXC::g_os) {
        QXC::g_os->Log("%s", text);
    }
}

template <typename... Args>
void PlatformLog(const char* format, Args... args) {
    if (QXC::g_os) {
        QXC::g_os->Log(format, args...);
    }
}

bool SaveTgaFile(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                 bool flip) {
    QXC::Image image(width, height, QXC::FORMAT_RGB888);
    // An image buffer too small for the pixels is reported as a failed save, since the copy would
    // run past its end.
    if (image.dataSize < rgb.size()) {
        return false;
    }
    std::memcpy(image.data.get(), rgb.data(), rgb.size());
    return QXC::SaveTGA(path, image.width, image.height, image.data.get(), image.format, flip);
}

// A texture the tracker never saw reads as state 0, as untracked textures start.
int32_t TrackedState(uint32_t texture) {
    try {
        return VTRL::Transitions::Get().GetTextureState(texture);
    } catch (const std::out_of_range&) {
        return 0;
    }
}

} // namespace

// Only the factory is stored here. The platform object itself is created in init, once the
// configuration has been read.
TestBaseGFX::TestBaseGFX() : createPlatform_([] { return static_cast<QXC::OS*>(QXC::OSImpl::Create("")); }) {}

TestBaseGFX::~TestBaseGFX() { ReleaseAll(false); }

bool TestBaseGFX::init() {
    hexrt::cpu_timer timer;

    tfw::Descriptor descriptor;
    std::string parseError;
    if (!descriptor.fromJSONString(config_, &parseError)) {
        hexrt::log::Logger::log(hexrt::log::Error, "Failed to parse config: %s", parseError);
        return FailInit(QXC::QXC_UNKNOWNERROR);
    }
    if (!ApplyDescriptor(descriptor)) {
        return FailInit(QXC::QXC_UNKNOWNERROR);
    }

    platform_ = createPlatform_();
    // Has to be set before the first PlatformLog, which drops its text without a platform object,
    // and before the components look for their sensors.
    QXC::g_os = platform_;
    QXC::File::ClearDataPaths();
    QXC::File::SetWorkingDirectory(readPath_);
    QXC::File::SetWritePath(writePath_);
    PlatformLog("Architecture: %s", kArchitecture);

    // Remembered so that ReleaseAll destroys the graphics context only when one was created.
    nglReady_ = InitRenderAPI();
    if (!nglReady_) {
        PlatformLog("Can not initialize NGL!");
        return FailInit(QXC::QXC_GPU_CONTEXT_FAILED);
    }
    const char* colorName = GetString(NGL_SYSTEM_COLOR_FORMAT);
    const char* depthName = GetString(NGL_SYSTEM_DEPTH_FORMAT);
    PlatformLog("System render target format: color %d (%s) - depth %d (%s)", GetInteger(NGL_SYSTEM_COLOR_FORMAT),
                colorName ? colorName : "", GetInteger(NGL_SYSTEM_DEPTH_FORMAT), depthName ? depthName : "");

    QXC::SetZeroToOneDepth(GetInteger(NGL_DEPTH_RANGE) == NGL_ZERO_TO_ONE);
    // Starts with an empty texture tracker, before the screen manager registers its textures.
    VTRL::Transitions::Release();

    // The order in components_ is the order of every hook. The TimeComponent is first, so in
    // AfterFrame the vsync and chart components already read the time of the frame that just
    // ended.
    auto time = std::make_unique<TimeComponent>(this);
    auto vsync = std::make_unique<VSyncComponent>(this);
    auto charts = std::make_unique<ChartsComponent>(this);
    auto input = std::make_unique<InputComponent>(this);
    input->SetSource(inputSource_);
    // The pointers are taken before the moves below, which leave the local variables empty.
    time_ = time.get();
    vsync_ = vsync.get();
    charts_ = charts.get();
    input_ = input.get();
    components_.push_back(std::move(time));
    components_.push_back(std::move(vsync));
    components_.push_back(std::move(charts));
    components_.push_back(std::move(input));
    components_.push_back(std::make_unique<ScreenshotComponent>(this));
    // Created only now because the choice of manager asks the graphics context for its origin.
    std::unique_ptr<ScreenManagerComponent> manager = CreateScreenManager(*this, settings_, envWidth_, envHeight_);
    if (!manager) {
        hexrt::log::Logger::log(hexrt::log::Error, "Can not initialize %s", ScreenManagerComponent::kName);
        return FailInit(QXC::QXC_UNKNOWNERROR);
    }
    screenManager_ = manager.get();
    components_.push_back(std::move(manager));
    screenManager_->GetSize(surfaceWidth_, surfaceHeight_);

    // All components are in the list before the first Init runs, so each can look up the others
    // there regardless of order.
    for (const auto& component : components_) {
        if (!component->Init()) {
            hexrt::log::Logger::log(hexrt::log::Error, "Can not initialize %s", component->GetName());
            return FailInit(QXC::QXC_UNKNOWNERROR);
        }
    }

    PlatformLog("Init test: %s", testId_.c_str());
    setName(testId_.c_str());

    // The first call also settles how many command buffers the scene uses, so it comes before
    // InitScene.
    if (const QXC::QXC_Status status = UpdateCommandBuffers(); status != QXC::QXC_OK) {
        return FailInit(status);
    }
    if (const QXC::QXC_Status status = InitScene(); status != QXC::QXC_OK) {
        return FailInit(status);
    }

    // The same timer keeps running through the warm-up, whose time is later found by subtracting
    // this value. The log shows whole seconds: 2900 ms prints as 2.
    loadTimeMs_ = static_cast<int32_t>(timer.elapsed().wall * 1000.0);
    PlatformLog("Test loaded in %d second(s)", loadTimeMs_ / 1000);

    // Loading and warming up take seconds on a software renderer: a stop asked for meanwhile ends
    // the load at the next step instead of after the whole warm-up.
    if (isCancelled()) {
        return FailInit(QXC::QXC_OK);
    }
    screenManager_->WarmUp();
    if (isCancelled()) {
        return FailInit(QXC::QXC_OK);
    }
    WarmUp();
    if (isCancelled()) {
        return FailInit(QXC::QXC_OK);
    }
    screenManager_->CreateClearJob();
    Finish();
    // Blit shaders are compiled in a callback while jobs are drawn, so a failure shows up only
    // here, after the warm-up has used them.
    if (screenManager_->GetError() != QXC::QXC_OK) {
        return FailInit(screenManager_->GetError());
    }
    PlatformLog("Warm up ready");
    CustomAction(0, NGL_ACTION_END_FRAME);
    ORQ_REQUIRE(ctx_->swapBuffers(), "init");

    warmUpTimeMs_ = static_cast<int32_t>(timer.elapsed().wall * 1000.0) - loadTimeMs_;
    PlatformLog("Warm up executed in %d second(s)", warmUpTimeMs_ / 1000);
    return true;
}

// A failed init builds no result: the host reports a load that did not end ready (cancelled, or
// failed as INIT_FAILED), unless the derived test built its own result.
bool TestBaseGFX::FailInit(QXC::QXC_Status code) {
    errorCode_ = code;
    return false;
}

bool TestBaseGFX::ApplyDescriptor(const tfw::Descriptor& descriptor) {
    testId_ = descriptor.test_id;
    deviceId_ = descriptor.env.graphics.deviceid;
    deviceIndex_ = descriptor.env.graphics.device_index;
    readPath_ = descriptor.env.read_path;
    writePath_ = descriptor.env.write_path;
    envWidth_ = descriptor.env.width;
    envHeight_ = descriptor.env.height;
    settings_.fullscreen = descriptor.env.graphics.fullscreen;
    return ReadTestSettings(settings_, descriptor);
}

bool TestBaseGFX::InitRenderAPI() {
    // The host's context has to be current on this thread before the graphics layer is created on
    // it.
    ORQ_REQUIRE(ctx_->makeCurrent(), "InitRenderAPI");

    testfw::host::ContextSettings context;
    context.device_selection = deviceId_;
    context.validation_layer = settings_.validation_layer;
    context.screenmode = settings_.screenmode;
    context.screenshot_frames = settings_.screenshot_frame_list;
    context.framebuffer_width = envWidth_;
    context.framebuffer_height = envHeight_;
    context.log_function = &TestBaseGFX::GraphicsLogCallback;
    NGL_context_descriptor descriptor;
    // CreateContext is reached only with a completely filled descriptor.
    return testfw::host::FillContextDescriptor(*ctx_, context, descriptor) && CreateContext(descriptor);
}

// Gives each frame its own set of buffer ids, taken in rotation. With 2 buffers per frame and 3
// frames, the sets are 0 1, then 2 3, then 4 5, then 0 1 again. The first call, from init, makes
// the first set and later calls advance it.
QXC::QXC_Status TestBaseGFX::UpdateCommandBuffers() {
    if (commandBuffers_.empty()) {
        CreateScene(buffersPerFrame_, framesInRotation_);
        // CreateScene fills in both numbers. A zero would leave a frame without buffers or make
        // the rotation divide by zero.
        if (buffersPerFrame_ == 0 || framesInRotation_ == 0) {
            PlatformLog("Illegal command buffer configuration: %d x %d", buffersPerFrame_, framesInRotation_);
            return QXC::QXC_UNKNOWNERROR;
        }
        for (uint32_t id = 0; id < buffersPerFrame_; ++id) {
            commandBuffers_.push_back(id);
        }
    } else {
        const uint32_t total = buffersPerFrame_ * framesInRotation_;
        for (uint32_t& id : commandBuffers_) {
            id = (id + buffersPerFrame_) % total;
        }
    }
    SetCommandBuffers(commandBuffers_);
    return QXC::QXC_OK;
}

void TestBaseGFX::run() {
    ORQ_REQUIRE(ctx_->makeCurrent(), "run");

    // Takes in the events that piled up during loading. The first frame then copies them to the
    // previous state, so they do not read as new presses.
    input_->BeginFrame();
    for (const auto& component : components_) {
        component->BeginRun();
    }
    while (!finished_) {
        for (const auto& component : components_) {
            component->BeginFrame();
        }
        UpdateCommandBuffers();
        Update();
        Render();
        // Present records into the frame's last buffer. The scene has to leave that buffer begun,
        // because it is ended and submitted here.
        const uint32_t id = GetLastCommandBuffer();
        screenManager_->SetCommandBuffer(id);
        screenManager_->Present();
        EndCommandBuffer(id);
        SubmitCommandBuffer(id);
        // Runs after the submit and before the swap, so a screenshot reads the frame that was just
        // rendered.
        for (const auto& component : components_) {
            component->EndFrame();
        }
        // The off-screen manager asks for a swap only in frames that show its mosaic.
        if (screenManager_->NeedsSwap()) {
            CustomAction(0, NGL_ACTION_END_FRAME);
            ORQ_REQUIRE(ctx_->swapBuffers(), "run");
        }
        // Raised between the two hooks: EndFrame still sees this frame's number counted from
        // before it, while AfterFrame sees the frame as completed when it checks the frame limit.
        ++frameCount_;
        for (const auto& component : components_) {
            component->AfterFrame();
        }
    }

    // Takes a fresh set of buffers, since those of the last frame have already been submitted.
    UpdateCommandBuffers();
    screenManager_->SetCommandBuffer(GetLastCommandBuffer());
    screenManager_->FinishFrames();
    if (screenManager_->NeedsSwap()) {
        CustomAction(0, NGL_ACTION_END_FRAME);
        ORQ_REQUIRE(ctx_->swapBuffers(), "run");
    }
    const int type = ctx_->type();
    // GL contexts are told apart because the off-screen manager finishes them with an extra draw.
    screenManager_->Finish(type == GraphicsContext::CONTEXT_GL || type == GraphicsContext::CONTEXT_GLES);
    // The clock stops after Finish, so the run's duration includes the outstanding graphics work,
    // and before BuildResult, which reads that duration.
    time_->Stop();
    BuildResult();
    ctx_->doneCurrent();
}

bool TestBaseGFX::terminate() {
    // The components' and the graphics layer's objects go with the host context current (run
    // leaves it released); it is released again afterwards, as the host expects. The destructor
    // does not touch the host, which may be gone by then.
    ReleaseAll(true);
    return true;
}

void TestBaseGFX::ReleaseAll(bool withContext) {
    // Made current only if the caller allows it and there is a graphics context to release. The
    // result is kept so that the host's context is released below only if it was taken here.
    const bool madeCurrent = withContext && nglReady_ && ctx_ && ctx_->makeCurrent();
    // The components go before the graphics context, while the objects they created in it still
    // exist. The shortcut pointers would dangle afterwards and are cleared too.
    for (auto& component : components_) {
        component.reset();
    }
    components_.clear();
    time_ = nullptr;
    vsync_ = nullptr;
    charts_ = nullptr;
    input_ = nullptr;
    screenManager_ = nullptr;
    if (nglReady_) {
        DestroyContext();
        nglReady_ = false;
    }
    if (madeCurrent) {
        ctx_->doneCurrent();
    }
    // Only the platform object this test installed is ours to release.
    if (platform_) {
        // Another platform object may have been installed since, and that one has to stay in
        // place.
        if (QXC::g_os == platform_) {
            QXC::g_os = nullptr;
        }
        QXC::OS::Release(&platform_);
    }
    QXC::File::ClearDataPaths();
    VTRL::Transitions::Release();
}

void TestBaseGFX::setInputSource(tfw::InputSource* source) {
    tfw::TestBase::setInputSource(source);
    // Before init there is no InputComponent yet. The base class has the source by then, and init
    // passes it on when it creates the component.
    if (auto* input = dynamic_cast<InputComponent*>(GetComponent(InputComponent::kName))) {
        input->SetSource(source);
    }
}

TestComponent* TestBaseGFX::GetComponent(const char* name) {
    for (const auto& component : components_) {
        if (component->GetName() == name) {
            return component.get();
        }
    }
    return nullptr;
}

// The :: reaches the graphics layer's function. Without it the method would call itself.
void TestBaseGFX::CustomAction(uint32_t id, int32_t action) { ::CustomAction(id, action); }

void TestBaseGFX::SaveScreenshot(const char* name) {
    FramePixels pixels;
    bool captured = false;
    if (screenManager_) {
        const std::vector<uint32_t>& targets = screenManager_->GetRenderTargets();
        const uint32_t index = screenManager_->GetRenderTarget();
        // An index without a texture leaves captured false, and SaveScreenshotFile then logs the
        // failure and writes nothing.
        if (index < targets.size()) {
            const uint32_t texture = targets[index];
            // The read-back is told the state the tracker last recorded for the texture.
            const auto state = static_cast<NGL_resource_state>(TrackedState(texture));
            captured = GetTextureContent(texture, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, state, &pixels.width, &pixels.height,
                                         &pixels.rgba);
            pixels.topRowFirst = ReadBackTopRowFirst(GetInteger(NGL_ORIGIN));
        }
    }
    SaveScreenshotFile(name, captured, pixels, &SaveTgaFile);
}

// Formats in two passes: the first only measures the length, the second writes the text. An empty
// message or a formatting error leaves the text empty.
void TestBaseGFX::GraphicsLogCallback(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list sizing;
    // The measuring pass uses up its argument list, so it works on a copy and the original stays
    // fresh for the second pass.
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string text;
    if (length > 0) {
        // vsnprintf also writes a terminating zero: a text of 5 characters needs room for 6, and
        // is cut back to 5 afterwards.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    // One line break at the end is removed before the text goes to the log as a line.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    PlatformLog(text.c_str());
}

} // namespace ORQ
