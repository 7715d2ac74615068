// The off-screen manager on the reference device with the library's compiled shaders: the window
// fit and thumbnail placement, the targets Init makes, and what each frame draws in off-screen
// and hybrid mode.

#include <d3dref/reference_device.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <qxc/file.h>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_access.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/fbo.h"
#include "dx11tests/offscreen_manager.h"
#include "dx11tests/shader.h"
#include "dx11tests/testing/reference_host.h"

namespace {

// Each test gets a fresh fixture holding one reference device, one descriptor and one manager. The
// usual path is makeManager, then one frame call per simulated frame, then checks on the draw
// records the device kept, so results are judged by bound objects and viewports and not by pixels.
// manager_ is declared after host_ and is therefore destroyed before it, which keeps the device
// alive for as long as the manager holds objects made on it.
class OffscreenManagerTest : public ::testing::Test {
protected:
    // The asserts leave SetUp at the first failure, and GoogleTest then skips the test body but
    // still runs TearDown, so TearDown has to cope with a manager that was never made.
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        ASSERT_NE(host_.inspection(), nullptr);
        ORQ::SetGraphicsContext(&host_.context());
        Shader::SetShaderDirectory("");
        // With the data paths emptied, the compiled shaders are looked up from the working
        // directory alone; InitFailures relies on this when it moves that directory elsewhere.
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(std::string(DX11_SHADER_DATA) + "/");
    }
    void TearDown() override {
        // The manager goes first, while the context is still stored, because the calls below drop
        // the current target, the device state and the state stack that its objects were used
        // with.
        manager_.reset();
        ORQ::FBO::SetCurrent(nullptr);
        ORQ::ReleaseDeviceState();
        D3DStateStack::Install(nullptr);
        QXC::File::ClearDataPaths();
    }

    // A manager for a test of the size in a window of the size, initialised; the descriptor's
    // window size is the test size, as the test base sets it.
    std::int32_t makeManager(int testWidth, int testHeight, int windowWidth, int windowHeight,
                             std::int32_t screenMode = ORQ::TestDescriptor::kOffScreen, int fsaa = 0) {
        // The descriptor gets the test size while Init gets the real window size, so the two can
        // differ, as with a 1920x1080 test in an 800x1280 window. The descriptor is reused between
        // calls, but these four settings are overwritten each time.
        descriptor_.SetWindowWidth(testWidth).SetWindowHeight(testHeight).SetScreenMode(screenMode).SetFsaa(fsaa);
        manager_.reset(OffscreenManager::Create(testWidth, testHeight));
        // The status is returned unchecked so that failure tests can compare it; 0 means success,
        // and the manager stays in place after a failure for its getters to be examined.
        return manager_->Init(windowWidth, windowHeight, descriptor_);
    }
    // One frame as the test base runs it: bind, the test's draw (none here), render.
    std::vector<d3dref::DrawRecord> frame(std::uint32_t timeMs, int windowWidth = 1280, int windowHeight = 720,
                                          bool due = false) {
        // Clearing first limits the returned records to this frame. They also stay in the device
        // until the next call, which lets a test read them again after the frame.
        host_.inspection()->ClearDrawRecords();
        manager_->BindTarget();
        manager_->Render(timeMs, 0, windowWidth, windowHeight, due);
        return host_.inspection()->DrawRecords();
    }
    UINT64 id(ID3D11DeviceChild* object) { return host_.id(object); }
    // GetTexture gives the view that draws bind as a pixel shader resource, so this id is compared
    // with shaderResources entries; ids of GetColorView are compared with renderTargets entries
    // instead.
    UINT64 viewOf(ORQ::FBO* target) { return id(target->GetTexture()); }

    dx11testing::ReferenceHost host_{D3D_FEATURE_LEVEL_11_1, 1280, 720};
    ORQ::TestDescriptor descriptor_;
    std::unique_ptr<OffscreenManager> manager_;
};

