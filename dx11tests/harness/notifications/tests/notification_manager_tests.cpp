// The notification screens on the reference device, with the build's compiled shaders and
// generated screens: what one draw binds and sends, the scale of an image at its own size, and
// what a missing image, a missing program or a refused input layout leave behind.

#include <d3dcompiler.h>
#include <d3dref/reference_device.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <qxc/file.h>

#include "dx11tests/buffer_pool.h"
#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/fbo.h"
#include "dx11tests/notification_manager.h"
#include "dx11tests/shader.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_texture.h"

namespace {

namespace fs = std::filesystem;

constexpr UINT kWidth = 1920;
constexpr UINT kHeight = 1080;

// Runs the manager on a reference device whose records tell what each draw had bound. Tests begin
// on the build's data folder and may switch to a root of their own with useRoot, which also
// empties the caches.
class NotificationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests can use the host
        // without checking it again.
        ASSERT_TRUE(host_.isValid());
        ASSERT_NE(host_.inspection(), nullptr);
        // Leftovers of an earlier run under the same process id would otherwise mix with the new
        // files.
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "write");
        useRoot(DX11_DATA);
    }
    void TearDown() override {
        // The manager goes first, because its quad and program live in the pools and the cache
        // that DestroyGlobals takes down.
        manager_.reset();
        // A test's own target is a local that has already gone by now, so it must not stay
        // current.
        ORQ::FBO::SetCurrent(nullptr);
        ORQ::DestroyGlobals();
        D3DStateStack::Install(nullptr);
        Shader::SetCurrentDirectory("");
        QXC::File::ClearDataPaths();
        fs::remove_all(scratch_);
    }

    // Starts over with `root` as the read root, as the adapter does when a test starts: the shader
    // cache and the buffer pools begin empty.
    void useRoot(const fs::path& root) {
        // Any manager must be gone before this call, as its buffers and program belong to what is
        // destroyed here.
        ORQ::DestroyGlobals();
        ORQ::SetGraphicsContext(&host_.context());
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(ORQ::CreateGlobals(root.c_str(), (scratch_ / "write").c_str()));
    }
    // A read root below the scratch folder holding the build's compiled shaders (when asked) and
    // no screens.
    fs::path makeRoot(const char* name, bool withShaders) {
        const fs::path root = scratch_ / name;
        fs::create_directories(root);
        if (withShaders) {
            // A copy, so that a test can overwrite a shader without touching the build's own.
            fs::copy(fs::path(DX11_DATA) / "shaders_dx_bin", root / "shaders_dx_bin", fs::copy_options::recursive);
        }
        return root;
    }

    const std::vector<d3dref::DrawRecord>& draws() { return host_.inspection()->DrawRecords(); }
    UINT64 backBufferId() { return host_.id(host_.context().renderTargetView()); }
    // Bytes of the first pixel of the back buffer.
    std::vector<BYTE> firstBackBufferPixel() {
        // GetResource adds a reference, which is released once the bytes are copied.
        ID3D11Resource* resource = nullptr;
        host_.context().renderTargetView()->GetResource(&resource);
        std::vector<BYTE> bytes = host_.bytes(resource);
        resource->Release();
        // Four bytes make one pixel. It is the top left corner, which a centred 512 x 512 image
        // does not reach: on 1920 x 1080 that image starts at (704, 284). So it shows the clear
        // alone.
        bytes.resize(4);
        return bytes;
    }
    // Reads back what is still bound after a draw. The getters add a reference to the buffer,
    // released below.
    std::vector<BYTE> boundBufferBytes(bool vertices) {
        ID3D11Buffer* buffer = nullptr;
        if (vertices) {
            UINT stride = 0, offset = 0;
            host_.immediate()->IAGetVertexBuffers(0, 1, &buffer, &stride, &offset);
        } else {
            DXGI_FORMAT format{};
            UINT offset = 0;
            host_.immediate()->IAGetIndexBuffer(&buffer, &format, &offset);
        }
        // With nothing bound the result is empty, which no expected content equals.
        if (!buffer) return {};
        std::vector<BYTE> bytes = host_.bytes(buffer);
        buffer->Release();
        return bytes;
    }
    static void expectScale(const d3dref::DrawRecord& draw, float x, float y) {
        // Slot 0 of the vertex stage is where Draw binds the scale.
        const auto& constants = draw.stages[d3dref::StageVertex].constantBufferBytes;
        ASSERT_FALSE(constants.empty());
        // Two floats are copied out below, so at least 8 bytes must be there.
        ASSERT_GE(constants[0].size(), 8u);
        float scale[2];
        std::memcpy(scale, constants[0].data(), sizeof(scale));
        EXPECT_NEAR(scale[0], x, 1e-4f);
        EXPECT_NEAR(scale[1], y, 1e-4f);
    }
    // Null when no texture is current or when it is of another class.
    UVQ::UVQTexture* currentTexture() { return dynamic_cast<UVQ::UVQTexture*>(manager_->GetTexture()); }

    // The process id keeps test programs that run side by side out of each other's folders.
    const fs::path scratch_ = fs::path(::testing::TempDir()) / ("dx11_notifications_tests_" + std::to_string(::getpid()));
    // Declared before the manager, so it is destroyed after it: members go in reverse order.
    dx11testing::ReferenceHost host_{D3D_FEATURE_LEVEL_11_1, kWidth, kHeight};
    std::unique_ptr<ORQ::NewNotificationManagerDX> manager_;
};

