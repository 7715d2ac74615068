/*
 * Gathers a run's options in public fields that are filled through chained setters and read
 * through a few getters or directly. Setters store what they are given, except that the two int
 * switches collapse to bool and a negative warm-up count becomes 0; nothing checks one setting
 * against another. Many numeric fields start at -1 and others at 0, so a reader must know which
 * default belongs to its field. Two getters interpret instead of returning a field as it is: the
 * time step test and the texture type.
 */
#pragma once
// The settings of one test run. The adapter fills it from the test description and the host
// environment; every test reads it through its descriptor pointer. A plain value: copyable,
// owning nothing outside itself, not synchronised.

#include <cstdint>
#include <string>
#include <vector>

namespace ORQ {

// Because the fields are public, code can bypass the setters and with them their conversions.
// Copies are independent, so a result record that holds a descriptor keeps the settings as they
// were when it was assigned.
class TestDescriptor {
public:
    // Screen modes.
    static constexpr std::int32_t kOnScreen = 0;
    // Frames go into the thumbnail mosaic, which is presented when its 100 tiles are full or when
    // the caller says a present is due.
    static constexpr std::int32_t kOffScreen = 1;
    // Tiles are drawn as in off-screen mode, but the frame just rendered is also shown, fitted
    // into the window, once presentIntervalMs has passed since the last present. That interval has
    // no setter and is assigned directly.
    static constexpr std::int32_t kHybrid = 2;

    // Each setter returns the descriptor so that calls chain.
    TestDescriptor& SetTestName(const std::string& value) { testName = value; return *this; }
    TestDescriptor& SetEngine(const std::string& value) { engine = value; return *this; }
    TestDescriptor& SetSceneFile(const std::string& value) { sceneFile = value; return *this; }
    TestDescriptor& SetEndless(bool value) { endless = value; return *this; }
    // Any non-zero value is true.
    TestDescriptor& SetFullscreen(int value) { fullscreen = value != 0; return *this; }
    TestDescriptor& SetDebugBattery(bool value) { debugBattery = value; return *this; }
    TestDescriptor& SetForceHighp(bool value) { forceHighp = value; return *this; }
    TestDescriptor& SetTessellationEnabled(bool value) { tessellationEnabled = value; return *this; }
    // Leaving width and height at -1 makes OffscreenManager::Init fall back to the size given to
    // Create.
    TestDescriptor& SetWindowWidth(std::int32_t value) { windowWidth = value; return *this; }
    TestDescriptor& SetWindowHeight(std::int32_t value) { windowHeight = value; return *this; }
    TestDescriptor& SetTestWidth(std::int32_t value) { testWidth = value; return *this; }
    TestDescriptor& SetTestHeight(std::int32_t value) { testHeight = value; return *this; }
    // Any non-zero value is true.
    TestDescriptor& SetVirtualResolution(int value) { virtualResolution = value != 0; return *this; }
    TestDescriptor& SetLoopCount(std::int32_t value) { loopCount = value; return *this; }
    TestDescriptor& SetBatteryChargeDrop(std::int32_t value) { batteryChargeDrop = value; return *this; }
    TestDescriptor& SetMinRamRequired(std::int32_t value) { minRamRequired = value; return *this; }
    TestDescriptor& SetColorBpp(std::int32_t value) { colorBpp = value; return *this; }
    TestDescriptor& SetDepthBpp(std::int32_t value) { depthBpp = value; return *this; }
    // For the off-screen manager 0 means one sample and 4 means four.
    TestDescriptor& SetFsaa(std::int32_t value) { fsaa = value; return *this; }
    // A positive step switches the run to fixed time steps; 0 or a negative value leaves it off,
    // see IsFixedTimeStep.
    TestDescriptor& SetFrameStepTime(std::int32_t ms) { frameStepTimeMs = ms; return *this; }
    TestDescriptor& SetPlayTime(std::int32_t ms) { playTimeMs = ms; return *this; }
    TestDescriptor& SetBrightness(float value) { brightness = value; return *this; }
    TestDescriptor& SetFpsLimit(float value) { fpsLimit = value; return *this; }
    TestDescriptor& SetStencilBpp(std::int32_t value) { stencilBpp = value; return *this; }
    // Time 0 is a valid choice and turns the single-frame run on; only a negative value turns it
    // off.
    TestDescriptor& SetSingleFrame(std::int32_t ms) { singleFrameMs = ms; return *this; }
    TestDescriptor& SetMaxRenderedFrames(std::int32_t value) { maxRenderedFrames = value; return *this; }
    TestDescriptor& SetStartAnimationTime(std::int32_t ms) { startAnimationTimeMs = ms; return *this; }
    TestDescriptor& SetZPrepass(bool value) { zPrepass = value; return *this; }
    TestDescriptor& SetDisabledRenderBits(std::int32_t value) { disabledRenderBits = value; return *this; }
    // Any text is accepted here, so IsTextureTypeSupported has to be asked separately.
    TestDescriptor& SetTextureType(const std::string& value) { textureType = value; return *this; }
    // A negative count is stored as 0.
    TestDescriptor& SetWarmupFrames(std::int32_t value) { warmupFrames = value < 0 ? 0 : value; return *this; }
    TestDescriptor& SetAdaptationMode(std::int32_t value) { adaptationMode = value; return *this; }
    TestDescriptor& SetNeverCancel(bool value) { neverCancel = value; return *this; }
    TestDescriptor& SetQmSaveImage(bool value) { qmSaveImage = value; return *this; }
    TestDescriptor& SetQmCompareFrame(std::int32_t value) { qmCompareFrame = value; return *this; }
    TestDescriptor& SetQmReferenceFilename(const std::string& value) { qmReferenceFilename = value; return *this; }
    TestDescriptor& SetQmMetric(const std::string& value) { qmMetric = value; return *this; }
    TestDescriptor& SetWgSizes(const std::string& value) { wgSizes = value; return *this; }
    TestDescriptor& SetReportInterval(std::int32_t ms) { reportIntervalMs = ms; return *this; }
    TestDescriptor& SetReportFile(const std::string& value) { reportFile = value; return *this; }
    // The value is not checked against the three constants above.
    TestDescriptor& SetScreenMode(std::int32_t value) { screenMode = value; return *this; }