// The frame keeps its aspect ratio and is centred along the axis with room left. For 1280x1024 the
// height is 1280 * 1080 / 1920 = 720 and y is (1024 - 720) / 2 = 152. A portrait window swaps the
// frame's sides: in 800x1280 the width is 1280 * 1080 / 1920 = 720 and x is 40. A square window
// counts as landscape, and its height of 562.5 is cut to 562, giving y = 219.
TEST_F(OffscreenManagerTest, WholeFrameIsFittedIntoTheWindow) {
    struct Case {
        int windowWidth, windowHeight;
        OffscreenManager::Rect fit;
    };
    const Case cases[] = {
        {1280, 720, {0, 0, 1280, 720}},
        {1280, 1024, {0, 152, 1280, 720}},
        {800, 1280, {40, 0, 720, 1280}},
        {1000, 1000, {0, 219, 1000, 562}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(makeManager(1920, 1080, c.windowWidth, c.windowHeight), 0);
        const OffscreenManager::Rect& fit = manager_->GetWindowFit();
        EXPECT_EQ(fit.x, c.fit.x) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(fit.y, c.fit.y) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(fit.width, c.fit.width) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(fit.height, c.fit.height) << c.windowWidth << "x" << c.windowHeight;
    }
}

// The thumbnail keeps its 480x270 size, turned to 270x480 in portrait windows, and is never scaled
// to the window. In 1280x720 it sits at (1280 - 480) / 2 = 400 and (720 - 270) / 2 = 225. In
// 400x200 the same sum would give negative offsets, so the expected position stops at 0.
TEST_F(OffscreenManagerTest, ThumbnailIsCentredWhenTheWindowIsLarger) {
    struct Case {
        int windowWidth, windowHeight;
        OffscreenManager::Rect placement;
    };
    const Case cases[] = {
        {400, 200, {0, 0, 480, 270}},
        {1280, 720, {400, 225, 480, 270}},
        {720, 1280, {225, 400, 270, 480}},
        {200, 400, {0, 0, 270, 480}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(makeManager(640, 360, c.windowWidth, c.windowHeight), 0);
        const OffscreenManager::Rect& placement = manager_->GetThumbnailPlacement();
        EXPECT_EQ(placement.x, c.placement.x) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(placement.y, c.placement.y) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(placement.width, c.placement.width);
        EXPECT_EQ(placement.height, c.placement.height);
    }
}

TEST_F(OffscreenManagerTest, InitMakesTargetsOfTheTestSize) {
    // Four samples are requested here so that the checks can tell the multisampled targets from
    // the thumbnail, which must stay single-sampled and without depth.
    ASSERT_EQ(makeManager(320, 200, 1280, 720, ORQ::TestDescriptor::kOffScreen, 4), 0);
    EXPECT_EQ(manager_->GetSampleCount(), 4);
    EXPECT_FALSE(manager_->IsHybrid());
    for (int index : {0, 1}) {
        ORQ::FBO* target = manager_->GetTarget(index);
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(target->IsMultisampled());
        EXPECT_NE(target->GetDepthView(), nullptr);
        EXPECT_EQ(target->GetViewport().Width, 320.0f);
        EXPECT_EQ(target->GetViewport().Height, 200.0f);
    }
    // Two separate targets are needed because a tile samples the previous frame while the current
    // one has just been drawn to the other target.
    EXPECT_NE(manager_->GetTarget(0), manager_->GetTarget(1));
    ASSERT_NE(manager_->GetThumbnail(), nullptr);
    EXPECT_FALSE(manager_->GetThumbnail()->IsMultisampled());
    EXPECT_EQ(manager_->GetThumbnail()->GetDepthView(), nullptr);
    EXPECT_EQ(manager_->GetThumbnail()->GetViewport().Width, 480.0f);

    // A descriptor without a window size takes the size given at creation.
    descriptor_.SetWindowWidth(-1).SetWindowHeight(-1).SetScreenMode(ORQ::TestDescriptor::kHybrid).SetFsaa(0);
    manager_.reset(OffscreenManager::Create(64, 32));
    ASSERT_EQ(manager_->Init(1280, 720, descriptor_), 0);
    EXPECT_TRUE(manager_->IsHybrid());
    // An fsaa setting of 0 is reported as one sample, not as zero.
    EXPECT_EQ(manager_->GetSampleCount(), 1);
    EXPECT_EQ(manager_->GetTarget(0)->GetViewport().Width, 64.0f);
    EXPECT_EQ(manager_->GetTarget(1)->GetViewport().Height, 32.0f);

    // After Reset the getters return null and the mosaic count is 0, so callers must not keep
    // target pointers across it.
    manager_->Reset();
    EXPECT_EQ(manager_->GetTarget(0), nullptr);
    EXPECT_EQ(manager_->GetThumbnail(), nullptr);
    EXPECT_EQ(manager_->GetMosaicCounter(), 0u);
}

// The size is checked before the programs are loaded, and the programs before the targets are
// made: a bad size leaves no program, and a missing program leaves no target. Zero and negative
// sizes give the same status.
TEST_F(OffscreenManagerTest, InitFailures) {
    EXPECT_EQ(makeManager(0, 200, 1280, 720), OffscreenManager::kTargetSizeInvalid);
    EXPECT_EQ(manager_->GetTarget(0), nullptr);
    EXPECT_EQ(manager_->GetNormalProgram(), nullptr);
    EXPECT_EQ(makeManager(200, -5, 1280, 720), OffscreenManager::kTargetSizeInvalid);

    QXC::File::ClearDataPaths();
    QXC::File::SetWorkingDirectory(::testing::TempDir());
    // The size is valid this time, so the only thing left to fail is loading the programs from a
    // folder that does not hold them.
    EXPECT_EQ(makeManager(320, 200, 1280, 720), OffscreenManager::kProgramsMissing);
    EXPECT_EQ(manager_->GetTarget(0), nullptr);
}

TEST_F(OffscreenManagerTest, BindTargetAlternatesBetweenTheTwoTargets) {
    ASSERT_EQ(makeManager(320, 200, 1280, 720), 0);
    std::vector<ORQ::FBO*> bound;
    for (int i = 0; i < 3; ++i) {
        manager_->BindTarget();
        // The current target is noted before Render, which unbinds it again once a tile has been
        // drawn.
        bound.push_back(ORQ::FBO::GetCurrent());
        ID3D11RenderTargetView* view = nullptr;
        host_.immediate()->OMGetRenderTargets(1, &view, nullptr);
        EXPECT_EQ(view, bound.back()->GetColorView());
        // OMGetRenderTargets adds a reference to the view it returns, and the test has to give it
        // back or the view would outlive its target.
        if (view) view->Release();
        // RSGetViewports reads this as the room in the array and writes back the number of
        // viewports, so it must be set before the call.
        UINT count = 1;
        D3D11_VIEWPORT viewport{};
        host_.immediate()->RSGetViewports(&count, &viewport);
        EXPECT_EQ(viewport.Width, 320.0f);
        EXPECT_EQ(viewport.Height, 200.0f);
        manager_->Render(0, i, 1280, 720, false);
        // From the second frame on a tile was drawn and presents go to the back buffer again.
        if (i > 0) {
            EXPECT_EQ(ORQ::FBO::GetCurrent(), nullptr);
        }
    }
    EXPECT_NE(bound[0], bound[1]);
    // Three frames are needed to see the cycle close: the third must bind the first frame's target
    // again.
    EXPECT_EQ(bound[0], bound[2]);
}

TEST_F(OffscreenManagerTest, OffscreenModeFillsTheMosaicAndPresentsItWhenFull) {
    ASSERT_EQ(makeManager(320, 200, 1280, 720), 0);
    // Queries need repeated polls before they report completion, so the manager's waiting is
    // exercised and not passed at the first poll.
    host_.inspection()->SetQueryPollsBeforeDone(2);
    // The first frame has no finished frame before it.
    EXPECT_TRUE(frame(0).empty());
    EXPECT_EQ(manager_->GetMosaicCounter(), 0u);

    const UINT64 thumbnailTarget = id(manager_->GetThumbnail()->GetColorView());
    for (std::uint32_t tile = 0; tile < 100; ++tile) {
        // Read before the frame, this is the target the frame will draw to; afterwards the manager
        // has moved on to the other one.
        ORQ::FBO* rendered = manager_->GetCurrentTarget();
        const std::vector<d3dref::DrawRecord> draws = frame(16 * (tile + 1));
        // The 100 tiles form a 10 by 10 grid. Tiles 0 to 98 give one draw into the thumbnail; tile
        // 99 fills the grid and adds the draw that presents it.
        ASSERT_EQ(draws.size(), tile == 99 ? 2u : 1u) << tile;
        const d3dref::DrawRecord& draw = draws[0];
        EXPECT_EQ(draw.indexCount, 6u);
        ASSERT_EQ(draw.renderTargets.size(), 1u);
        EXPECT_EQ(draw.renderTargets[0], thumbnailTarget);
        ASSERT_FALSE(draw.viewports.empty());
        // Tiles run left to right, then down, at 48x27 each. Tile 37 lands at 7 * 48 = 336 and 3 *
        // 27 = 81, and tile 99 at 432 and 243, ending exactly at the thumbnail's 480x270 edge.
        EXPECT_EQ(draw.viewports[0].TopLeftX, static_cast<float>((tile % 10) * 48));
        EXPECT_EQ(draw.viewports[0].TopLeftY, static_cast<float>((tile / 10) * 27));
        EXPECT_EQ(draw.viewports[0].Width, 48.0f);
        EXPECT_EQ(draw.viewports[0].Height, 27.0f);
        // The tile shows the frame rendered before this one, with the manager's own state.
        ASSERT_FALSE(draw.stages[d3dref::StagePixel].shaderResources.empty());
        EXPECT_NE(draw.stages[d3dref::StagePixel].shaderResources[0], viewOf(rendered));
        EXPECT_FALSE(draw.blend.RenderTarget[0].BlendEnable);
        EXPECT_FALSE(draw.depthStencil.DepthEnable);
        EXPECT_EQ(draw.stages[d3dref::StageVertex].shader, id(manager_->GetNormalProgram()->vertex.shader));
        EXPECT_EQ(manager_->GetMosaicCounter(), tile + 1);
    }
    // The device still holds the records of tile 99's frame, since only the next frame call clears
    // them; index 1 is the present that followed the tile.
    const d3dref::DrawRecord present = host_.inspection()->DrawRecords()[1];
    ASSERT_EQ(present.renderTargets.size(), 1u);
    EXPECT_EQ(present.renderTargets[0], id(host_.context().renderTargetView()));
    EXPECT_EQ(present.viewports[0].TopLeftX, 400.0f);
    EXPECT_EQ(present.viewports[0].TopLeftY, 225.0f);
    EXPECT_EQ(present.viewports[0].Width, 480.0f);
    EXPECT_EQ(present.stages[d3dref::StagePixel].shaderResources[0], viewOf(manager_->GetThumbnail()));

    // The next tile starts a new mosaic; a due present shows it at once.
    const std::vector<d3dref::DrawRecord> next = frame(2000, 1280, 720, true);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].viewports[0].TopLeftX, 0.0f);
    EXPECT_EQ(next[0].viewports[0].TopLeftY, 0.0f);
    // The present that was due did not restart or fill the mosaic: the count is 1, for the single
    // tile drawn since the full one.
    EXPECT_EQ(manager_->GetMosaicCounter(), 1u);
    // Two event queries at most.
    const auto live = host_.inspection()->LiveObjectsByKind();
    EXPECT_LE(live.count("Query") ? live.at("Query") : 0u, 2u);
}

