/*
 * Creates the scene that the engine name selects, loads it, and passes the test base's per-frame
 * calls on to it. After a successful init, animate turns the run's time into animation time
 * through HandleControls, stores it in the scene and animates it; render then draws that state.
 * The clock is static and outlives an engine, which is why init resets it. Apart from init, the
 * calls that use the scene do not check for null, so they must not come after freeResources.
 */
#include "dx11tests/engine2.h"

#include <new>

#include <qxc/io_exception.h>
#include <qxc/os.h>

#include "dx11tests/fbo.h"
#include "dx11tests/scene_versions.h"
#include "dx11tests/uvq_scene_27.h"
#include "dx11tests/uvq_scene_30.h"

namespace {

// The engine name of the forward 2.7 frame; every other name gets the 3.0 scene.
const char* const kForwardEngine = "Engine2";
// Device capability handed to the scene loader: high enough for the full joint limit.
constexpr std::uint32_t kLoaderCapability = 1024;
// Colour targets of 16 and of 32 bits, depth of 16 and of 24 bits.
constexpr auto kColor16 = static_cast<ORQ::FBO_COLORMODE>(6);
constexpr auto kColor32 = static_cast<ORQ::FBO_COLORMODE>(5);
constexpr auto kDepth16 = static_cast<ORQ::FBO_DEPTHMODE>(1);
constexpr auto kDepth24 = static_cast<ORQ::FBO_DEPTHMODE>(2);

constexpr float kMaxTessellationFactor = 64.0f;

// With nothrow a failed allocation gives null here, which init can report as a status; a
// constructor could only throw.
std::unique_ptr<UVQ_Scene> NewScene(const ORQ::GlobalsSetup& setup) {
    if (setup.IsEngineName(kForwardEngine)) return std::unique_ptr<UVQ_Scene>(new (std::nothrow) UVQ_Scene_27);
    return std::unique_ptr<UVQ_Scene>(new (std::nothrow) UVQ_Scene_30);
}

// Returns the status it was given, so a handler can log and answer in one expression. Without an
// os object the message is dropped.
QXC::QXC_Status Logged(const std::exception& error, QXC::QXC_Status status) {
    if (QXC::g_os != nullptr) QXC::g_os->Log("%s", error.what());
    return status;
}

} // namespace

Engine2::TimeControl Engine2::timeControl_;

// The setup is dereferenced at once to choose the scene, so it must not be null, and a later
// change of the engine name has no effect.
Engine2::Engine2(ORQ::GlobalsSetup* setup) : Engine2(setup, NewScene(*setup)) {}

Engine2::Engine2(ORQ::GlobalsSetup* setup, std::unique_ptr<UVQ_Scene> scene)
    : ORQ::TestBase(setup), scene_(std::move(scene)) {}

Engine2::~Engine2() = default;

const Engine2::TimeControl& Engine2::GetTimeControl() { return timeControl_; }

QXC::QXC_Status Engine2::init() {
    // Comes before the early returns, so a failed init also leaves a fresh clock.
    timeControl_ = TimeControl{};
    if (!scene_) return QXC::QXC_OUT_OF_MEMORY;
    UVQ_Scene& scene = *scene_;
    scene.progressSink = progress_;
    scene.SetTextureType(descriptor_->GetTextureType());
    scene.zPrepass = descriptor_->zPrepass;
    if (!descriptor_->IsTextureTypeSupported()) return QXC::QXC_UNSUPPORTED_TC_TYPE;

    try {
        scene.resize(descriptor_->windowWidth, descriptor_->windowHeight);
        scene.tessellation = descriptor_->tessellationEnabled;
        // An unknown name leaves the version unset, which the loader refuses.
        QXC::Process_Load(scene, descriptor_->sceneFile);
        scene.CreateMaterialFactory();
        if (const QXC::QXC_Status status = scene.Process(kLoaderCapability, descriptor_->sceneFile);
            status != QXC::QXC_OK) {
            return status;
        }
        // Colour below 24 bits gets the 16-bit target, and depth of 24 bits or more gets the
        // 24-bit one: a request of 16 and 32 gives kColor16 with kDepth24.
        return scene.Process_GL(descriptor_->colorBpp < 24 ? kColor16 : kColor32,
                                descriptor_->depthBpp >= 24 ? kDepth24 : kDepth16, descriptor_->fsaa);
    } catch (const QXC::IOException& error) {
        return Logged(error, QXC::QXC_FILE_NOT_FOUND);
    } catch (const std::bad_alloc& error) {
        // Has to stand before std::exception, its base class, or memory exhaustion would be
        // reported as an unknown error.
        return Logged(error, QXC::QXC_OUT_OF_MEMORY);
    } catch (const std::exception& error) {
        // Failed Direct3D calls of the scene end here too.
        return Logged(error, QXC::QXC_UNKNOWNERROR);
    }
}