    // Frame lists such as "1-3,7", read by tfw::ParseFrameList. The screenshot parser also keeps
    // the text.
    TestDescriptor& ParseScreenshotFrames(const std::string& text);
    // Unlike the screenshot parser this one leaves no copy of the text, so only the parsed list
    // can be read later.
    TestDescriptor& ParseParticleSaveFrames(const std::string& text);

    std::int32_t GetScreenMode() const { return screenMode; }
    std::int32_t GetTestWidth() const { return testWidth; }
    std::int32_t GetTestHeight() const { return testHeight; }
    // Both the default of -1 and a step of 0 count as a variable step; a step of 16 gives true.
    bool IsFixedTimeStep() const { return frameStepTimeMs > 0; }
    // "DXT1" for "Auto", otherwise the texture type as set.
    std::string GetTextureType() const;
    // Exactly one of "Auto", "DXT1", "888", "ETC1to888" (case-sensitive).
    bool IsTextureTypeSupported() const;

    std::string testName;
    std::string engine;
    std::string sceneFile;
    // Kept beside screenshotFrames by the parser; changing that list directly leaves this text out
    // of step with it.
    std::string screenshotFramesText;
    bool endless = false;
    bool fullscreen = false;
    bool debugBattery = false;
    bool forceHighp = false;
    // The only switch that starts on, so a run without tessellation has to turn it off explicitly.
    bool tessellationEnabled = true;
    // Host window size; Initialize may replace it with the test size.
    std::int32_t windowWidth = -1;
    std::int32_t windowHeight = -1;
    std::int32_t testWidth = -1;
    std::int32_t testHeight = -1;
    bool virtualResolution = false;
    std::int32_t loopCount = 0;
    std::int32_t batteryChargeDrop = 0;
    std::int32_t minRamRequired = -1;
    std::int32_t colorBpp = -1;
    std::int32_t depthBpp = -1;
    std::int32_t fsaa = 0;
    std::int32_t frameStepTimeMs = -1;
    std::int32_t playTimeMs = -1;
    float brightness = -1.0f;
    float fpsLimit = -1.0f;
    std::int32_t stencilBpp = -1;
    // Animation time of a single-frame run; negative when off.
    std::int32_t singleFrameMs = -1;
    std::int32_t maxRenderedFrames = -1;
    std::int32_t startAnimationTimeMs = 0;
    // Interval between presents of a hybrid run.
    std::int32_t presentIntervalMs = 40;
    bool zPrepass = false;
    std::vector<std::int32_t> screenshotFrames;
    std::vector<std::int32_t> particleSaveFrames;
    std::int32_t disabledRenderBits = 0;
    // Holds the raw setting, which may be "Auto"; code that needs the actual format should call
    // GetTextureType, which turns that into "DXT1".
    std::string textureType;
    // The setter keeps this at 0 or above; a direct assignment does not.
    std::int32_t warmupFrames = 0;
    std::int32_t adaptationMode = 0;
    bool neverCancel = false;
    bool qmSaveImage = false;
    std::int32_t qmCompareFrame = -1;
    std::string qmReferenceFilename;
    std::string qmMetric;
    std::string wgSizes;
    std::int32_t reportIntervalMs = -1;
    std::string reportFile;
    // A descriptor left untouched describes an on-screen run.
    std::int32_t screenMode = kOnScreen;
};

} // namespace ORQ