// The descriptor's default interval is 40 ms and frames come 16 ms apart. Frame 3 at 48 ms is the
// first past 40. The wait then restarts from that present: frame 5 at 80 ms is only 32 ms later,
// so frame 6 at 96 ms is next, then frame 9 at 144 ms.
TEST_F(OffscreenManagerTest, HybridModePresentsOnceThePresentIntervalHasPassed) {
    ASSERT_EQ(makeManager(320, 200, 1280, 720, ORQ::TestDescriptor::kHybrid), 0);
    EXPECT_TRUE(frame(0).empty());
    std::vector<int> presented;
    for (int n = 1; n <= 9; ++n) {
        ORQ::FBO* rendered = manager_->GetCurrentTarget();
        const std::vector<d3dref::DrawRecord> draws = frame(16 * n);
        ASSERT_FALSE(draws.empty());
        if (draws.size() == 2) {
            presented.push_back(n);
            // A present sets the count to 100, the value of a full mosaic, even though only three
            // tiles were drawn since the last one.
            EXPECT_EQ(manager_->GetMosaicCounter(), 100u);
            const d3dref::DrawRecord& present = draws[1];
            EXPECT_EQ(present.renderTargets[0], id(host_.context().renderTargetView()));
            // The frame just rendered, fitted into the window.
            EXPECT_EQ(present.stages[d3dref::StagePixel].shaderResources[0], viewOf(rendered));
            // The 320x200 frame is scaled to the full height of 720, so its width is 720 * 320 /
            // 200 = 1152 and x is (1280 - 1152) / 2 = 64.
            EXPECT_EQ(present.viewports[0].TopLeftX, 64.0f);
            EXPECT_EQ(present.viewports[0].Width, 1152.0f);
            EXPECT_EQ(present.viewports[0].Height, 720.0f);
            EXPECT_EQ(present.stages[d3dref::StageVertex].shader, id(manager_->GetNormalProgram()->vertex.shader));
        } else {
            EXPECT_NE(manager_->GetMosaicCounter(), 100u);
        }
    }
    EXPECT_EQ(presented, (std::vector<int>{3, 6, 9}));

    // Additive blending and no depth test stay in force after Render.
    ID3D11BlendState* blend = nullptr;
    float factor[4];
    UINT mask = 0;
    // Both state getters add a reference, so each object is released as soon as its description
    // has been copied out.
    host_.immediate()->OMGetBlendState(&blend, factor, &mask);
    ASSERT_NE(blend, nullptr);
    D3D11_BLEND_DESC blendDesc{};
    blend->GetDesc(&blendDesc);
    blend->Release();
    EXPECT_TRUE(blendDesc.RenderTarget[0].BlendEnable);
    EXPECT_EQ(blendDesc.RenderTarget[0].SrcBlend, D3D11_BLEND_ONE);
    EXPECT_EQ(blendDesc.RenderTarget[0].DestBlend, D3D11_BLEND_ONE);
    ID3D11DepthStencilState* depth = nullptr;
    UINT ref = 0;
    host_.immediate()->OMGetDepthStencilState(&depth, &ref);
    ASSERT_NE(depth, nullptr);
    D3D11_DEPTH_STENCIL_DESC depthDesc{};
    depth->GetDesc(&depthDesc);
    depth->Release();
    EXPECT_FALSE(depthDesc.DepthEnable);
}