bool Engine2::animate(int timeMs) {
    const int animationTimeMs = HandleControls(timeMs);
    currentTimeMs_ = animationTimeMs;
    // HandleControls holds the clock at 0 or above, so the conversion to unsigned keeps the value.
    scene_->animationTimeMs = static_cast<std::uint32_t>(animationTimeMs);
    scene_->Animate();
    // Only a negative play time falls back to the scene's; 0 is a real limit and ends the run at
    // its first frame.
    const int limitMs = descriptor_->playTimeMs >= 0 ? descriptor_->playTimeMs : scene_->playTime;
    // Stored after HandleControls has taken its difference from it, and as run time, so pauses and
    // speed changes do not distort the next difference.
    timeControl_.previousTimeMs = timeMs;
    return animationTimeMs < limitMs;
}

void Engine2::render() { scene_->RenderFrame(); }

bool Engine2::resize(int width, int height) {
    windowWidth_ = width;
    windowHeight_ = height;
    // In other modes only the base's window size changes.
    if (descriptor_->GetScreenMode() == ORQ::TestDescriptor::kOnScreen) {
        descriptor_->SetWindowWidth(width).SetWindowHeight(height);
        scene_->resize(width, height);
    }
    return true;
}

void Engine2::setFeature(int feature, bool on) {
    if (feature == 0) {
        scene_->SetRenderBits(on);
    } else if (feature == 1) {
        scene_->tessellation = on;
    }
}

void Engine2::setDisplacementScale(int kind, float factor) {
    // A factor of 0.25 asks for 16. The true below sets the value outright, whereas the debug keys
    // pass false to add to it.
    const float value = kMaxTessellationFactor * factor;
    if (kind == 0) {
        scene_->AdjustTessellationFactor(kCarMaterials, value, true);
    } else if (kind == 1) {
        for (const char* pattern : kCliffMaterials) scene_->AdjustTessellationFactor(pattern, value, true);
    }
}

float Engine2::getScore() {
    return descriptor_->frameStepTimeMs >= 0 ? static_cast<float>(elapsedTimeMs_) : static_cast<float>(frameCount_);
}

const char* Engine2::getUnit() { return descriptor_->frameStepTimeMs >= 0 ? "msec" : "frames"; }

void Engine2::freeResources() { scene_.reset(); }

unsigned Engine2::getVertexCount() { return static_cast<unsigned>(scene_->indexCount); }
unsigned Engine2::getPrimitiveCount() { return static_cast<unsigned>(scene_->triangleCount); }
unsigned Engine2::getDrawCalls() { return static_cast<unsigned>(scene_->drawCalls); }
int Engine2::getTextureCount() { return scene_->textureCount; }
int Engine2::getSamplesPassed() { return scene_->samplesPassed; }
int Engine2::getInstructionCount() { return scene_->instructionCount; }

float Engine2::getPixelCoverage() {
    // Also keeps a frame with no pixels counted from dividing zero by zero.
    if (scene_->coveredPixels == 0) return 0.0f;
    return static_cast<float>(scene_->coveredPixels) / static_cast<float>(scene_->totalPixels);
}