// The loading screen: one indexed quad over the cleared back buffer, the generated 512 x 512
// image at its own size, blended, without depth test; the states are restored afterwards.
TEST_F(NotificationManagerTest, LoadingScreenDrawsTheImageAtItsPixelSizeOnBlack) {
    manager_ = ORQ::NewNotificationManagerDX::Create();
    ASSERT_NE(manager_->GetProgram(), nullptr);
    // Red first, so that the black found later can only come from the manager's own clear.
    ORQ::ClearBackBuffer(1.0f, 0.0f, 0.0f, 1.0f);
    // From here on the records hold only what the call under test draws.
    host_.inspection()->ClearDrawRecords();

    manager_->ShowLoading();

    ASSERT_EQ(draws().size(), 1u);
    const d3dref::DrawRecord& draw = draws()[0];
    EXPECT_EQ(draw.kind, d3dref::DrawKind::DrawIndexed);
    EXPECT_EQ(draw.indexCount, 6u);
    EXPECT_EQ(draw.startIndex, 0u);
    EXPECT_EQ(draw.baseVertex, 0);
    EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(draw.indexFormat, DXGI_FORMAT_R16_UINT);
    EXPECT_NE(draw.inputLayout, 0u);
    ASSERT_FALSE(draw.vertexBuffers.empty());
    // One corner is two floats, 8 bytes.
    EXPECT_EQ(draw.vertexBuffers[0].stride, 8u);
    EXPECT_EQ(draw.stages[d3dref::StageVertex].shader, host_.id(manager_->GetProgram()->vertex.shader));
    EXPECT_EQ(draw.stages[d3dref::StagePixel].shader, host_.id(manager_->GetProgram()->pixel.shader));

    UVQ::UVQTexture* texture = currentTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 512);
    EXPECT_EQ(texture->height, 512);
    const auto& pixel = draw.stages[d3dref::StagePixel];
    ASSERT_FALSE(pixel.shaderResources.empty());
    // The view and the sampler must both be in slot 0, and both must be those of the current
    // texture.
    EXPECT_EQ(pixel.shaderResources[0], host_.id(texture->GetView()));
    ASSERT_FALSE(pixel.samplers.empty());
    EXPECT_EQ(pixel.samplers[0], host_.id(texture->GetSampler()));
    D3D11_SAMPLER_DESC sampler{};
    texture->GetSampler()->GetDesc(&sampler);
    // Point filtering comes from the nearest flag that LoadImage passes; SetImage leads to a
    // linear filter instead.
    EXPECT_EQ(sampler.Filter, D3D11_FILTER_MIN_MAG_MIP_POINT);
    EXPECT_EQ(sampler.AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(sampler.AddressV, D3D11_TEXTURE_ADDRESS_WRAP);

    // The two factors differ because the back buffer is wider than high. Both give 512 pixels
    // again, 0.2667 * 1920 and 0.4741 * 1080, so the image stays square.
    expectScale(draw, 512.0f / 1920.0f, 512.0f / 1080.0f);
    EXPECT_NEAR(512.0f / 1920.0f, 0.2667f, 1e-4f);
    EXPECT_NEAR(512.0f / 1080.0f, 0.4741f, 1e-4f);

    const D3D11_RENDER_TARGET_BLEND_DESC& blend = draw.blend.RenderTarget[0];
    EXPECT_TRUE(blend.BlendEnable);
    EXPECT_EQ(blend.SrcBlend, D3D11_BLEND_SRC_ALPHA);
    EXPECT_EQ(blend.DestBlend, D3D11_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(blend.BlendOp, D3D11_BLEND_OP_ADD);
    // One and zero for alpha: the image's alpha replaces the one in the back buffer.
    EXPECT_EQ(blend.SrcBlendAlpha, D3D11_BLEND_ONE);
    EXPECT_EQ(blend.DestBlendAlpha, D3D11_BLEND_ZERO);
    EXPECT_EQ(blend.BlendOpAlpha, D3D11_BLEND_OP_ADD);
    EXPECT_FALSE(draw.depthStencil.DepthEnable);

    ASSERT_FALSE(draw.renderTargets.empty());
    EXPECT_EQ(draw.renderTargets[0], backBufferId());
    ASSERT_FALSE(draw.viewports.empty());
    // The viewport must cover the whole back buffer, or the scale would no longer match the
    // image's pixels.
    EXPECT_EQ(draw.viewports[0].Width, static_cast<float>(kWidth));
    EXPECT_EQ(draw.viewports[0].Height, static_cast<float>(kHeight));
    EXPECT_EQ(firstBackBufferPixel(), (std::vector<BYTE>{0, 0, 0, 255}));

    // Counter-clockwise from the bottom left corner, with y pointing up.
    const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
    std::vector<BYTE> expectedVertices(sizeof(corners));
    std::memcpy(expectedVertices.data(), corners, sizeof(corners));
    EXPECT_EQ(boundBufferBytes(true), expectedVertices);
    const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    std::vector<BYTE> expectedIndices(sizeof(indices));
    std::memcpy(expectedIndices.data(), indices, sizeof(indices));
    EXPECT_EQ(boundBufferBytes(false), expectedIndices);

    // Popped: the clear's blending off and the default depth test are back.
    ID3D11DepthStencilState* depth = nullptr;
    UINT stencilRef = 0;
    host_.immediate()->OMGetDepthStencilState(&depth, &stencilRef);
    // A null state object stands for the Direct3D defaults, so the description starts with them
    // and is overwritten only when a state is bound. The blend state below is read in the same
    // way.
    D3D11_DEPTH_STENCIL_DESC depthDesc = DefaultDepthStencilDesc();
    if (depth) {
        depth->GetDesc(&depthDesc);
        depth->Release();
    }
    EXPECT_TRUE(depthDesc.DepthEnable);
    ID3D11BlendState* blendState = nullptr;
    FLOAT factor[4];
    UINT mask = 0;
    host_.immediate()->OMGetBlendState(&blendState, factor, &mask);
    D3D11_BLEND_DESC blendDesc = DefaultBlendDesc();
    if (blendState) {
        blendState->GetDesc(&blendDesc);
        blendState->Release();
    }
    EXPECT_FALSE(blendDesc.RenderTarget[0].BlendEnable);
}

// The running screen is its own image; a full-size draw without blending fills the back buffer.
TEST_F(NotificationManagerTest, RunningScreenAndFullSizeUnblendedDraw) {
    manager_ = ORQ::NewNotificationManagerDX::Create();
    manager_->ShowLoading();
    ASSERT_NE(currentTexture(), nullptr);
    // Kept as an id because ShowRunning deletes the loading texture along with its view.
    const UINT64 loadingView = host_.id(currentTexture()->GetView());
    host_.inspection()->ClearDrawRecords();

    manager_->ShowRunning();
    ASSERT_EQ(draws().size(), 1u);
    // Only the end of the name is compared, as the part before it depends on the folders.
    EXPECT_TRUE(currentTexture()->name.ends_with("running_orq_square.png")) << currentTexture()->name;
    EXPECT_NE(draws()[0].stages[d3dref::StagePixel].shaderResources[0], loadingView);
    EXPECT_TRUE(draws()[0].blend.RenderTarget[0].BlendEnable);

    // No new image is loaded, so this draws the running screen again with other settings.
    manager_->Draw(true, false);
    ASSERT_EQ(draws().size(), 2u);
    // A scale of 1 leaves the quad's corners at -1 and 1, the edges of the back buffer.
    expectScale(draws()[1], 1.0f, 1.0f);
    EXPECT_FALSE(draws()[1].blend.RenderTarget[0].BlendEnable);
}

// Without the image file: "missing <name>", no texture, nothing drawn, the back buffer untouched.
// A missing file after a loaded one keeps the loaded texture, which a later draw shows.
TEST_F(NotificationManagerTest, MissingImageIsLoggedAndKeepsWhatWasThere) {
    // With the shaders present, the missing image is the only reason for an empty screen.
    useRoot(makeRoot("shaders_only", true));
    manager_ = ORQ::NewNotificationManagerDX::Create();
    ASSERT_NE(manager_->GetProgram(), nullptr);
    ORQ::ClearBackBuffer(1.0f, 0.0f, 0.0f, 1.0f);
    host_.inspection()->ClearDrawRecords();

    // The log goes to the error stream, so it is caught around the one call that should write it.
    testing::internal::CaptureStderr();
    manager_->ShowLoading();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Log: missing common/loading_orq_square.png"), std::string::npos) << log;
    EXPECT_EQ(manager_->GetTexture(), nullptr);
    EXPECT_TRUE(draws().empty());
    // Still red: with no texture to show, ShowLoading never reaches Draw and its clear.
    EXPECT_EQ(firstBackBufferPixel(), (std::vector<BYTE>{255, 0, 0, 255}));

    // The old manager has to go before useRoot destroys the pools it uses.
    manager_.reset();
    useRoot(DX11_DATA);
    manager_ = ORQ::NewNotificationManagerDX::Create();
    ASSERT_TRUE(manager_->LoadImage(ORQ::NewNotificationManagerDX::kLoadingImage));
    // The pointer is compared after the failed load, to show that the very same texture was kept
    // and not a new one made.
    QXC::Texture* loaded = manager_->GetTexture();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager_->LoadImage("common/absent.png"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing common/absent.png"), std::string::npos);
    EXPECT_EQ(manager_->GetTexture(), loaded);
    host_.inspection()->ClearDrawRecords();
    manager_->Draw(false, true);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].stages[d3dref::StagePixel].shaderResources[0], host_.id(currentTexture()->GetView()));
}