TEST_F(OffscreenManagerTest, PortraitWindowsPresentWithTheRotatedProgram) {
    ASSERT_EQ(makeManager(1920, 1080, 800, 1280, ORQ::TestDescriptor::kHybrid), 0);
    // This frame draws nothing and only gives the next one a finished frame to show. The next
    // comes 100 ms later, past the 40 ms interval, so it holds both a tile and a present.
    frame(0, 800, 1280);
    const std::vector<d3dref::DrawRecord> draws = frame(100, 800, 1280);
    ASSERT_EQ(draws.size(), 2u);
    const d3dref::DrawRecord& present = draws[1];
    EXPECT_EQ(present.stages[d3dref::StageVertex].shader, id(manager_->GetRotatedProgram()->vertex.shader));
    EXPECT_EQ(present.viewports[0].TopLeftX, 40.0f);
    EXPECT_EQ(present.viewports[0].TopLeftY, 0.0f);
    EXPECT_EQ(present.viewports[0].Width, 720.0f);
    EXPECT_EQ(present.viewports[0].Height, 1280.0f);
}

// Retiring the context drops the shader cache and the pools; the manager's next frame draws with
// programs and a quad made again, and a frame with no context stored does nothing.
TEST_F(OffscreenManagerTest, FramesAfterAContextRetireUseProgramsMadeAgain) {
    ASSERT_EQ(makeManager(320, 200, 1280, 720), 0);
    frame(0);
    ASSERT_EQ(frame(16).size(), 1u);

    ORQ::SetGraphicsContext(&host_.context());
    std::vector<d3dref::DrawRecord> draws = frame(32);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_NE(manager_->GetNormalProgram(), nullptr);
    EXPECT_EQ(draws[0].stages[d3dref::StageVertex].shader, id(manager_->GetNormalProgram()->vertex.shader));
    EXPECT_NE(draws[0].stages[d3dref::StageVertex].shader, 0u);
    EXPECT_NE(draws[0].stages[d3dref::StagePixel].shader, 0u);
    ASSERT_FALSE(draws[0].vertexBuffers.empty());
    EXPECT_NE(draws[0].vertexBuffers[0].buffer, 0u);
    EXPECT_NE(draws[0].indexBuffer, 0u);
    EXPECT_NE(draws[0].inputLayout, 0u);
    // The mosaic goes on where it was: the frame at 16 ms drew tile 0, so this is tile 1 at x =
    // 48, and only the device objects were made again.
    EXPECT_EQ(draws[0].viewports[0].TopLeftX, 48.0f);

    // With no context stored, BindTarget and Render must both return without drawing, even though
    // a present is due.
    ORQ::ReleaseDeviceState();
    manager_->BindTarget();
    manager_->Render(64, 0, 1280, 720, true);
    EXPECT_EQ(ORQ::GetGraphicsContext(), nullptr);

    ORQ::SetGraphicsContext(&host_.context());
    draws = frame(80, 1280, 720, true);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0].stages[d3dref::StageVertex].shader, id(manager_->GetNormalProgram()->vertex.shader));
}

} // namespace
