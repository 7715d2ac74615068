// The screen managers on real drivers: llvmpipe through the OpenGL back end and lavapipe through
// the Vulkan back end (validation layer on). A frame of the "scene" is a cleared test texture drawn
// into the manager's render target; the manager's present draws it to the window (virtual
// resolution) or into its mosaic tile and the mosaic to the window (off-screen), and the window's
// back buffer is read back before it is shown. Needs an X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/driver_context.h"
#include "testbase/input_component.h"
#include "testbase/offscreen_manager.h"
#include "testbase/screenshot_file.h"
#include "testbase/time_component.h"
#include "testbase/virtual_resolution_manager.h"
#include "testbase/testing/fake_owner.h"
#include "testbase/testing/test_platform.h"
#include "testfw/GraphicsContext.h"
#include "ngl/transitions/transitions.h"

#if defined(__SANITIZE_ADDRESS__)
// The leak check's tracer crashed now and then on this program, inside its scan of the threads'
// dynamic thread-local blocks, which the drivers' threads hold; its leaks are found without that
// scan (scripts/lsan.supp names what only thread-local storage keeps).
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
#endif


namespace {

using ngl::testing::Driver;
using ngl::testing::DriverContext;
using orq_testing::FakeOwner;
using orq_testing::RequiredOnlySettings;
using Rgba = std::array<int, 4>;
using Rgb = std::array<int, 3>;

constexpr Rgba kTeal{0, 128, 128, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr float kTealClear[4] = {0.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
constexpr uint32_t kCommandBuffer = 0;

class ScreenManagerOnDriver : public ::testing::TestWithParam<Driver> {
protected:
    void SetUp() override {
        VTRL::Transitions::Release();
    }

    void TearDown() override {
        manager.reset();
        VTRL::Transitions::Release();
        context.reset();
        if (!HasFatalFailure()) {
            EXPECT_EQ(DriverContext::Complaints(), std::vector<std::string>{});
        }
    }

    // The graphics layer on the driver for a window of the size, and the scene's test texture:
    // the scene's size, cleared to teal once and then sampled.
    void Open(int32_t width, int32_t height, int32_t sceneWidth, int32_t sceneHeight) {
        windowWidth = width;
        windowHeight = height;
        read[2] = width;
        read[3] = height;
        context = std::make_unique<DriverContext>(GetParam(), width, height);
        ASSERT_TRUE(context->Created()) << "run under xvfb-run\n" << DriverContext::MessagesText();

        NGL_texture_descriptor texture;
        texture.m_name = "test texture";
        texture.m_format = NGL_R8_G8_B8_A8_UNORM;
        texture.m_wrap_mode = 1;
        texture.m_width = static_cast<uint32_t>(sceneWidth);
        texture.m_height = static_cast<uint32_t>(sceneHeight);
        texture.m_is_renderable = true;
        std::copy(std::begin(kTealClear), std::end(kTealClear), texture.m_clear_value);
        ASSERT_TRUE(::GenTexture(testTexture, texture, nullptr));
        VTRL::Transitions::Get().RegisterTexture(testTexture, texture);
        const uint32_t clearJob = ::GenJob(SceneJob("test texture clear", testTexture, NGL_LOAD_CLEAR));
        ::BeginCommandBuffer(kCommandBuffer);
        VTRL::Transitions::Get().TransitionTexture(testTexture, NGL_COLOR_ATTACHMENT).Flush(kCommandBuffer);
        ::Begin(clearJob, kCommandBuffer);
        ::End(clearJob);
        VTRL::Transitions::Get().TransitionTexture(testTexture, NGL_SHADER_RESOURCE).Flush(kCommandBuffer);
        ::EndCommandBuffer(kCommandBuffer);
        ::SubmitCommandBuffer(kCommandBuffer);

        // The managers' own quad layout, for the scene's draw with the blit shader.
        NGL_vertex_descriptor layout;
        layout.m_attribs = {{"in_position", NGL_R32_G32_FLOAT, 0}, {"in_texcoord", NGL_R32_G32_FLOAT, 8}};
        layout.m_stride = 16;
        const float vertices[] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
        ASSERT_TRUE(::GenVertexBuffer(quad, layout, 4, vertices));
        // The scene's top half (clip y 0 to 1, up in the scene's projection) for the asymmetric frame.
        const float upper[] = {-1, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
        ASSERT_TRUE(::GenVertexBuffer(upperHalf, layout, 4, upper));
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(::GenIndexBuffer(quadIndices, NGL_R16_UINT, 6, indices));
    }

    static NGL_job_descriptor SceneJob(const char* name, uint32_t texture, NGL_load_action load) {
        NGL_job_descriptor job;
        NGL_attachment attachment;
        attachment.m_texture = static_cast<int32_t>(texture);
        attachment.m_load_action = load;
        attachment.m_store_action = NGL_STORE_KEEP;
        job.m_attachments = {attachment};
        job.m_subpasses = {{name, {NGL_COLOR_ATTACHMENT}}};
        job.m_load_shader_callback = ORQ::ScreenManagerComponent::LoadBlitShader;
        return job;
    }

    // One frame as the graphics test base runs it, the scene's render being the test texture
    // drawn over the manager's current target; the back buffer is read back when the frame is
    // shown, then shown.
    void Frame() {
        manager->BeginFrame();
        const uint32_t target = manager->GetRenderTargets()[manager->GetRenderTarget()];
        if (sceneJobs[target] == 0) {
            sceneJobs[target] = ::GenJob(SceneJob("scene", target, upperHalfOnly ? NGL_LOAD_CLEAR : NGL_LOAD_DISCARD));
            if (target == 0) {
                // A scene drawing into the window covers it, as the scene's viewport does.
                const int32_t window[4] = {0, 0, windowWidth, windowHeight};
                ::ViewportScissor(sceneJobs[target], window, window);
            }
        }
        manager->SetCommandBuffer(kCommandBuffer);
        ::BeginCommandBuffer(kCommandBuffer);
        VTRL::Transitions::Get().TransitionTexture(target, NGL_COLOR_ATTACHMENT).Flush(kCommandBuffer);
        ::Begin(sceneJobs[target], kCommandBuffer);
        const void* uniforms[] = {&testTexture};
        ::Draw(sceneJobs[target], NGL_TRIANGLES, 0, 1, upperHalfOnly ? &upperHalf : &quad, quadIndices, NGL_CULL_NONE,
               uniforms);
        ::End(sceneJobs[target]);
        manager->Present();
        ::EndCommandBuffer(kCommandBuffer);
        ::SubmitCommandBuffer(kCommandBuffer);
        if (!manager->NeedsSwap()) {
            return;
        }
        ::Finish();
        uint32_t width = 0, height = 0;
        backBuffer.clear();
        ASSERT_TRUE(::GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height,
                                        &backBuffer))
            << DriverContext::MessagesText();
        ASSERT_EQ(width, static_cast<uint32_t>(read[2]));
        ASSERT_EQ(height, static_cast<uint32_t>(read[3]));
        ++shown;
        if (context->Api() == NGL_VULKAN) {
            ::CustomAction(0, -1);
        } else {
            context->Host().swapBuffers();
        }
    }

    // The back buffer's pixel at (x, y) of the back end's viewport space: y counts from the bottom
    // on OpenGL and from the top with an upper-left origin; the read-back's rows run from the bottom.
    // -1 in every channel outside the read-back rectangle.
    Rgba Pixel(int32_t x, int32_t y) const {
        const bool topDown = ::GetInteger(NGL_ORIGIN) != NGL_ORIGIN_LOWER_LEFT;
        const int32_t column = x - read[0];
        const int32_t row = topDown ? read[3] - 1 - (y - read[1]) : y - read[1];
        if (column < 0 || row < 0 || column >= read[2] || row >= read[3]) {
            return {-1, -1, -1, -1};
        }
        const size_t at = (static_cast<size_t>(row) * static_cast<size_t>(read[2]) + static_cast<size_t>(column)) * 4;
        if (at + 4 > backBuffer.size()) {
            return {-1, -1, -1, -1};
        }
        return {backBuffer[at], backBuffer[at + 1], backBuffer[at + 2], backBuffer[at + 3]};
    }

    // The colour at (x, y) of the window as it is shown: y counts from the window's top. The
    // back buffer's read-back runs from the bottom row on every back end.
    Rgb Shown(int32_t x, int32_t yFromTop) const {
        const int32_t column = x - read[0];
        const int32_t row = windowHeight - 1 - yFromTop - read[1];
        const size_t at = (static_cast<size_t>(row) * static_cast<size_t>(read[2]) + static_cast<size_t>(column)) * 4;
        if (column < 0 || row < 0 || column >= read[2] || row >= read[3] || at + 4 > backBuffer.size()) {
            return {-1, -1, -1};
        }
        return {backBuffer[at], backBuffer[at + 1], backBuffer[at + 2]};
    }

    // The screenshot of the current frame as its TGA shows it: the first entry is the top row's
    // pixel in the middle column, the second the bottom row's.
    std::pair<Rgb, Rgb> ScreenshotTopAndBottom() {
        const uint32_t target = manager->GetRenderTargets()[manager->GetRenderTarget()];
        const auto state = static_cast<NGL_resource_state>(VTRL::Transitions::Get().GetTextureState(target));
        ORQ::FramePixels pixels;
        EXPECT_TRUE(::GetTextureContent(target, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, state, &pixels.width, &pixels.height,
                                        &pixels.rgba));
        pixels.topRowFirst = ORQ::ReadBackTopRowFirst(::GetInteger(NGL_ORIGIN));
        std::pair<Rgb, Rgb> shown{Rgb{-1, -1, -1}, Rgb{-1, -1, -1}};
        ORQ::SaveScreenshotFile("scr_upright", true, pixels,
                                [&shown](const std::string&, uint32_t width, uint32_t height,
                                         const std::vector<uint8_t>& rgb, bool bottomRowFirst) {
                                    const auto at = [&](uint32_t row) {
                                        const size_t i = (size_t{row} * width + width / 2) * 3;
                                        return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
                                    };
                                    shown = bottomRowFirst ? std::pair{at(height - 1), at(0)}
                                                           : std::pair{at(0), at(height - 1)};
                                    return true;
                                });
        return shown;
    }

    orq_testing::TestPlatform platform;
    std::unique_ptr<DriverContext> context;
    std::unique_ptr<ORQ::ScreenManagerComponent> manager;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    // The back buffer's read-back rectangle in viewport space (x, y, width, height): the window,
    // or on OpenGL the viewport last drawn with.
    int32_t read[4] = {0, 0, 0, 0};
    uint32_t testTexture = 0;
    uint32_t quad = 0;
    uint32_t upperHalf = 0;
    bool upperHalfOnly = false;  // the scene draws only its top half, over a black clear
    uint32_t quadIndices = 0;
    std::map<uint32_t, uint32_t> sceneJobs;  // by render target
    std::vector<uint8_t> backBuffer;
    int shown = 0;
};

TEST_P(ScreenManagerOnDriver, VirtualResolutionPresentFillsTheWindow) {
    FakeOwner owner(RequiredOnlySettings(30000));
    owner.settings.virtual_resolution = true;
    owner.settings.test_width = 32;
    owner.settings.test_height = 16;
    Open(96, 64, 32, 16);
    if (HasFatalFailure()) {
        return;
    }
    manager = ORQ::CreateScreenManager(owner, owner.settings, windowWidth, windowHeight);
    ASSERT_NE(dynamic_cast<ORQ::VirtualResolutionManagerComponent*>(manager.get()), nullptr);
    ASSERT_TRUE(manager->Init());
    manager->SetCommandBuffer(kCommandBuffer);
    manager->WarmUp();
    if (context->Api() == NGL_VULKAN) {
        ::CustomAction(0, -1);  // the warm-up drew into the swap chain
    }
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        ASSERT_EQ(shown, frame + 1);
        for (const auto& [x, y] : {std::pair{0, 0}, {windowWidth - 1, 0}, {0, windowHeight - 1},
                                   {windowWidth - 1, windowHeight - 1}, {windowWidth / 2, windowHeight / 2}}) {
            EXPECT_EQ(Pixel(x, y), kTeal) << x << ", " << y << "\n" << DriverContext::MessagesText();
        }
    }
    EXPECT_EQ(manager->GetError(), QXC::QXC_OK);
}

TEST_P(ScreenManagerOnDriver, MosaicShowingPutsTheFramesInTheirTiles) {
    FakeOwner owner(RequiredOnlySettings(1000000));
    owner.settings.screenmode = 1;
    owner.settings.max_offscreen_tile = 3;  // shows the run's first frame, then after tiles 0, 1 and 2
    owner.Add<ORQ::TimeComponent>();
    ASSERT_TRUE(owner.InitAll());
    Open(640, 360, 64, 36);
    if (HasFatalFailure()) {
        return;
    }
    manager = ORQ::CreateScreenManager(owner, owner.settings, windowWidth, windowHeight);
    auto* mosaic = dynamic_cast<ORQ::OffScreenManagerComponent*>(manager.get());
    ASSERT_NE(mosaic, nullptr);
    ASSERT_TRUE(manager->Init());
    // OpenGL reads the system colour buffer through the current viewport: the mosaic's rectangle.
    const int32_t* rectangle = mosaic->GetMosaicRectangle();
    if (context->Api() == NGL_OPENGL) {
        std::copy(rectangle, rectangle + 4, read);
    }
    manager->BeginRun();
    const int shownAfter[] = {1, 1, 2};
    for (int frame = 0; frame < 3; ++frame) {
        Frame();
        ASSERT_EQ(shown, shownAfter[frame]) << "frame " << frame;
    }
    ASSERT_EQ(mosaic->GetTile(), 2u);

    // Tile n of the mosaic in viewport space: columns from the left, rows from the mosaic's
    // bottom (OpenGL) or top (upper-left origin), as the manager places them.
    EXPECT_EQ(rectangle[0], (640 - 480) / 2);
    EXPECT_EQ(rectangle[1], (360 - 270) / 2);
    const bool topDown = ::GetInteger(NGL_ORIGIN) != NGL_ORIGIN_LOWER_LEFT;
    const auto tile = [&](int32_t n, int32_t dx, int32_t dy) {
        const int32_t row = topDown ? 9 - n / 10 : n / 10;
        return Pixel(rectangle[0] + (n % 10) * 48 + dx, rectangle[1] + row * 27 + dy);
    };
    for (int32_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(tile(n, 24, 13), kTeal) << DriverContext::MessagesText();
        EXPECT_EQ(tile(n, 0, 0), kTeal);
        EXPECT_EQ(tile(n, 47, 26), kTeal);
    }
    EXPECT_EQ(tile(3, 24, 13), kBlack) << "a tile not drawn yet keeps the mosaic's clear";
    EXPECT_EQ(tile(12, 24, 13), kBlack);
    if (context->Api() == NGL_VULKAN) {
        EXPECT_EQ(Pixel(rectangle[0] - 1, rectangle[1]), kBlack) << "the window's clear around the mosaic";
        EXPECT_EQ(Pixel(10, 10), kBlack);
    }
}

// A frame whose top half is teal and bottom half black (the scene's clip y from 0 to 1 drawn),
// shown through the manager: the window and the screenshot show teal on top on every back end.
TEST_P(ScreenManagerOnDriver, VirtualResolutionFrameIsUprightInTheWindowAndTheScreenshot) {
    FakeOwner owner(RequiredOnlySettings(30000));
    owner.settings.virtual_resolution = true;
    owner.settings.test_width = 32;
    owner.settings.test_height = 16;
    Open(96, 64, 32, 16);
    if (HasFatalFailure()) {
        return;
    }
    upperHalfOnly = true;
    owner.settings.screenshot_frame_list = {1};  // the targets can be read back
    manager = ORQ::CreateScreenManager(owner, owner.settings, windowWidth, windowHeight);
    ASSERT_TRUE(manager->Init());
    manager->SetCommandBuffer(kCommandBuffer);
    manager->WarmUp();
    if (context->Api() == NGL_VULKAN) {
        ::CustomAction(0, -1);
    }
    Frame();
    ASSERT_EQ(shown, 1);
    const Rgb teal{0, 128, 128}, black{0, 0, 0};
    for (int32_t x : {1, windowWidth / 2, windowWidth - 2}) {
        EXPECT_EQ(Shown(x, 2), teal) << "window top, x " << x;
        EXPECT_EQ(Shown(x, windowHeight - 3), black) << "window bottom, x " << x;
    }
    const auto [top, bottom] = ScreenshotTopAndBottom();
    EXPECT_EQ(top, teal) << "screenshot top";
    EXPECT_EQ(bottom, black) << "screenshot bottom";
}

// The same frame in screen mode 0 without a virtual resolution, the test's usual way: teal on top
// in the window and the screenshot on every back end.
TEST_P(ScreenManagerOnDriver, OnScreenFrameIsUprightInTheWindowAndTheScreenshot) {
    FakeOwner owner(RequiredOnlySettings(30000));
    Open(96, 64, 96, 64);
    if (HasFatalFailure()) {
        return;
    }
    upperHalfOnly = true;
    owner.settings.screenshot_frame_list = {1};
    manager = ORQ::CreateScreenManager(owner, owner.settings, windowWidth, windowHeight);
    ASSERT_TRUE(manager->Init());
    manager->SetCommandBuffer(kCommandBuffer);
    manager->WarmUp();
    if (context->Api() == NGL_VULKAN) {
        ::CustomAction(0, -1);
    }
    Frame();
    ASSERT_EQ(shown, 1);
    const Rgb teal{0, 128, 128}, black{0, 0, 0};
    for (int32_t x : {1, windowWidth / 2, windowWidth - 2}) {
        EXPECT_EQ(Shown(x, 2), teal) << "window top, x " << x;
        EXPECT_EQ(Shown(x, windowHeight - 3), black) << "window bottom, x " << x;
    }
    const auto [top, bottom] = ScreenshotTopAndBottom();
    EXPECT_EQ(top, teal) << "screenshot top";
    EXPECT_EQ(bottom, black) << "screenshot bottom";
}

TEST_P(ScreenManagerOnDriver, MosaicTilesAreUprightInTheWindowAndTheScreenshot) {
    FakeOwner owner(RequiredOnlySettings(1000000));
    owner.settings.screenmode = 1;
    owner.settings.max_offscreen_tile = 1;  // shows after every tile
    owner.Add<ORQ::TimeComponent>();
    ASSERT_TRUE(owner.InitAll());
    Open(640, 360, 64, 36);
    if (HasFatalFailure()) {
        return;
    }
    upperHalfOnly = true;
    owner.settings.screenshot_frame_list = {1};  // the targets can be read back
    manager = ORQ::CreateScreenManager(owner, owner.settings, windowWidth, windowHeight);
    auto* mosaic = dynamic_cast<ORQ::OffScreenManagerComponent*>(manager.get());
    ASSERT_NE(mosaic, nullptr);
    ASSERT_TRUE(manager->Init());
    const int32_t* rectangle = mosaic->GetMosaicRectangle();
    if (context->Api() == NGL_OPENGL) {
        std::copy(rectangle, rectangle + 4, read);
    }
    manager->BeginRun();
    Frame();
    ASSERT_EQ(shown, 1);
    ASSERT_EQ(mosaic->GetTile(), 0u);
    // Tile 0 is the mosaic's bottom-left tile (48 x 27) as shown.
    const int32_t left = rectangle[0];
    const int32_t tileTop = (windowHeight - 270) / 2 + 9 * 27;
    const Rgb teal{0, 128, 128}, black{0, 0, 0};
    for (int32_t dx : {1, 24, 46}) {
        EXPECT_EQ(Shown(left + dx, tileTop + 2), teal) << "tile top, dx " << dx;
        EXPECT_EQ(Shown(left + dx, tileTop + 24), black) << "tile bottom, dx " << dx;
    }
    const auto [top, bottom] = ScreenshotTopAndBottom();
    EXPECT_EQ(top, teal) << "screenshot top";
    EXPECT_EQ(bottom, black) << "screenshot bottom";
}

// The window resized during the run, the resize forwarded to the graphics layer as the harness
// forwards the host's resize event: on Vulkan the swap chain follows the window and the blit shows
// the frame upright over all of it, while the frame keeps the size the test renders at.
class ScreenManagerOnVulkan : public ScreenManagerOnDriver {};

TEST_P(ScreenManagerOnVulkan, OnScreenFrameFillsTheResizedWindow) {
    FakeOwner owner(RequiredOnlySettings(30000));
    Open(96, 64, 96, 64);
    if (HasFatalFailure()) {
        return;
    }
    upperHalfOnly = true;
    manager = ORQ::CreateScreenManager(owner, owner.settings, windowWidth, windowHeight);
    ASSERT_TRUE(manager->Init());
    manager->SetCommandBuffer(kCommandBuffer);
    manager->WarmUp();
    ::CustomAction(0, -1);
    Frame();
    const Rgb teal{0, 128, 128}, black{0, 0, 0};
    for (const auto& [width, height] : {std::pair{160, 100}, std::pair{64, 48}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ASSERT_TRUE(context->ResizeWindow(width, height));
        ::CustomAction(0, NGL_ACTION_WINDOW_CHANGED);
        windowHeight = read[3] = height;
        read[2] = width;
        Frame();
        for (int32_t x : {1, width / 2, width - 2}) {
            EXPECT_EQ(Shown(x, 2), teal) << "window top, x " << x;
            EXPECT_EQ(Shown(x, height / 2 - 3), teal) << "above the middle, x " << x;
            EXPECT_EQ(Shown(x, height / 2 + 2), black) << "below the middle, x " << x;
            EXPECT_EQ(Shown(x, height - 3), black) << "window bottom, x " << x;
        }
        int32_t frameWidth = 0, frameHeight = 0;
        manager->GetSize(frameWidth, frameHeight);
        EXPECT_EQ(std::pair(frameWidth, frameHeight), std::pair(96, 64)) << "the size the frame is rendered at";
    }
}

INSTANTIATE_TEST_SUITE_P(Lavapipe, ScreenManagerOnVulkan, ::testing::Values(Driver::Lavapipe),
                         [](const auto& info) { return ngl::testing::DriverName(info.param); });

INSTANTIATE_TEST_SUITE_P(SoftwareDrivers, ScreenManagerOnDriver, ::testing::ValuesIn(ngl::testing::SoftwareDrivers()),
                         [](const auto& info) { return ngl::testing::DriverName(info.param); });

} // namespace