// Construction leaves the shader directory as it found it, with or without a compiled program;
// without one the manager draws nothing, not even the clear.
TEST_F(NotificationManagerTest, ShaderDirectoryIsKeptAndAMissingProgramDrawsNothing) {
    // The order counts: the checks after the loop use the manager left by the last case, the one
    // without a program.
    const struct {
        const char* root;
        bool withShaders;
    } cases[] = {{"with_program", true}, {"without_program", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        manager_.reset();
        useRoot(makeRoot(c.root, c.withShaders));
        // A directory that is not empty, so a constructor that failed to put it back would be
        // noticed.
        Shader::SetShaderDirectory("es3");
        const std::string before = Shader::GetCurrentDirectory();
        // Makes sure the setting took effect, as the comparison below would otherwise prove
        // little.
        ASSERT_EQ(before, "shaders.30/");
        manager_ = ORQ::NewNotificationManagerDX::Create();
        EXPECT_EQ(Shader::GetCurrentDirectory(), before);
        EXPECT_EQ(manager_->GetProgram() != nullptr, c.withShaders);
    }

    ORQ::ClearBackBuffer(1.0f, 0.0f, 0.0f, 1.0f);
    host_.inspection()->ClearDrawRecords();
    QXC::Image image(2, 2, QXC::FORMAT_RGBA8888);
    // With a texture current, the missing program is the only thing that can stop the draw.
    manager_->SetImage(image);
    manager_->Draw(true, true);
    EXPECT_TRUE(draws().empty());
    // The program is tested before the clear, so the red stays.
    EXPECT_EQ(firstBackBufferPixel(), (std::vector<BYTE>{255, 0, 0, 255}));
}

// A handed-over picture is uploaded at once with linear filtering, no mip filtering and repeat;
// the caller may delete it right after.
TEST_F(NotificationManagerTest, SetImageUploadsTheCallersPicture) {
    manager_ = ORQ::NewNotificationManagerDX::Create();
    auto image = std::make_unique<QXC::Image>(4, 2, QXC::FORMAT_RGBA8888);
    // The 32 bytes run from 1 to 218 in steps of 7 and are all different, so swapped rows or
    // channels would show.
    for (std::uint64_t i = 0; i < image->dataSize; ++i) image->data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    // A copy to compare with, since the image itself is deleted before the check.
    const std::vector<BYTE> pixels(image->data.get(), image->data.get() + image->dataSize);

    manager_->SetImage(*image);
    // Deleted before the texture is read or drawn, so any later use of the image would touch freed
    // memory.
    image.reset();

    UVQ::UVQTexture* texture = currentTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetView(), nullptr);
    EXPECT_EQ(host_.bytes(texture->GetResource()), pixels);
    D3D11_SAMPLER_DESC sampler{};
    texture->GetSampler()->GetDesc(&sampler);
    // Linear within the level and point between levels, as mip levels are turned off.
    EXPECT_EQ(sampler.Filter, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT);
    EXPECT_EQ(sampler.AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(sampler.AddressW, D3D11_TEXTURE_ADDRESS_WRAP);

    host_.inspection()->ClearDrawRecords();
    manager_->Draw(false, false);
    ASSERT_EQ(draws().size(), 1u);
    // The expected values are about 0.0021 and 0.0019, so the tolerance of 0.0001 still tells the
    // two axes apart.
    expectScale(draws()[0], 4.0f / kWidth, 2.0f / kHeight);
    EXPECT_EQ(draws()[0].stages[d3dref::StagePixel].shaderResources[0], host_.id(texture->GetView()));
}

// The screens go to the host's back buffer also while an off-screen target is current; a draw
// before any image only clears.
TEST_F(NotificationManagerTest, DrawsToTheBackBufferWhileAnOffscreenTargetIsCurrent) {
    manager_ = ORQ::NewNotificationManagerDX::Create();
    ORQ::FBO target;
    // Much smaller than the back buffer, so the viewport width checked below tells which target
    // was drawn to.
    ASSERT_TRUE(target.init(64, 32, ORQ::FBO_COLOR_DEFAULT, ORQ::FBO_DEPTH_NONE, 1));
    ORQ::FBO::SetCurrent(&target);
    ORQ::ClearBackBuffer(1.0f, 0.0f, 0.0f, 1.0f);
    host_.inspection()->ClearDrawRecords();

    // No image has been loaded yet, so Draw stops after the clear.
    manager_->Draw(true, true);
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(firstBackBufferPixel(), (std::vector<BYTE>{0, 0, 0, 255}));

    manager_->ShowRunning();
    ASSERT_EQ(draws().size(), 1u);
    ASSERT_FALSE(draws()[0].renderTargets.empty());
    EXPECT_EQ(draws()[0].renderTargets[0], backBufferId());
    EXPECT_EQ(draws()[0].viewports[0].Width, static_cast<float>(kWidth));
    // Draw binds the back buffer on the device but leaves the current target registered, so later
    // code still finds its own.
    EXPECT_EQ(ORQ::FBO::GetCurrent(), &target);
}

// A vertex program that does not read POSITION cannot take the quad's layout.
TEST_F(NotificationManagerTest, RefusedInputLayoutThrows) {
    // The shaders are copied because one of them is replaced below.
    const fs::path root = makeRoot("no_position", true);
    // Reads only NORMAL, which the quad's layout does not offer.
    const char source[] = "float4 main(float3 n : NORMAL) : SV_Position { return float4(n, 1.0); }";
    ID3DBlob* code = nullptr;
    // The length leaves out the string's closing zero.
    ASSERT_EQ(D3DCompile(source, sizeof(source) - 1, "v.vs", nullptr, nullptr, "main", "vs_5_0", 0, 0, &code, nullptr),
              S_OK);
    // The stream is a temporary, so the file is closed and complete when the statement ends,
    // before any shader is loaded.
    std::ofstream(root / "shaders_dx_bin" / "newnotificationmanager.vs.cso", std::ios::binary | std::ios::trunc)
        .write(static_cast<const char*>(code->GetBufferPointer()), static_cast<std::streamsize>(code->GetBufferSize()));
    code->Release();
    // Called after the file is replaced, because it starts with an empty shader cache and the new
    // byte code must be the one read.
    useRoot(root);
    // Some directory other than the empty one, so the last check can tell whether it came back.
    Shader::SetShaderDirectory("lowlevel");

    try {
        ORQ::NewNotificationManagerDX manager;
        // Reached only when the constructor returns normally, which makes a missing exception a
        // failure.
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(),
                     "Unexpected error code at: __cdecl ORQ::NewNotificationManagerDX::NewNotificationManagerDX(void)");
    }
    // The directory was restored before the layout was refused, so the exception does not leave
    // the empty one behind.
    EXPECT_EQ(Shader::GetCurrentDirectory(), "lowlevel/");
}

} // namespace
